/*
 * Checks how amounts, rates and durations become Turkish and English text, how a text key and its
 * arguments become a sentence, and how the language choice travels to and from settings.json. The
 * formatters of TextFormat are called directly with a language flag, while I18n is built over a
 * temporary directory and applies the language it holds at that moment. A test that needs stored
 * settings writes them before it builds I18n; without them the language starts as Turkish. The
 * last tests walk the string catalogue itself, so a new or changed text can fail here without any
 * change to the code.
 */
#include "core/I18n.h"
#include "core/StringCatalog.h"
#include "core/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// The helpers and the checks share this path, which has to be the file that I18n reads and writes
// under its data directory.
QString settings_path(const QTemporaryDir& dir) { return QDir(dir.path()).filePath(QStringLiteral("settings.json")); }

// QVERIFY leaves only this helper when the file can't be opened: the failure is recorded, but the
// calling test runs on. The QFile closes at the end of the scope, so the content is on disk before
// the caller builds an I18n.
void write_settings(const QTemporaryDir& dir, const QByteArray& content)
{
    QFile file(settings_path(dir));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file, broken JSON and a root that is not an object all give an empty object, so a
// caller's comparison fails with a readable difference.
QJsonObject read_settings(const QTemporaryDir& dir)
{
    QFile file(settings_path(dir));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Names between braces, without order or number of uses, so a translation may move or repeat them:
// "{count} / {max} staff" gives count and max. A name with a digit or a capital letter does not
// match the pattern and is not collected.
QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("\\{([a-z_]+)\\}"));
    QSet<QString> names;
    for (const auto& match : pattern.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

} // namespace

// Qt Test pairs the slots by name: it calls X_data() once to fill the table, then X() once for
// each row. Renaming one of a pair without the other leaves the test without its rows.
class TestI18n : public QObject {
    Q_OBJECT

private slots:
    void format_int_data();
    void format_int();
    void format_money_data();
    void format_money();
    void format_rate_data();
    void format_rate();
    void format_duration_data();
    void format_duration();
    void formats_follow_language();

    void t_data();
    void t();

    void load_language_data();
    void load_language();
    void set_language_data();
    void set_language();
    void set_language_keeps_other_keys();
    void set_language_replaces_non_object();
    void set_language_survives_failed_write();

    void catalogue_complete();
    void catalogue_families_data();
    void catalogue_families();
};

// Groups of three are split by dots. The last row is the one value whose magnitude does not fit in
// a qint64, so an implementation that negates first and then formats would overflow.
void TestI18n::format_int_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("three digits") << qint64(999) << "999";
    QTest::newRow("one group") << qint64(1000) << "1.000";
    QTest::newRow("negative") << qint64(-1000) << "-1.000";
    QTest::newRow("two groups") << qint64(1234567) << "1.234.567";
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "-9.223.372.036.854.775.808";
}

void TestI18n::format_int()
{
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    QCOMPARE(TextFormat::format_int(n), expected);
}

