// The server's rules that need no network: names and messages, exchange price steps, rate limits,
// database URLs and the command line.

#include "DbConfig.h"
#include "Exchange.h"
#include "Names.h"
#include "RateLimiter.h"
#include "ServerOptions.h"

#include <QtTest>

class TestServerRules : public QObject {
    Q_OBJECT

private slots:
    void user_names_data();
    void user_names();
    void clean_lines_data();
    void clean_lines();
    void price_steps_data();
    void price_steps();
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

void TestServerRules::clean_lines_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("clean");
    QTest::newRow("blanks shrink") << "  a \t\n b  " << "a b";
    QTest::newRow("no-break and ideographic spaces") << QString::fromUtf8("a\u00A0\u3000b") << "a b";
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
    QTest::newRow("reflected at the ceiling") << 79.0 << 1.0 << 77.05;
    QTest::newRow("reflected at the floor") << 21.0 << -1.0 << 20.05;
    QTest::newRow("draw beyond 1 counts as 1") << 40.0 << 7.0 << 42.0;
    QTest::newRow("to the kuruş") << 41.111 << 0.0 << 41.11;
}

void TestServerRules::price_steps()
{
    QFETCH(double, price);
    QFETCH(double, draw);
    QFETCH(double, next);
    // Base price 40: the band is 20 to 80.
    QCOMPARE(ExchangeMath::next_price(price, 40.0, draw), next);
}

void TestServerRules::rate_limiter()
{
    RateLimiter limiter(6); // six a minute: one every ten seconds
    for (int i = 0; i < 6; ++i)
        QVERIFY(limiter.allow("1.2.3.4", 100.0));
    int retry = 0;
    QVERIFY(!limiter.allow("1.2.3.4", 100.0, &retry));
    QCOMPARE(retry, 10);
    QVERIFY2(limiter.allow("5.6.7.8", 100.0), "every key has its own bucket");
    QVERIFY(!limiter.allow("1.2.3.4", 109.0));
    QVERIFY(limiter.allow("1.2.3.4", 110.5));
    QVERIFY(!limiter.allow("1.2.3.4", 110.5));
    // After a long quiet spell the bucket is full again, not fuller.
    for (int i = 0; i < 6; ++i)
        QVERIFY(limiter.allow("1.2.3.4", 10'000.0));
    QVERIFY(!limiter.allow("1.2.3.4", 10'000.0));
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
    QTest::newRow("port too large") << QStringList{"--listen", "127.0.0.1:70000"} << false;
    QTest::newRow("limit not a number") << QStringList{"--chat-limit", "many"} << false;
    QTest::newRow("negative limit") << QStringList{"--auth-limit", "-1"} << false;
    QTest::newRow("stray argument") << QStringList{"serve"} << false;
    QTest::newRow("unknown option") << QStringList{"--fast"} << false;
}

void TestServerRules::command_line()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QString error, help;
    const auto options = ServerOptions::parse(QStringList{"zerbostan-server"} + arguments, &error, &help);
    QCOMPARE(options.has_value(), valid);
    if (!valid) {
        QVERIFY(!error.isEmpty());
        return;
    }
    if (arguments.isEmpty()) {
        // Loopback unless told otherwise; offline earnings off.
        QCOMPARE(options->host, QStringLiteral("127.0.0.1"));
        QCOMPARE(options->port, quint16(8080));
        QVERIFY(!options->api.server_offline_earnings);
        QCOMPARE(options->db.sqlite_path, QDir::current().absoluteFilePath("zerbostan.db"));
    }
}

QTEST_GUILESS_MAIN(TestServerRules)
#include "tst_server_rules.moc"
