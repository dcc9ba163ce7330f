/*
 * Checks how the language, theme, sound and preference services read and write the one
 * settings.json they share, and what colours the theme hands out. A test typically writes raw
 * bytes to the file, builds services on the directory, changes a value through a setter, then
 * looks at the file, the getters and the change signals. Building a second object on the same
 * directory stands for a restart. The setters differ in when they write and when they signal, and
 * much of the code pins down those differences.
 */
#include "core/I18n.h"
#include "core/Preferences.h"
#include "core/Random.h"
#include "core/SoundManager.h"
#include "core/ThemeManager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

// The services that share settings.json, and the theme palettes.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so no settings.json carries
    // over. Assigning dir_ destroys the previous QTemporaryDir, which deletes its directory.
    void init();

    void every_service_keeps_the_others_keys();
    void non_object_file_is_replaced_by_the_writers_key();
    void unusable_file_gives_defaults_data();
    void unusable_file_gives_defaults();
    void failed_write_keeps_the_choice_in_memory();

    void set_dark_writes_only_on_a_change();
    void toggle_theme_writes_and_notifies_every_time();
    void set_enabled_writes_every_time();
    void preferences_from_the_file_data();
    void preferences_from_the_file();
    void preferences_write_on_a_change_and_keep_other_keys();
    void hints_seen_from_the_file_data();
    void hints_seen_from_the_file();
    void marked_hints_are_stored_once_and_survive();

    void palettes_cover_the_same_opaque_tokens();
    void get_color_follows_the_theme();
    void unknown_token_is_white_data();
    void unknown_token_is_white();

private:
    QString path() const { return QDir(dir_->path()).filePath(QStringLiteral("settings.json")); }
    void write_file(const QByteArray& bytes) const;
    // A missing or unreadable file gives the same empty bytes as an empty one, so tests that care
    // about absence ask QFile::exists instead.
    QByteArray file_bytes() const;
    QJsonObject file_object() const { return QJsonDocument::fromJson(file_bytes()).object(); }

    std::unique_ptr<QTemporaryDir> dir_;
    Random random_{7};
};