// The unit is chosen from the amount before rounding: 999.5 is below 1000, so it stays in lira and
// reads 1000, and 999999 is below a million, so 999.999 thousands reads 1000,0. Thousands carry
// one decimal, larger units two. Halves round away from zero: 1250 gives 1,3 and -0.5 gives -1.
void TestI18n::format_money_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("tr");
    QTest::addColumn<QString>("en");
    QTest::newRow("zero") << 0.0 << "0 ₺" << "0 ₺";
    QTest::newRow("whole") << 250.0 << "250 ₺" << "250 ₺";
    QTest::newRow("rounds down") << 999.4 << "999 ₺" << "999 ₺";
    QTest::newRow("half below bound stays in lira") << 999.5 << "1000 ₺" << "1000 ₺";
    QTest::newRow("thousand") << 1000.0 << "1,0 bin ₺" << "1.0K ₺";
    QTest::newRow("negative thousands") << -1500.0 << "-1,5 bin ₺" << "-1.5K ₺";
    QTest::newRow("half thousand rounds up") << 1250.0 << "1,3 bin ₺" << "1.3K ₺";
    QTest::newRow("just under a million") << 999999.0 << "1000,0 bin ₺" << "1000.0K ₺";
    QTest::newRow("millions") << 2500000.0 << "2,50 Mn ₺" << "2.50M ₺";
    QTest::newRow("half million cent rounds up") << 2505000.0 << "2,51 Mn ₺" << "2.51M ₺";
    QTest::newRow("billions") << 3.75e9 << "3,75 Mr ₺" << "3.75B ₺";
    QTest::newRow("trillions") << 1.2e12 << "1,20 Tn ₺" << "1.20T ₺";
    QTest::newRow("quadrillions") << 7e15 << "7,00 Kt ₺" << "7.00Qa ₺";
    // The largest double below 1e18, where neighbours lie 128 apart: the last amount before the
    // power form takes over.
    QTest::newRow("just under the power form") << 999999999999999872.0 << "1000,00 Kt ₺" << "1000.00Qa ₺";
    QTest::newRow("power form past the last unit") << 1e18 << "1,00e18 ₺" << "1.00e18 ₺";
    QTest::newRow("power form of 1e30") << 1e30 << "1,00e30 ₺" << "1.00e30 ₺";
    QTest::newRow("power form rounds its mantissa") << 1.2345e30 << "1,23e30 ₺" << "1.23e30 ₺";
    // The mantissa 9.999 rounds to 10.00, which has to carry into the exponent and not appear as
    // 10,00e30.
    QTest::newRow("power form rounds up to the next power") << 9.999e30 << "1,00e31 ₺" << "1.00e31 ₺";
    // Close to the top of the double range: scaling such an amount by 100 in order to round it
    // would already give infinity.
    QTest::newRow("largest doubles") << 1e308 << "1,00e308 ₺" << "1.00e308 ₺";
    QTest::newRow("negative huge") << -1.7e308 << "-1,70e308 ₺" << "-1.70e308 ₺";
    QTest::newRow("negative past the last unit") << -4.56e21 << "-4,56e21 ₺" << "-4.56e21 ₺";
    // Rounds to zero, and the minus sign has to go with it; the same holds for negative zero
    // below.
    QTest::newRow("tiny negative") << -0.3 << "0 ₺" << "0 ₺";
    QTest::newRow("negative half") << -0.5 << "-1 ₺" << "-1 ₺";
    QTest::newRow("negative zero") << -0.0 << "0 ₺" << "0 ₺";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "0 ₺" << "0 ₺";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "0 ₺" << "0 ₺";
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << "0 ₺" << "0 ₺";
}

void TestI18n::format_money()
{
    QFETCH(double, amount);
    QFETCH(QString, tr);
    QFETCH(QString, en);
    QCOMPARE(TextFormat::format_money(amount, false), tr);
    QCOMPARE(TextFormat::format_money(amount, true), en);
}

// Each expected text is the money text with a per-second suffix, so units, rounding and the zero
// for NaN must match those of format_money.
void TestI18n::format_rate_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("tr");
    QTest::addColumn<QString>("en");
    QTest::newRow("lira") << 7.0 << "7 ₺/sn" << "7 ₺/s";
    QTest::newRow("thousands") << 1500.0 << "1,5 bin ₺/sn" << "1.5K ₺/s";
    QTest::newRow("past the last unit") << 1e30 << "1,00e30 ₺/sn" << "1.00e30 ₺/s";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0 ₺/sn" << "0 ₺/s";
}

void TestI18n::format_rate()
{
    QFETCH(double, amount);
    QFETCH(QString, tr);
    QFETCH(QString, en);
    QCOMPARE(TextFormat::format_rate(amount, false), tr);
    QCOMPARE(TextFormat::format_rate(amount, true), en);
}

