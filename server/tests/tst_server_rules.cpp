// The server's rules that need no network: names and messages, exchange price steps, the ranking's
// bounds, rate limits, database URLs and the command line.

#include "DbConfig.h"
#include "Exchange.h"
#include "Names.h"
#include "Ranking.h"
#include "RateLimiter.h"
#include "ServerOptions.h"

#include "core/Economy.h"
#include "core/GameConfig.h"

#include <QtTest>

#include <limits>

// Calls the server's parsing and arithmetic directly and compares the outcome with fixed
// expectations. QtTest pairs functions by name: the one ending in _data fills a table, then its
// namesake runs once per row and reads the columns back with QFETCH, by the same names and types.
// Two checks have no table: the rate limiter's is a sequence in which a call's answer depends on
// the calls before it, and the rate ceiling's works out its own expectation by building the
// richest shop from GameConfig. The functions share no state, so their order does not matter.
class TestServerRules : public QObject {
    Q_OBJECT

private slots:
    void user_names_data();
    void user_names();
    void look_alike_names_data();
    void look_alike_names();
    void clean_lines_data();
    void clean_lines();
    void price_steps_data();
    void price_steps();
    void ranked_figures_data();
    void ranked_figures();
    void rate_ceiling_holds_the_best_shop();
    void rate_limiter();
    void database_urls_data();
    void database_urls();
    void command_line_data();
    void command_line();
};

void TestServerRules::user_names_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << "Ali" << true << "ali";
    QTest::newRow("trimmed") << "  Ali Veli  " << true << "ali veli";
    QTest::newRow("Turkish letters") << "Çiğdem Öztürk" << true << "çiğdem öztürk";
    QTest::newRow("full-width folds to ASCII") << QString::fromUtf8("Ａｌｉ") << true << "ali";
    // Two code points, u and U+0308, against the single ü of the expected key: without composing
    // them, one visible name would have two keys.
    QTest::newRow("decomposed equals composed") << QString::fromUtf8("Gu\u0308l") << true << QString::fromUtf8("gül");
    QTest::newRow("digits and punctuation") << "manav_42.sahil-3" << true << "manav_42.sahil-3";
    QTest::newRow("three") << "abc" << true << "abc";
    QTest::newRow("two") << "ab" << false << "";
    QTest::newRow("twenty-five") << QString(25, QLatin1Char('a')) << false << "";
    QTest::newRow("leading mark") << QString::fromUtf8("\u0301abc") << false << "";
    QTest::newRow("tab inside") << "ali\tveli" << false << "";
    QTest::newRow("symbol") << "ali$" << false << "";
}

void TestServerRules::user_names()
{
    QFETCH(QString, raw);
    QFETCH(bool, accepted);
    QFETCH(QString, key);
    const Names::Checked checked = Names::check_user_name(raw);
    QCOMPARE(checked.error.isEmpty(), accepted);
    if (accepted)
        QCOMPARE(checked.key, key);
}

