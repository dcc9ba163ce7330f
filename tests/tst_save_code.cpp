/*
 * Sends a played game's JSON through SaveCode::encode, leaves the code whole, wraps it or spoils
 * it, and passes it to SaveCode::decode. The result is judged by its problem and by whether it
 * holds a save. Spoiled codes come from a data table whose rows pair a code with the problem it
 * must give. The last test ties those problems to texts in two languages.
 */
#include "TestSupport.h"
#include "core/I18n.h"
#include "core/SaveCode.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QtEndian>
#include <QtTest>

// Save codes: what one game exports another loads unchanged, and a code that is not whole and
// exactly as exported is refused, with a reason the player can read, before anything loads.
class TestSaveCode : public QObject {
    Q_OBJECT

private slots:
    void a_played_game_travels_whole();
    void refused_codes_data();
    void refused_codes();
    void wrapped_code_still_loads();
    void every_refusal_has_both_texts();
};

namespace {

// Sets values that a careless conversion would spoil: letters outside ASCII, a fraction, and
// earnings too large for 32 bits. The branch pointer is used unchecked, so a started fixture must
// own a branch with the id mahalle.
QJsonObject played_save()
{
    GameFixture f;
    GameState& game = f.start();
    game.shop_name = QStringLiteral("Köşebaşı Manavı");
    game.cash = 123456.75;
    game.lifetime_earnings = 9.5e12;
    game.day_count = 41;
    game.find_branch("mahalle")->upgrades.set("meyve", 37);
    return game.serialize_save();
}

// A body whose checksum is right but whose payload is `packed`, as a forger would write it.
QString with_checksum(const QByteArray& packed)
{
    // The digest covers the ZB1. prefix as well as the payload, and only its first 8 hex digits
    // are appended. This has to match the encoder; otherwise the rows built with it would end as
    // Damaged and never test NoSave.
    const QString body = QStringLiteral("ZB1.")
        + QString::fromLatin1(packed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QByteArray digest = QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256);
    return body + QLatin1Char('.') + QString::fromLatin1(digest.toHex().left(8));
}

} // namespace

void TestSaveCode::a_played_game_travels_whole()
{
    const QJsonObject save = played_save();
    const QString code = SaveCode::encode(save);
    QVERIFY(code.startsWith(QLatin1String("ZB1.")));
    QVERIFY(SaveCode::looks_like_code(code));

    const SaveCode::Result result = SaveCode::decode(code);
    QCOMPARE(result.problem, SaveCode::Problem::None);
    // Must come before the dereference below: a failed QVERIFY leaves the test function, so an
    // absent save is never read.
    QVERIFY(result.save);
    QCOMPARE(*result.save, save);

    // Loaded into a game of another data directory, it is the same save there.
    GameFixture other;
    GameState& game = other.start();
    game.load_save(*result.save);
    QCOMPARE(game.serialize_save().value("shop_name"), save.value("shop_name"));
    QCOMPARE(game.serialize_save().value("lifetime_earnings"), save.value("lifetime_earnings"));
    QCOMPARE(game.find_branch("mahalle")->upgrades.level("meyve"), 37);
}

void TestSaveCode::refused_codes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<SaveCode::Problem>("problem");

    const QString good = SaveCode::encode(played_save());
    const qsizetype checksum_at = good.lastIndexOf(QLatin1Char('.'));
    QString mistyped = good;
    // Index 20 lies past the four-character prefix, inside the payload. The substitute is another
    // base64url letter, so the alphabet alone can't give the change away.
    mistyped[20] = mistyped[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QString wrong_checksum = good;
    wrong_checksum[good.size() - 1] = good.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    QByteArray bomb(8, '\0');
    // Data from qCompress begins with the unpacked size in four big-endian bytes. Here that claims
    // 4,294,967,280 bytes, with only four bytes of data behind it.
    qToBigEndian<quint32>(0xFFFFFFF0u, bomb.data());

    QTest::newRow("nothing") << QString() << SaveCode::Problem::Empty;
    QTest::newRow("only spaces") << QStringLiteral(" \n\t ") << SaveCode::Problem::Empty;
    QTest::newRow("a sentence") << QStringLiteral("merhaba dünya") << SaveCode::Problem::NotACode;
    QTest::newRow("a save file's JSON") << QStringLiteral(R"({"cash":5})") << SaveCode::Problem::NotACode;
    QTest::newRow("a later format") << QStringLiteral("ZB2.abc.12345678") << SaveCode::Problem::Newer;
    QTest::newRow("cut in half") << good.left(good.size() / 2) << SaveCode::Problem::Damaged;
    QTest::newRow("last character lost") << good.chopped(1) << SaveCode::Problem::Damaged;
    QTest::newRow("checksum lost") << good.left(checksum_at) << SaveCode::Problem::Damaged;
    QTest::newRow("one character mistyped") << mistyped << SaveCode::Problem::Damaged;
    QTest::newRow("checksum mistyped") << wrong_checksum << SaveCode::Problem::Damaged;
    QTest::newRow("whole but no compressed save") << with_checksum("not compressed at all")
                                                  << SaveCode::Problem::NoSave;
    QTest::newRow("claims to inflate to 4 GB") << with_checksum(bomb) << SaveCode::Problem::NoSave;
    QTest::newRow("a list, not a save") << with_checksum(qCompress("[1,2,3]")) << SaveCode::Problem::NoSave;
}

void TestSaveCode::refused_codes()
{
    QFETCH(QString, code);
    QFETCH(SaveCode::Problem, problem);

    const SaveCode::Result result = SaveCode::decode(code);
    QCOMPARE(result.problem, problem);
    QVERIFY(!result.save);
}

void TestSaveCode::wrapped_code_still_loads()
{
    const QJsonObject save = played_save();
    QString code = SaveCode::encode(save);
    // Each inserted break shifts the rest by one, hence the step of 61 for lines of 60: breaks
    // land at 60, 121, 182. The size is read anew on each pass because the string grows.
    for (qsizetype at = 60; at < code.size(); at += 61)
        code.insert(at, QLatin1Char('\n'));
    code = QStringLiteral("  ") + code + QStringLiteral(" \r\n");

    const SaveCode::Result result = SaveCode::decode(code);
    QCOMPARE(result.problem, SaveCode::Problem::None);
    QCOMPARE(*result.save, save);
}

void TestSaveCode::every_refusal_has_both_texts()
{
    GameFixture f;
    // A problem added to the enum has to be added here by hand; None is absent because it is no
    // refusal.
    for (SaveCode::Problem problem : {SaveCode::Problem::Empty, SaveCode::Problem::NotACode, SaveCode::Problem::Newer,
                                      SaveCode::Problem::Damaged, SaveCode::Problem::NoSave}) {
        const QString key = QString::fromLatin1(SaveCode::problem_text_key(problem));
        for (const char* lang : {"tr", "en"}) {
            f.i18n->set_language(QString::fromLatin1(lang));
            // A result equal to the key counts as a missing text.
            const QString text = f.i18n->t(key);
            QVERIFY2(!text.isEmpty() && text != key, qPrintable(key + QLatin1Char(' ') + QLatin1String(lang)));
        }
    }
}

QTEST_GUILESS_MAIN(TestSaveCode)
#include "tst_save_code.moc"