// At most two units are shown and the rest is cut, not rounded: 3661 s is 1 h 1 min 1 s and reads
// 1 sa 1 dk. The second unit stays even when it is zero, and negative input counts as zero.
void TestI18n::format_duration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("tr");
    QTest::addColumn<QString>("en");
    QTest::newRow("zero") << qint64(0) << "0 sn" << "0s";
    QTest::newRow("negative") << qint64(-5) << "0 sn" << "0s";
    QTest::newRow("seconds") << qint64(59) << "59 sn" << "59s";
    QTest::newRow("one minute") << qint64(60) << "1 dk 0 sn" << "1m 0s";
    QTest::newRow("under an hour") << qint64(3599) << "59 dk 59 sn" << "59m 59s";
    QTest::newRow("one hour") << qint64(3600) << "1 sa 0 dk" << "1h 0m";
    QTest::newRow("seconds dropped") << qint64(3661) << "1 sa 1 dk" << "1h 1m";
    QTest::newRow("offline cap") << qint64(43200) << "12 sa 0 dk" << "12h 0m";
}

void TestI18n::format_duration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, tr);
    QFETCH(QString, en);
    QCOMPARE(TextFormat::format_duration(seconds, false), tr);
    QCOMPARE(TextFormat::format_duration(seconds, true), en);
}

// The same I18n object is asked before and after the switch, so a text cached from the first
// language would fail. Whole numbers keep their dots in English too.
void TestI18n::formats_follow_language()
{
    QTemporaryDir dir;
    I18n i18n(dir.path());
    QCOMPARE(i18n.format_money(1500), QStringLiteral("1,5 bin ₺"));
    QCOMPARE(i18n.format_rate(1500), QStringLiteral("1,5 bin ₺/sn"));
    QCOMPARE(i18n.format_duration(3661), QStringLiteral("1 sa 1 dk"));
    i18n.set_language(QStringLiteral("en"));
    QCOMPARE(i18n.format_money(1500), QStringLiteral("1.5K ₺"));
    QCOMPARE(i18n.format_rate(1500), QStringLiteral("1.5K ₺/s"));
    QCOMPARE(i18n.format_duration(3661), QStringLiteral("1h 1m"));
    QCOMPARE(i18n.format_int(1234567), QStringLiteral("1.234.567"));
}

// An unknown key comes back as its own text and still has its placeholders filled. With an empty
// argument map the braces stay, as does a placeholder whose name is not in the map. Whole doubles
// print without decimals or exponent, and numbers get no grouping, so a caller who wants it passes
// text that is already formatted.
void TestI18n::t_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("turkish") << "tr" << "hud_day" << QVariantMap{{"day", 3}} << "3. gün";
    QTest::newRow("english") << "en" << "hud_day" << QVariantMap{{"day", 3}} << "Day 3";
    QTest::newRow("no args keeps braces") << "tr" << "hud_day" << QVariantMap{} << "{day}. gün";
    QTest::newRow("unknown key with args") << "en" << "no_such_{n}" << QVariantMap{{"n", 2}} << "no_such_2";
    QTest::newRow("unknown key") << "tr" << "no_such_key" << QVariantMap{} << "no_such_key";
    QTest::newRow("whole double") << "tr" << "hud_day" << QVariantMap{{"day", 3.0}} << "3. gün";
    QTest::newRow("fractional double") << "en" << "branches_mult" << QVariantMap{{"mult", 1.5}} << "Income Mult: ×1.5";
    QTest::newRow("large whole double") << "en" << "hal_rank" << QVariantMap{{"rank", 1e17}} << "#100000000000000000";
    QTest::newRow("no grouping") << "en" << "hal_rank" << QVariantMap{{"rank", qint64(1234567)}} << "#1234567";
    QTest::newRow("two placeholders")
        << "en" << "staff_count" << QVariantMap{{"count", 2}, {"max", 5}} << "2 / 5 staff";
    QTest::newRow("unnamed placeholder stays")
        << "en" << "staff_count" << QVariantMap{{"count", 2}} << "2 / {max} staff";
    QTest::newRow("text value as is")
        << "tr" << "event_veresiye_repaid" << QVariantMap{{"name", "Ayşe"}, {"amount", "1,5 bin ₺"}}
        << "Ayşe veresiye borcunu ödedi: +1,5 bin ₺";
    // The value inserted for name looks like another placeholder but must come out as plain text,
    // although cost is also in the map.
    QTest::newRow("value is not scanned again")
        << "en" << "event_regular_desc" << QVariantMap{{"name", "{cost}"}, {"cost", "5 ₺"}}
        << "{cost} asks to buy on credit (5 ₺). Will repay with interest!";
    // The key is unknown, so it serves as the text. In {{a}} only the inner {a} is replaced, which
    // leaves {x}; the unclosed {b stays as it is.
    QTest::newRow("repeated and nested braces")
        << "tr" << "{{a}}{a}{b" << QVariantMap{{"a", "x"}} << "{x}x{b";
}