// Pairs of names that are each acceptable, with whether they have to share a skeleton. The rows
// marked false matter as much as the others: folding too much would make names that people can
// tell apart, such as şeker and seker, collide.
void TestServerRules::look_alike_names_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("alike");
    QTest::newRow("Cyrillic а") << QString::fromUtf8("\u0410li") << "Ali" << true;
    QTest::newRow("Cyrillic е, о, р, с, х, у") << QString::fromUtf8("\u0435\u043E\u0440\u0441\u0445\u0443") << "eopcxy"
                                             << true;
    QTest::newRow("Cyrillic capitals drawn like Latin ones")
        << QString::fromUtf8("\u041C\u0410\u041D\u0410\u0412") << "MAHAB" << true;
    QTest::newRow("Cyrillic і and ј") << QString::fromUtf8("\u0456rem \u0458ale") << "irem jale" << true;
    QTest::newRow("Greek ο") << QString::fromUtf8("B\u03BFra") << "Bora" << true;
    QTest::newRow("Greek capitals") << QString::fromUtf8("\u0391\u039D\u039D\u0391") << "Anna" << true;
    QTest::newRow("full-width") << QString::fromUtf8("\uFF22\uFF4F\uFF52\uFF41") << "bora" << true;
    QTest::newRow("zero for o") << "B0ra" << "Bora" << true;
    QTest::newRow("one and capital I for l") << "A1i" << "AIi" << true;
    QTest::newRow("capital I for l") << "AIi" << "Ali" << true;
    QTest::newRow("Turkish capitals") << QString::fromUtf8("IŞIK") << QString::fromUtf8("ışık") << true;
    QTest::newRow("Turkish dotted capital") << QString::fromUtf8("İPEK") << "ipek" << true;
    QTest::newRow("dotless and dotted i") << QString::fromUtf8("ılık") << "ilik" << true;
    QTest::newRow("a dot over i adds nothing") << QString::fromUtf8("i\u0307pek") << "ipek" << true;
    // The letter is folded and its mark kept: Cyrillic с with U+0327 has to meet ç, while the rows
    // below hold that ş and s stay apart. The dot in the row above is the exception, being part of
    // i already.
    QTest::newRow("Cyrillic with a cedilla is ç") << QString::fromUtf8("\u0441\u0327am") << QString::fromUtf8("çam") << true;
    QTest::newRow("another name") << "Ali" << "Veli" << false;
    QTest::newRow("cedilla is a letter") << QString::fromUtf8("şeker") << "seker" << false;
    QTest::newRow("umlaut is a letter") << QString::fromUtf8("Gül") << "Gul" << false;
    QTest::newRow("breve is a letter") << QString::fromUtf8("Çiğdem") << QString::fromUtf8("Çigdem") << false;
    QTest::newRow("other digits") << "manav2" << "manav3" << false;
    QTest::newRow("a Cyrillic letter of its own") << QString::fromUtf8("\u0436ale") << "zale" << false;
}

void TestServerRules::look_alike_names()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, alike);
    const Names::Checked a = Names::check_user_name(first);
    const Names::Checked b = Names::check_user_name(second);
    // Both names have to pass first; comparing the skeletons of refused names would say nothing
    // about look-alikes.
    QVERIFY2(a.error.isEmpty() && b.error.isEmpty(), qPrintable(a.error + b.error));
    QCOMPARE(a.skeleton == b.skeleton, alike);
    // The skeleton is a function of the key: names that are one for login are one here too.
    QCOMPARE(Names::skeleton(a.key), a.skeleton);
}

void TestServerRules::clean_lines_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("clean");
    QTest::newRow("blanks shrink") << "  a \t\n b  " << "a b";
    QTest::newRow("no-break and ideographic spaces") << QString::fromUtf8("a\u00A0\u3000b") << "a b";
    // Invisible formatting characters leave no gap, so a and b end up adjacent. The separators and
    // control characters in the next two rows become a blank instead, which keeps the words apart.
    QTest::newRow("isolates and marks dropped") << QString::fromUtf8("\u2066a\u2069\u200Eb\u00AD") << "ab";
    QTest::newRow("line separators") << QString::fromUtf8("a\u2028b\u2029c") << "a b c";
    QTest::newRow("bell and delete") << QString::fromUtf8("a\u0007b\u007Fc") << "a b c";
    QTest::newRow("emoji stay") << QString::fromUtf8("🍉 🍅") << QString::fromUtf8("🍉 🍅");
}

void TestServerRules::clean_lines()
{
    QFETCH(QString, raw);
    QFETCH(QString, clean);
    QCOMPARE(Names::clean_line(raw), clean);
}

void TestServerRules::price_steps_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("draw");
    QTest::addColumn<double>("next");
    QTest::newRow("up 5 %") << 40.0 << 1.0 << 42.0;
    QTest::newRow("down 5 %") << 40.0 << -1.0 << 38.0;
    QTest::newRow("still") << 40.0 << 0.0 << 40.0;
    // A full draw takes 79 to 79 × 1.05 = 82.95, which is 2.95 over the ceiling of 80; the step is
    // folded back by that much, to 77.05. At the floor, 21 × 0.95 = 19.95 comes back as 20.05.
    // Clamping would give 80 and 20 instead.
    QTest::newRow("reflected at the ceiling") << 79.0 << 1.0 << 77.05;
    QTest::newRow("reflected at the floor") << 21.0 << -1.0 << 20.05;
    QTest::newRow("draw beyond 1 counts as 1") << 40.0 << 7.0 << 42.0;
    QTest::newRow("to the kuruş") << 41.111 << 0.0 << 41.11;
}