void TestSettings::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestSettings::write_file(const QByteArray& bytes) const
{
    // WriteOnly truncates, so earlier content is gone. The file is flushed and closed on leaving
    // scope, before the caller builds a service. A failed check here returns only from this
    // helper; the calling test runs on.
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray TestSettings::file_bytes() const
{
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSettings::every_service_keeps_the_others_keys()
{
    write_file(R"({"lang":"en","is_dark":true,"sound_enabled":false,"x":1})");
    // All three start from the same content before any of them writes, so sound last saw is_dark
    // as true. Were it to save that view later, the toggled false would be lost. The key x belongs
    // to none of them and must survive too.
    I18n i18n(dir_->path());
    ThemeManager theme(dir_->path());
    SoundManager sound(dir_->path(), random_, false);
    QCOMPARE(i18n.lang(), QStringLiteral("en"));
    QVERIFY(theme.is_dark());
    QVERIFY(!sound.enabled());

    theme.toggle_theme();
    QCOMPARE(file_object(), QJsonDocument::fromJson(R"({"lang":"en","is_dark":false,"sound_enabled":false,"x":1})").object());

    // Each write merges into the file as it is now, not as it was when the service started.
    sound.set_enabled(true);
    QCOMPARE(file_object(), QJsonDocument::fromJson(R"({"lang":"en","is_dark":false,"sound_enabled":true,"x":1})").object());
}

void TestSettings::non_object_file_is_replaced_by_the_writers_key()
{
    // Valid JSON, but an array has no keys to merge into.
    write_file("[1,2]");
    I18n i18n(dir_->path());
    ThemeManager theme(dir_->path());
    SoundManager sound(dir_->path(), random_, false);
    QCOMPARE(i18n.lang(), QStringLiteral("tr"));
    QVERIFY(!theme.is_dark());
    QVERIFY(sound.enabled());

    sound.set_enabled(false);
    // Comparing bytes also pins the compact format and shows that the defaults of the other two
    // services are not written along.
    QCOMPARE(file_bytes(), QByteArray(R"({"sound_enabled":false})"));
}

void TestSettings::unusable_file_gives_defaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("as_directory");

    QTest::newRow("empty") << QByteArray() << false;
    // The first two pairs are complete, yet the cut in the third key voids the whole file: nothing
    // is salvaged from it.
    QTest::newRow("truncated") << QByteArray(R"({"lang":"en","is_dark":true,"sound_en)") << false;
    // The length is given and the NUL is added as a char, because a C string would end at it. The
    // readable object after these bytes must not be picked up.
    QTest::newRow("binary") << (QByteArray("\xff\xfe", 2) + '\0' + R"({"is_dark":true})") << false;
    QTest::newRow("json text") << QByteArray(R"("dark")") << false;
    // Nothing is converted: EN is not en, the text "true" is not a boolean, and 0 does not switch
    // the sound off.
    QTest::newRow("wrong types") << QByteArray(R"({"lang":"EN","is_dark":"true","sound_enabled":0})") << false;
    QTest::newRow("nulls") << QByteArray(R"({"lang":null,"is_dark":null,"sound_enabled":null})") << false;
    QTest::newRow("nested") << QByteArray(R"({"settings":{"lang":"en","is_dark":true,"sound_enabled":false}})") << false;
    QTest::newRow("directory") << QByteArray() << true;
}

void TestSettings::unusable_file_gives_defaults()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, as_directory);
    // QVERIFY expands to one do-while statement, which is why it can stand unbraced before else.
    if (as_directory)
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("settings.json")));
    else
        write_file(content);

    QCOMPARE(I18n(dir_->path()).lang(), QStringLiteral("tr"));
    QVERIFY(!ThemeManager(dir_->path()).is_dark());
    QVERIFY(SoundManager(dir_->path(), random_, false).enabled());
    const Preferences prefs(dir_->path());
    QCOMPARE(prefs.text_scale(), 1.0);
    QVERIFY(!prefs.reduce_motion());
    QVERIFY(!prefs.battery_saver());
}

void TestSettings::failed_write_keeps_the_choice_in_memory()
{
    // A regular file where the data directory should be: settings.json can never be written.
    const QString blocked = QDir(dir_->path()).filePath(QStringLiteral("blocked"));
    QFile(blocked).open(QIODevice::WriteOnly);

    ThemeManager theme(blocked);
    QSignalSpy changed(&theme, &ThemeManager::theme_changed);
    theme.toggle_theme();
    QVERIFY(theme.is_dark());
    QCOMPARE(changed.count(), 1);

    SoundManager sound(blocked, random_, false);
    sound.set_enabled(false);
    QVERIFY(!sound.enabled());
}