void TestI18n::t()
{
    QFETCH(QString, lang);
    QFETCH(QString, key);
    QFETCH(QVariantMap, args);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    I18n i18n(dir.path());
    i18n.set_language(lang);
    QCOMPARE(i18n.t(key, args), expected);
}

// Whatever is not exactly "tr" or "en" falls back to Turkish. Case counts here, so a stored "EN"
// is refused, although set_language() accepts it.
void TestI18n::load_language_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("expected");
    QTest::newRow("no file") << QByteArray() << "tr";
    QTest::newRow("english") << QByteArray(R"({"lang":"en","is_dark":true})") << "en";
    QTest::newRow("turkish") << QByteArray(R"({"lang":"tr"})") << "tr";
    QTest::newRow("upper case") << QByteArray(R"({"lang":"EN"})") << "tr";
    QTest::newRow("unknown code") << QByteArray(R"({"lang":"de"})") << "tr";
    QTest::newRow("not text") << QByteArray(R"({"lang":1})") << "tr";
    QTest::newRow("key absent") << QByteArray(R"({"is_dark":true})") << "tr";
    QTest::newRow("array") << QByteArray("[1,2]") << "tr";
    QTest::newRow("truncated") << QByteArray(R"({"lang":"en")") << "tr";
    QTest::newRow("not json") << QByteArray("lang=en") << "tr";
}

void TestI18n::load_language()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    if (!content.isEmpty())
        write_settings(dir, content);
    I18n i18n(dir.path());
    QCOMPARE(i18n.lang(), expected);
}

// The column "changed" stands for the signal and the write together: choosing the current language
// again, in either case, does neither.
void TestI18n::set_language_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("changed");
    QTest::newRow("english") << "en" << "en" << true;
    QTest::newRow("upper case") << "EN" << "en" << true;
    QTest::newRow("current language") << "tr" << "tr" << false;
    QTest::newRow("current in upper case") << "TR" << "tr" << false;
    QTest::newRow("unsupported") << "de" << "tr" << false;
    QTest::newRow("empty") << "" << "tr" << false;
}

void TestI18n::set_language()
{
    QFETCH(QString, code);
    QFETCH(QString, lang);
    QFETCH(bool, changed);
    QTemporaryDir dir;
    I18n i18n(dir.path());
    QSignalSpy spy(&i18n, &I18n::language_changed);

    i18n.set_language(code);

    QCOMPARE(i18n.lang(), lang);
    QCOMPARE(spy.size(), changed ? 1 : 0);
    QCOMPARE(QFile::exists(settings_path(dir)), changed);
    if (changed) {
        QCOMPARE(spy.at(0).at(0).toString(), lang);
        QCOMPARE(read_settings(dir).value(QStringLiteral("lang")).toString(), lang);
        // A second I18n over the same directory shows that the choice outlives the object that
        // made it.
        QCOMPARE(I18n(dir.path()).lang(), lang);
    }
}