void TestServerRules::price_steps()
{
    QFETCH(double, price);
    QFETCH(double, draw);
    // QCOMPARE on doubles allows a relative difference of about 1e-12, which absorbs the binary
    // rounding in figures such as 77.05.
    QFETCH(double, next);
    // Base price 40: the band is 20 to 80.
    QCOMPARE(ExchangeMath::next_price(price, 40.0, draw), next);
}

void TestServerRules::ranked_figures_data()
{
    // Before: ranked lifetime and rate and the seconds since; claimed: lifetime and rate; ranked:
    // lifetime and rate. The rate ceiling is 1e9.
    QTest::addColumn<double>("before_lifetime");
    QTest::addColumn<double>("before_rate");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<double>("claimed_lifetime");
    QTest::addColumn<double>("claimed_rate");
    QTest::addColumn<double>("ranked_lifetime");
    QTest::addColumn<double>("ranked_rate");
    const double huge = 1e308;
    QTest::newRow("first sync") << 0.0 << 0.0 << qint64(0) << 50'000.0 << 12.5 << 50'000.0 << 12.5;
    // The lifetime may grow by rate × (3 × elapsed + 3,600) + 100,000 between syncs. With no time
    // passed and a rate of 12.5 that is 45,000 + 100,000 = 145,000, and the claim of 1e308 is cut
    // to it.
    QTest::newRow("first sync claims too much") << 0.0 << 0.0 << qint64(0) << huge << 12.5 << 145'000.0 << 12.5;
    QTest::newRow("earned at the rate") << 1e6 << 100.0 << qint64(60) << 1e6 + 6'000 << 100.0 << 1e6 + 6'000 << 100.0;
    QTest::newRow("more than three times the rate")
        << 1e6 << 100.0 << qint64(60) << 1e7 << 100.0 << 1e6 + 100.0 * (180 + 3'600) + 100'000 << 100.0;
    QTest::newRow("a new game ranks as it is") << 1e6 << 100.0 << qint64(60) << 10.0 << 1.0 << 10.0 << 1.0;
    // Over 600 seconds the rate may go from 20,000 to 40,000, so the claim of 1e6 is cut there.
    // The lifetime is unchanged, and the bounded flag, which follows the lifetime alone, stays
    // false.
    QTest::newRow("a rate may double every ten minutes")
        << 1e9 << 20'000.0 << qint64(600) << 1e9 << 1e6 << 1e9 << 40'000.0;
    // The allowance uses the cut rate, not the claimed one: 40,000 × (1,800 + 3,600) + 100,000 =
    // 216,100,000. With the claimed 1e6 the part that depends on the rate would be 25 times as
    // large.
    QTest::newRow("a faster rate is held to that")
        << 0.0 << 20'000.0 << qint64(600) << huge << 1e6 << 40'000.0 * (1'800 + 3'600) + 100'000 << 40'000.0;
    QTest::newRow("small rates are free") << 0.0 << 0.0 << qint64(0) << 10.0 << 9'000.0 << 10.0 << 9'000.0;
    QTest::newRow("no rate beyond the ceiling") << 1e12 << 1e9 << qint64(60) << 1e12 << 1e15 << 1e12 << 1e9;
    QTest::newRow("a negative rate earns nothing")
        << 1e6 << 0.0 << qint64(60) << huge << -50.0 << 1e6 + 100'000 << 0.0;
    // The allowance takes the larger of the last and the new rate: at a claimed 0 the previous 100
    // still earns 100 × 3,780 = 378,000, plus the fixed 100,000.
    QTest::newRow("the rate falls, the last one still earned")
        << 1e6 << 100.0 << qint64(60) << huge << 0.0 << 1e6 + 100.0 * (180 + 3'600) + 100'000 << 0.0;
    QTest::newRow("a year away") << 1e6 << 100.0 << qint64(31'536'000) << huge << 1e8
                                 << 1e6 + 1e8 * (3 * 31'536'000.0 + 3'600) + 100'000 << 1e8;
}

void TestServerRules::ranked_figures()
{
    QFETCH(double, before_lifetime);
    QFETCH(double, before_rate);
    QFETCH(qint64, elapsed);
    QFETCH(double, claimed_lifetime);
    QFETCH(double, claimed_rate);
    QFETCH(double, ranked_lifetime);
    QFETCH(double, ranked_rate);
    const Ranking::Ranked ranked =
        Ranking::rank({before_lifetime, before_rate}, elapsed, {claimed_lifetime, claimed_rate}, 1e9);
    QCOMPARE(ranked.figures.lifetime, ranked_lifetime);
    QCOMPARE(ranked.figures.rate, ranked_rate);
    QCOMPARE(ranked.bounded, claimed_lifetime > ranked_lifetime);
}

void TestServerRules::rate_ceiling_holds_the_best_shop()
{
    // Every branch with every upgrade at its top, the staff at the ceiling's level, morale full,
    // every cosmetic, the best title and the sun; the price policy as good as it gets.
    const GameConfig config;
    Economy::ShopContext shop;
    shop.config = &config;
    shop.owns_lale = shop.owns_neon = shop.owns_karabas = shop.owns_gold_awning = shop.owns_crimson_awning =
        shop.owns_royal_outfit = shop.cemil_at_sahil = true;
    for (const TitleDef& title : config.TITLES())
        shop.title_bonus_pct = std::max(shop.title_bonus_pct, title.bonus_pct);
    double best = 0;
    for (const BranchDef& row : config.BRANCHES()) {
        BranchState branch;
        branch.id = row.id;
        branch.unlocked = true;
        branch.morale = 100;
        branch.popularity = 100;
        branch.upgrades = LevelMap(config.upgrade_ids());
        for (const UpgradeDef& upgrade : config.UPGRADES())
            branch.upgrades.set(upgrade.id, upgrade.max_level);
        branch.staff = LevelMap(config.staff_ids());
        for (const StaffDef& staff : config.STAFF_ROSTER())
            branch.staff.set(staff.id, Ranking::STAFF_LEVEL_CEILING);
        double branch_best = 0;
        // The best price policy is searched for rather than known, in steps of 0.01 from 0.5 to
        // 2.0. Each branch keeps its own best, and their sum is the figure the ceiling is held
        // against.
        for (double policy = 0.5; policy <= 2.0; policy += 0.01) {
            branch.price_policy = policy;
            branch_best = std::max(branch_best, Economy::branch_net_rate(branch, shop));
        }
        best += branch_best;
    }
    const double ceiling = Ranking::rate_ceiling(config);
    // Held from both sides: a ceiling below best would cut an honest shop, and one above ten times
    // best would hold back too little. Content added to the config can raise best, and the ceiling
    // has to stay within both limits.
    QVERIFY2(best <= ceiling && ceiling <= 10 * best, qPrintable(QStringLiteral("best %1, ceiling %2").arg(best).arg(ceiling)));
}

void TestServerRules::rate_limiter()
{
    RateLimiter limiter(6); // six a minute: one every ten seconds
    for (int i = 0; i < 6; ++i)
        QVERIFY(limiter.allow("1.2.3.4", 100.0));
    int retry = 0;
    // The six calls above emptied the bucket at second 100. At one call every ten seconds the next
    // is due in ten, which is the value written to retry.
    QVERIFY(!limiter.allow("1.2.3.4", 100.0, &retry));
    QCOMPARE(retry, 10);
    QVERIFY2(limiter.allow("5.6.7.8", 100.0), "every key has its own bucket");
    // Nine seconds refill 0.9 of a call, not enough. The refusal costs nothing: at 110.5 the
    // refill has reached 1.05, one call passes, and the 0.05 left is too little for the next.
    QVERIFY(!limiter.allow("1.2.3.4", 109.0));
    QVERIFY(limiter.allow("1.2.3.4", 110.5));
    QVERIFY(!limiter.allow("1.2.3.4", 110.5));
    // After a long quiet spell the bucket is full again, not fuller.
    for (int i = 0; i < 6; ++i)
        QVERIFY(limiter.allow("1.2.3.4", 10'000.0));
    // The 9,889.5 quiet seconds would be worth some 989 calls; the cap keeps six, so the seventh
    // is refused.
    QVERIFY(!limiter.allow("1.2.3.4", 10'000.0));
    // A limit of 0 switches limiting off: a hundred calls at the same instant all pass.
    RateLimiter open(0);
    for (int i = 0; i < 100; ++i)
        QVERIFY(open.allow("x", 0));
}

void TestServerRules::database_urls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("described");
    QTest::newRow("sqlite absolute") << "sqlite:/var/lib/z/z.db" << true << "SQLite /var/lib/z/z.db";
    QTest::newRow("sqlite three slashes") << "sqlite:///var/lib/z/z.db" << true << "SQLite /var/lib/z/z.db";
    QTest::newRow("sqlite without a file") << "sqlite:" << false << "";
    QTest::newRow("postgres") << "postgresql://game@db.local:6432/zerbostan" << true
                              << "PostgreSQL zerbostan on db.local:6432 as game";
    // The description leaves the password out, and it names a port only when the URL has one, as
    // the row above does.
    QTest::newRow("postgres password stays out") << "postgresql://game:s3cret@db/zerbostan" << true
                                                 << "PostgreSQL zerbostan on db as game";
    QTest::newRow("postgres socket directory") << "postgresql:///zerbostan?host=/run/postgresql" << true
                                               << "PostgreSQL zerbostan on /run/postgresql";
    QTest::newRow("postgres without database") << "postgresql://game@db" << false << "";
    QTest::newRow("other scheme") << "mysql://x/y" << false << "";
}

void TestServerRules::database_urls()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QFETCH(QString, described);
    QString error;
    // A refusal shows in two ways, an empty optional and a filled error; the optional is
    // dereferenced for valid rows only.
    const auto config = DbConfig::parse(url, &error);
    QCOMPARE(config.has_value(), valid);
    if (valid)
        QCOMPARE(config->describe(), described);
    else
        QVERIFY(!error.isEmpty());
}

void TestServerRules::command_line_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::newRow("defaults") << QStringList{} << true;
    QTest::newRow("listen") << QStringList{"--listen", "0.0.0.0:9000"} << true;
    QTest::newRow("listen IPv6") << QStringList{"--listen", "[::1]:9000"} << true;
    QTest::newRow("listen without port") << QStringList{"--listen", "127.0.0.1"} << false;
    // A port has to fit in 16 bits, so 65535 is the largest; 70000 must be refused, not wrapped
    // round to 4464.
    QTest::newRow("port too large") << QStringList{"--listen", "127.0.0.1:70000"} << false;
    QTest::newRow("limit not a number") << QStringList{"--chat-limit", "many"} << false;
    QTest::newRow("negative limit") << QStringList{"--auth-limit", "-1"} << false;
    QTest::newRow("stray argument") << QStringList{"serve"} << false;
    QTest::newRow("unknown option") << QStringList{"--fast"} << false;
    QTest::newRow("backup") << QStringList{"--backup", "copy.db"} << true;
    // An empty name must not fall through to serving.
    QTest::newRow("backup without a file") << QStringList{"--backup", ""} << false;
}

void TestServerRules::command_line()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QString error, help;
    const auto options = ServerOptions::parse(QStringList{"zerbostan-server"} + arguments, &error, &help);
    QCOMPARE(options.has_value(), valid);
    // A refusal needs a message, and the return is needed too: options is empty here and is
    // dereferenced below.
    if (!valid) {
        QVERIFY(!error.isEmpty());
        return;
    }
    if (arguments.isEmpty()) {
        // Loopback unless told otherwise; offline earnings off.
        QCOMPARE(options->host, QStringLiteral("127.0.0.1"));
        QCOMPARE(options->port, quint16(8080));
        QVERIFY(!options->api.server_offline_earnings);
        // The default database file is taken from the current directory and made absolute, so the
        // expected path depends on where the test runs.
        QCOMPARE(options->db.sqlite_path, QDir::current().absoluteFilePath("zerbostan.db"));
    }
}

QTEST_GUILESS_MAIN(TestServerRules)
#include "tst_server_rules.moc"