void TestSettings::set_dark_writes_only_on_a_change()
{
    ThemeManager theme(dir_->path());
    QSignalSpy changed(&theme, &ThemeManager::theme_changed);

    // A fresh directory starts light, so asking for light changes nothing and must not even create
    // the file.
    theme.set_dark(false);
    QVERIFY(!QFile::exists(path()));
    QCOMPARE(changed.count(), 0);

    theme.set_dark(true);
    QCOMPARE(file_bytes(), QByteArray(R"({"is_dark":true})"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);

    // With the file gone, a write would bring it back. Its absence shows that set_dark compares
    // with the value in memory, not with the disk.
    QVERIFY(QFile::remove(path()));
    theme.set_dark(true);
    QVERIFY(!QFile::exists(path()));
    QCOMPARE(changed.count(), 1);
}

void TestSettings::toggle_theme_writes_and_notifies_every_time()
{
    ThemeManager theme(dir_->path());
    QSignalSpy changed(&theme, &ThemeManager::theme_changed);

    theme.toggle_theme();
    QCOMPARE(file_bytes(), QByteArray(R"({"is_dark":true})"));
    theme.toggle_theme();
    QCOMPARE(file_bytes(), QByteArray(R"({"is_dark":false})"));

    QVERIFY(!theme.is_dark());
    QCOMPARE(changed.count(), 2);
    // The signal carries the new state, so the two toggles report true and then false.
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
}

void TestSettings::set_enabled_writes_every_time()
{
    SoundManager sound(dir_->path(), random_, false);
    // Sound is on already, yet it is written: unlike set_dark, this setter does not skip an
    // unchanged value. Removing the file before the repeat makes the second write visible.
    sound.set_enabled(true);
    QCOMPARE(file_bytes(), QByteArray(R"({"sound_enabled":true})"));

    QVERIFY(QFile::remove(path()));
    sound.set_enabled(true);
    QCOMPARE(file_bytes(), QByteArray(R"({"sound_enabled":true})"));
}

void TestSettings::preferences_from_the_file_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("reduce_motion");
    QTest::addColumn<bool>("battery_saver");

    QTest::newRow("an older game's file") << QByteArray(R"({"lang":"en","is_dark":true})") << 1.0 << false << false;
    QTest::newRow("all set") << QByteArray(R"({"text_scale":1.3,"reduce_motion":true,"battery_saver":true})") << 1.3
                             << true << true;
    // Sizes snap to the nearest step: 1.2 is 0.05 from 1.15 but 0.1 from 1.3.
    QTest::newRow("between sizes") << QByteArray(R"({"text_scale":1.2})") << 1.15 << false << false;
    // Outside the range the nearest step is the end itself, 1.3 here and 1.0 for the negative
    // size.
    QTest::newRow("huge size") << QByteArray(R"({"text_scale":1e300})") << 1.3 << false << false;
    QTest::newRow("negative size") << QByteArray(R"({"text_scale":-4})") << 1.0 << false << false;
    QTest::newRow("wrong types")
        << QByteArray(R"({"text_scale":"1.3","reduce_motion":"true","battery_saver":1})") << 1.0 << false << false;
}

void TestSettings::preferences_from_the_file()
{
    QFETCH(QByteArray, content);
    QFETCH(double, scale);
    QFETCH(bool, reduce_motion);
    QFETCH(bool, battery_saver);

    write_file(content);
    const Preferences prefs(dir_->path());
    QCOMPARE(prefs.text_scale(), scale);
    QCOMPARE(prefs.reduce_motion(), reduce_motion);
    QCOMPARE(prefs.battery_saver(), battery_saver);
}

void TestSettings::preferences_write_on_a_change_and_keep_other_keys()
{
    write_file(R"({"lang":"en","x":1})");
    Preferences prefs(dir_->path());
    QSignalSpy changed(&prefs, &Preferences::preferences_changed);

    prefs.set_text_scale(1.31);
    prefs.set_reduce_motion(true);
    prefs.set_battery_saver(true);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(file_object(),
             QJsonDocument::fromJson(
                 R"({"lang":"en","x":1,"text_scale":1.3,"reduce_motion":true,"battery_saver":true})")
                 .object());

    // The same choices again, and a size that snaps to the one already set: nothing to tell.
    prefs.set_text_scale(1.29);
    prefs.set_reduce_motion(true);
    prefs.set_battery_saver(true);
    // NaN falls back to 1.0. That differs from the current 1.3, so this call, unlike the three
    // before it, is a change: it sends the fourth signal and is saved, as the new Preferences
    // object confirms.
    prefs.set_text_scale(std::nan(""));
    QCOMPARE(changed.count(), 4);
    QCOMPARE(prefs.text_scale(), 1.0);
    QCOMPARE(Preferences(dir_->path()).text_scale(), 1.0);
}