// The whole object is compared, so a key that is lost, altered or added fails, including one such
// as "extra" that has nothing to do with the language.
void TestI18n::set_language_keeps_other_keys()
{
    QTemporaryDir dir;
    write_settings(dir, R"({"lang":"tr","is_dark":true,"sound_enabled":false,"extra":[1]})");
    I18n i18n(dir.path());
    i18n.set_language(QStringLiteral("en"));

    const QJsonObject expected{{"lang", "en"}, {"is_dark", true}, {"sound_enabled", false}, {"extra", QJsonArray{1}}};
    QCOMPARE(read_settings(dir), expected);
}

void TestI18n::set_language_replaces_non_object()
{
    QTemporaryDir dir;
    write_settings(dir, "[1,2]");
    I18n i18n(dir.path());
    i18n.set_language(QStringLiteral("en"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(read_settings(dir), (QJsonObject{{"lang", "en"}}));
}

// The new language has to apply in memory, with its signal and its texts, even though it can't be
// stored.
void TestI18n::set_language_survives_failed_write()
{
    // A data "directory" that is a plain file: settings.json cannot be written under it.
    QTemporaryDir dir;
    const QString blocker = QDir(dir.path()).filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    I18n i18n(blocker);
    QSignalSpy spy(&i18n, &I18n::language_changed);
    i18n.set_language(QStringLiteral("en"));

    QCOMPARE(i18n.lang(), QStringLiteral("en"));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(i18n.t(QStringLiteral("boot_ready")), QStringLiteral("Ready!"));
}

void TestI18n::catalogue_complete()
{
    // Lower-case words or digits joined by single underscores: hud_day passes, while _day,
    // hud__day and hudDay do not.
    static const QRegularExpression key_shape(QStringLiteral("^[a-z0-9]+(_[a-z0-9]+)*$"));
    QSet<QString> keys;
    for (const StringRow& row : StringCatalog::rows()) {
        const QString key = QString::fromUtf8(row.key);
        const QString tr = QString::fromUtf8(row.tr);
        const QString en = QString::fromUtf8(row.en);
        // Has to come before the insert, or each key would find itself. The key is the failure
        // message, so the report names the row at fault.
        QVERIFY2(!keys.contains(key), qPrintable(key));
        keys.insert(key);
        QVERIFY2(key_shape.match(key).hasMatch(), qPrintable(key));
        QVERIFY2(!tr.trimmed().isEmpty() && !en.trimmed().isEmpty(), qPrintable(key));
        // A name present in one language only would leave its value out of the other, or show bare
        // braces there.
        QVERIFY2(placeholders(tr) == placeholders(en), qPrintable(key));
    }
    // Adding or removing a row means changing this number too, which makes a row lost by accident
    // visible.
    QCOMPARE(keys.size(), 279);
}

void TestI18n::catalogue_families_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("weather") << "weather_" << QStringList{"sunny", "cloudy", "rainy", "snowy"};
    QTest::newRow("season") << "season_" << QStringList{"spring", "summer", "autumn", "winter"};
    QTest::newRow("quest") << "quest_" << QStringList{"sales", "upgrades", "taps", "gifts"};
}

// t() returns an unknown key unchanged, so a result that differs from the key proves that the row
// exists. The language goes back to Turkish at the end of each round, so that the first check of
// the next value is again made in Turkish.
void TestI18n::catalogue_families()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, values);
    QTemporaryDir dir;
    I18n i18n(dir.path());
    for (const QString& value : values) {
        const QString key = prefix + value;
        QVERIFY2(i18n.t(key) != key, qPrintable(key));
        i18n.set_language(QStringLiteral("en"));
        QVERIFY2(i18n.t(key) != key, qPrintable(key));
        i18n.set_language(QStringLiteral("tr"));
    }
}

// Runs on a QCoreApplication: nothing here needs a window or a display.
QTEST_GUILESS_MAIN(TestI18n)
#include "tst_i18n.moc"