void TestSettings::hints_seen_from_the_file_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("seen");

    QTest::newRow("an older game's file") << QByteArray(R"({"lang":"en"})") << QStringList();
    QTest::newRow("two seen") << QByteArray(R"({"hints_seen":["crates","staff"]})")
                              << QStringList{QStringLiteral("crates"), QStringLiteral("staff")};
    QTest::newRow("not a list") << QByteArray(R"({"hints_seen":"crates"})") << QStringList();
    // The number, the null, the object, the empty string and the second crates are dropped one by
    // one; the good entry beside them stays.
    QTest::newRow("odd entries") << QByteArray(R"({"hints_seen":[1,"",null,"crates",{"a":1},"crates"]})")
                                 << QStringList{QStringLiteral("crates")};
}

void TestSettings::hints_seen_from_the_file()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, seen);

    write_file(content);
    const Preferences prefs(dir_->path());
    QCOMPARE(prefs.hints_seen(), seen);
    for (const QString& id : seen)
        QVERIFY(prefs.hint_seen(id));
    QVERIFY(!prefs.hint_seen(QStringLiteral("upgrades")));
}

void TestSettings::marked_hints_are_stored_once_and_survive()
{
    write_file(R"({"lang":"en","text_scale":1.15})");
    Preferences prefs(dir_->path());
    QSignalSpy changed(&prefs, &Preferences::preferences_changed);

    // The first call stores crates. The second adds only staff, since crates is known and the
    // empty id is dropped, and the third adds nothing.
    prefs.mark_hints_seen({QStringLiteral("crates")});
    prefs.mark_hints_seen({QStringLiteral("crates"), QStringLiteral("staff"), QString()});
    prefs.mark_hints_seen({QStringLiteral("staff")});
    // The display's listeners (a rebuild at a new text size, the frame rate) are not woken.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(file_object(),
             QJsonDocument::fromJson(R"({"lang":"en","text_scale":1.15,"hints_seen":["crates","staff"]})").object());

    const Preferences again(dir_->path());
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    QCOMPARE(again.hints_seen(), (QStringList{QStringLiteral("crates"), QStringLiteral("staff")}));
    QCOMPARE(again.text_scale(), 1.15);
}

void TestSettings::palettes_cover_the_same_opaque_tokens()
{
    const auto& light = ThemeManager::LIGHT_PALETTE();
    const auto& dark = ThemeManager::DARK_PALETTE();
    // A new colour has to go into both palettes and raise this count; one missing from either side
    // fails the comparison of key sets.
    QCOMPARE(light.size(), 14);
    QCOMPARE(QSet<QString>(light.keyBegin(), light.keyEnd()), QSet<QString>(dark.keyBegin(), dark.keyEnd()));
    for (const auto* palette : {&light, &dark}) {
        // Argb keeps alpha in the top byte: 0xFFE8EFE2 >> 24 is 0xFF, which is full opacity.
        for (auto it = palette->begin(); it != palette->end(); ++it)
            QVERIFY2((it.value() >> 24) == 0xFF, qPrintable(it.key()));
    }
}

void TestSettings::get_color_follows_the_theme()
{
    ThemeManager theme(dir_->path());
    QCOMPARE(theme.get_color(QStringLiteral("bg")), Argb(0xFFE8EFE2));
    // The header has one value in both themes, so only bg shows the switch.
    QCOMPARE(theme.get_color(QStringLiteral("header_bg")), Argb(0xFF1C573A));
    theme.set_dark(true);
    QCOMPARE(theme.get_color(QStringLiteral("bg")), Argb(0xFF121A15));
    QCOMPARE(theme.get_color(QStringLiteral("header_bg")), Argb(0xFF1C573A));
}

void TestSettings::unknown_token_is_white_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("unknown") << QStringLiteral("accent_purple");
    QTest::newRow("empty") << QString();
    // Token lookup is case-sensitive: bg exists, BG does not.
    QTest::newRow("other case") << QStringLiteral("BG");
}

void TestSettings::unknown_token_is_white()
{
    QFETCH(QString, token);
    ThemeManager theme(dir_->path());
    // Both themes are asked, as the fallback is opaque white even in the dark one.
    QCOMPARE(theme.get_color(token), Argb(0xFFFFFFFF));
    theme.set_dark(true);
    QCOMPARE(theme.get_color(token), Argb(0xFFFFFFFF));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
