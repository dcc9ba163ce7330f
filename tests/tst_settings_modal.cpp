/*
 * Drives the settings dialog and the save import, backup and damaged-save dialogs through their
 * widgets, then checks the effect in the services, in the files on disk and in the requests that a
 * scripted server receives. Most tests build a SettingsFixture, put the services into a state,
 * open the modal and press or type into widgets found by object name. Expected texts and colours
 * are asked of the same services, so they follow the language and theme in force. A settings
 * switch replaces the whole modal, so widgets have to be looked up again after such a press, while
 * updater news changes the shown widgets in place. The two gallery functions write pictures and
 * check no behaviour.
 */
#include "ui/kit/Fonts.h"
#include "core/AtomicFile.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/OtaManager.h"
#include "core/Preferences.h"
#include "core/SaveBackups.h"
#include "core/SaveCode.h"
#include "core/Services.h"
#include "core/SoundManager.h"
#include "core/ThemeManager.h"
#include "ui/MainUI.h"
#include "ui/screens/HudPanel.h"
#include "ui/screens/NavBar.h"
#include "ui/screens/TabScreen.h"
#include "ui/screens/Modals.h"
#include "ui/screens/modals/SaveImportModal.h"
#include "ui/screens/modals/SettingsModal.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"
#include "ui/kit/UiTextField.h"

#include "ModalTestSupport.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLocale>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

// Records the addresses the game hands to the platform's opener.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // Kept in order of arrival, so a test can check both how many addresses were opened and which
    // came first.
    QList<QUrl> opened;

public slots:
    // Has to be a slot: QDesktopServices::setUrlHandler() is given the method's name as text and
    // calls it through the meta-object.
    void open(const QUrl& url) { opened << url; }
};

// The updater too points at the scripted server.
struct SettingsFixture : ModalHostFixture {
    // `settings`: the settings.json the game finds at start; empty: none.
    explicit SettingsFixture(const QByteArray& settings = {})
    {
        // The file has to be in place before start_host(), because the services read it as they
        // start. An empty array writes no file at all, which is different from an empty file.
        if (!settings.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("settings.json")));
            // The QFile goes out of scope at the end of the outer block, which closes it, so the
            // bytes are on disk before the services start.
            if (file.open(QIODevice::WriteOnly))
                file.write(settings);
        }
        start_host({.parts = Services::All, .device_id = QStringLiteral("settings-test-device")});
        // These limits lie below the 5000 ms that QSignalSpy::wait() and QTest::qWaitFor() allow
        // by default, so an unanswered request is given up while the test is still waiting.
        services->online()->set_request_timeout_ms(2000);
        services->ota()->set_timeouts_ms(2000, 4000);
    }

    // Looks the colour up in the theme at the moment of the call, so after a theme switch the same
    // expression gives the new theme's value.
    QColor color(Palette colour) const { return QColor::fromRgba(services->theme()->color(colour)); }

    // Also used to reopen: a second call replaces the modal on show with one built from the
    // present state of the services.
    void open() { host->open_modal(QStringLiteral("settings")); }

    // The object name belongs to the UiTextField around the edit, not to the QLineEdit itself. The
    // field must exist, since the lookup result is dereferenced at once.
    QLineEdit* field(const char* name) const { return named<UiTextField>(name)->line_edit(); }
    // Inserts at the cursor as typing does and leaves text already in the field alone, so a
    // prefilled name is added to, not replaced.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->insert(text);
    }

    // Two equal marks mean that no voice was started in between, as long as fewer than a whole
    // pool of voices was used, since the index wraps around.
    int sound_mark() const { return services->sound()->mixer().next_index(); }
    QString last_sound() const
    {
        const SoundMixer& mixer = services->sound()->mixer();
        // Steps back one place in the ring from the voice to be used next. Adding POOL_SIZE - 1
        // before the modulo avoids a negative index: with a pool of 8 and next index 0, (0 + 7) %
        // 8 gives voice 7.
        const SoundMixer::Voice voice = mixer.voice((mixer.next_index() + SoundManager::POOL_SIZE - 1)
                                                    % SoundManager::POOL_SIZE);
        // A voice that has not played holds no sound; the empty name then differs from any sound a
        // test expects.
        return voice.sound ? voice.sound->name : QString();
    }
    // Reads the disk again on each call. A missing or unreadable file gives an empty object, so
    // the fallbacks that callers pass to value() take effect.
    QJsonObject settings_file() const
    {
        QFile file(dir.filePath(QStringLiteral("settings.json")));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
};

// The save as the game writes it, without the moment it was written.
QJsonObject timeless(QJsonObject save)
{
    // Two saves of the same game written a second apart would differ in this key alone. The object
    // is taken by value, so the caller's copy keeps it.
    save.remove(QStringLiteral("last_saved_unix"));
    return save;
}

// Creates missing parent folders, such as backups/, and replaces an existing file. A failed check
// here marks the test as failed but returns only from this function, so the caller runs on.
void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A missing file, a folder and an empty file all give the same empty array.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds just the keys the tests look at. The welcome flag is set because the damaged-save test
// expects no dialog to be open after such a save is restored.
QByteArray save_json(const QString& shop, int day, double earnings)
{
    return QJsonDocument(QJsonObject{{"shop_name", shop}, {"day_count", day}, {"lifetime_earnings", earnings},
                                     {"has_completed_welcome", true}})
        .toJson(QJsonDocument::Compact);
}

// The second in the file name identifies the backup: the restore button for it is named
// settings_restore_ followed by the same number.
QString backup_file(const QString& data_dir, qint64 kept_unix)
{
    return QDir(data_dir).filePath(QStringLiteral("backups/save-%1.json").arg(kept_unix));
}

// The time is in the machine's local zone and the month name in Turkish whatever the system locale
// is, so tests that compare with it run the game in Turkish.
QString turkish_time(qint64 unix_seconds)
{
    return QLocale(QLocale::Turkish).toString(QDateTime::fromSecsSinceEpoch(unix_seconds),
                                              QStringLiteral("d MMM yyyy HH:mm"));
}

// Another player's game, from another data directory.
QJsonObject neighbours_save()
{
    // This second game lives only until the function returns; the serialized object is independent
    // of it. The name, day 17 and earnings of 250000 come back in the import preview checks.
    GameFixture other;
    GameState& game = other.start();
    game.shop_name = QStringLiteral("Komşu Manav");
    game.has_completed_welcome = true;
    game.lifetime_earnings = 250000;
    game.cash = 4321;
    game.day_count = 17;
    game.golden_apples = 77;
    // Gives the save a change inside a branch as well as in the plain fields, so a comparison of
    // whole saves covers both.
    game.find_branch("carsi")->unlocked = true;
    return game.serialize_save();
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test:
// it fills the rows for the slot of the same name, which then runs once per row, so both must be
// renamed together.
class TestSettingsModal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void opening_shows_current_state_data();
    void opening_shows_current_state();
    void switches_rebuild_data();
    void switches_rebuild();
    void display_rows_data();
    void display_rows();
    void text_size_rebuilds_the_game_data();
    void text_size_rebuilds_the_game();
    void update_status_follows_the_language();
    void account_requests_data();
    void account_requests();
    void update_card_follows_download();
    void app_download_button_data();
    void app_download_button();
    void updates_stop_when_closed_or_replaced_data();
    void updates_stop_when_closed_or_replaced();
    void export_gives_a_code_of_the_save_only_data();
    void export_gives_a_code_of_the_save_only();
    void import_refuses_a_bad_code_data();
    void import_refuses_a_bad_code();
    void import_shows_the_save_and_loads_it_once_confirmed_data();
    void import_shows_the_save_and_loads_it_once_confirmed();
    void backups_are_listed_and_restored();
    void damaged_save_offers_the_backup_at_start_data();
    void damaged_save_offers_the_backup_at_start();

    void gallery();
    void save_dialogs_gallery();
};

// Runs once, before the first test builds a widget, so the whole run is laid out in the same font.
void TestSettingsModal::initTestCase() { Fonts::install_application_font(); }

// The text scale is held by Fonts for the whole process and outlives a fixture. This runs after
// each row, also a failed one; without it a row that ends at 130 % would enlarge the fonts of the
// tests after it.
void TestSettingsModal::cleanup() { Fonts::set_text_scale(1.0); }

void TestSettingsModal::opening_shows_current_state_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("shows_signed_in");
    // A token without a name is a guest, and a name without a token is an ended session. Only the
    // row with both expects the signed-in line.
    QTest::newRow("guest account") << "" << "tok-guest" << false;
    QTest::newRow("bound account") << "ali_manav" << "tok-account" << true;
    QTest::newRow("bound account whose session ended") << "ali_manav" << "" << false;
}

void TestSettingsModal::opening_shows_current_state()
{
    QFETCH(QString, username);
    QFETCH(QString, token);
    QFETCH(bool, shows_signed_in);

    SettingsFixture f;
    // State is set ahead of open(), because the modal fills its labels and fields as it is built.
    f.services->game()->shop_name = QStringLiteral("Yeşil Köşe");
    f.services->online()->username = username;
    f.services->online()->auth_token = token;
    f.open();

    // A fixed height, so the card scrolls when the update buttons add to it.
    QCOMPARE(f.scroll()->height(), 680);

    // Profile: the avatar and the shop's name over its title.
    QCOMPARE(f.named<UiAvatar>("settings_avatar")->size(), QSize(54, 54));
    QVERIFY(f.label(QStringLiteral("Yeşil Köşe")));
    const QString title = f.text("modal_settings_title_rank") + QStringLiteral(": ")
        + f.services->game()->get_current_title().name_tr;
    QVERIFY(f.label(title));
    QCOMPARE(f.label(title)->color(), f.color(Palette::AccentGreen));

    // Account: the signed-in line only for a bound account with a session; the password masked
    // and empty.
    auto* signed_in = f.named<UiLabel>("settings_signed_in");
    // The line is left out altogether when it does not apply, so the lookup gives null. The update
    // widgets further down are different: they are built and hidden.
    QCOMPARE(signed_in != nullptr, shows_signed_in);
    if (signed_in)
        QCOMPARE(signed_in->text(), f.text("modal_account_logged_in", {{"user", username}}));
    // The name is filled in from the account even when its session has ended; in that state only
    // the password has to be typed.
    QCOMPARE(f.field("settings_user")->text(), username);
    QCOMPARE(f.field("settings_user")->placeholderText(), f.text("modal_account_user"));
    QLineEdit* pass = f.field("settings_pass");
    QCOMPARE(pass->text(), QString());
    QCOMPARE(pass->placeholderText(), f.text("modal_account_pass"));
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    // The hint asks input methods not to keep what is typed here, for instance in a prediction
    // dictionary. Password echo alone only hides the characters.
    QVERIFY(pass->inputMethodHints() & Qt::ImhSensitiveData);

    // Versions of the updater; no status yet, so no bar and no update buttons.
    QVERIFY(f.label(f.text("modal_ota_apk", {{"ver", "1.0.0"}})));
    QVERIFY(f.label(f.text("modal_ota_pck", {{"ver", f.services->ota()->installed_pck_version}})));
    QVERIFY(f.label(f.text("modal_ota_cfg", {{"ver", f.services->ota()->installed_config_version}})));
    // isVisibleTo() tells whether the widget would show if the host did, so the answer does not
    // depend on a window being on the screen.
    QVERIFY(!f.named<UiProgressBar>("settings_ota_bar")->isVisibleTo(f.host));
    QVERIFY(!f.named("settings_ota_reload")->isVisibleTo(f.host));
    QVERIFY(!f.named("settings_ota_apk")->isVisibleTo(f.host));
}

void TestSettingsModal::switches_rebuild_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QString>("lang_after");
    QTest::addColumn<bool>("dark_after");
    QTest::addColumn<bool>("sound_after");

    // Each row names all three settings before and after the press, so a button that also changed
    // one of the other two would fail.
    QTest::newRow("EN from Turkish") << "settings_lang_en" << "tr" << false << true << "en" << false << true;
    QTest::newRow("TR again: only a rebuild") << "settings_lang_tr" << "tr" << false << true << "tr" << false << true;
    QTest::newRow("TR from English") << "settings_lang_tr" << "en" << true << true << "tr" << true << true;
    QTest::newRow("light to dark") << "settings_theme" << "tr" << false << true << "tr" << true << true;
    QTest::newRow("dark to light") << "settings_theme" << "en" << true << true << "en" << false << true;
    QTest::newRow("sound off") << "settings_sound" << "tr" << false << true << "tr" << false << false;
    QTest::newRow("sound on, silently") << "settings_sound" << "en" << false << false << "en" << false << true;
}

void TestSettingsModal::switches_rebuild()
{
    QFETCH(QString, button);
    QFETCH(QString, lang);
    QFETCH(bool, dark);
    QFETCH(bool, sound);
    QFETCH(QString, lang_after);
    QFETCH(bool, dark_after);
    QFETCH(bool, sound_after);

    SettingsFixture f;
    // The starting values are set before the signal spy below exists, so this call is not counted
    // as a language change.
    f.services->i18n()->set_language(lang);
    f.services->theme()->set_dark(dark);
    f.services->sound()->set_enabled(sound);
    f.services->online()->username = QStringLiteral("ali");
    f.open();
    // Leaves unsaved typing in both fields. The rebuilt modal must drop it: the name reads "ali"
    // again and the password is empty.
    SettingsFixture::type(f.field("settings_user"), QStringLiteral("x"));
    SettingsFixture::type(f.field("settings_pass"), QStringLiteral("gizli"));

    // The guarded pointer turns null if the old scroll area is deleted. A plain pointer could by
    // chance equal the new one, if the memory were used again.
    QPointer<QScrollArea> before = f.scroll();
    QSignalSpy languages(f.services->i18n(), &I18n::language_changed);
    const int mark = f.sound_mark();
    f.press(f.named(qPrintable(button)));

    // A new modal with the settings now in force, fields as at every opening.
    QCOMPARE(f.host->active_id(), ModalId::Settings);
    QVERIFY(f.scroll() != before.data());
    QCOMPARE(f.services->i18n()->lang(), lang_after);
    // Choosing the language already in force must not announce a change, though the modal is
    // rebuilt all the same. The theme and sound rows also expect no signal.
    QCOMPARE(languages.size(), lang_after == lang ? 0 : 1);
    QCOMPARE(f.services->theme()->is_dark(), dark_after);
    QCOMPARE(f.services->sound()->enabled(), sound_after);
    QCOMPARE(f.field("settings_user")->text(), QStringLiteral("ali"));
    QCOMPARE(f.field("settings_pass")->text(), QString());

    QVERIFY(f.label(f.text("modal_settings_title")));
    // The language buttons carry the code in capitals, the same in either language; fill and text
    // colour alone mark the current one.
    for (const char* code : {"tr", "en"}) {
        const UiButton* b = f.named((QByteArray("settings_lang_") + code).constData());
        const bool current = lang_after == QLatin1String(code);
        QCOMPARE(b->text(), QString::fromLatin1(code).toUpper());
        QCOMPARE(b->looks().normal.fill, f.color(current ? Palette::AccentGreen : Palette::SurfaceAlt));
        QCOMPARE(b->looks().fg, current ? QColor(Qt::white) : f.color(Palette::Text));
    }
    // The caption names the state now in force, not the one a press would bring.
    QCOMPARE(f.named("settings_theme")->text(), f.text(dark_after ? "modal_settings_dark" : "modal_settings_light"));
    QCOMPARE(f.named("settings_theme")->looks().normal.fill, f.color(Palette::HeaderBg));
    QCOMPARE(f.named("settings_sound")->text(), f.text(sound_after ? "modal_settings_on" : "modal_settings_off"));
    QCOMPARE(f.named("settings_sound")->looks().normal.fill,
             f.color(sound_after ? Palette::AccentGreen : Palette::AccentCoral));

    // Stored in the settings file; the language and theme buttons click, the sound switch never does.
    const QJsonObject stored = f.settings_file();
    QCOMPARE(stored.value("lang").toString(lang_after), lang_after);
    // A key missing from the file counts as its default, light theme here and sound on below. A
    // row that ends in dark or with the sound off therefore needs the key to be written.
    QCOMPARE(stored.value("is_dark").toBool(false), dark_after);
    QCOMPARE(stored.value("sound_enabled").toBool(true), sound_after);
    // The mark was taken just before the press, so this covers exactly what the button did.
    // Switching the sound back on must be silent too.
    if (button == QLatin1String("settings_sound"))
        QCOMPARE(f.sound_mark(), mark);
    else
        QCOMPARE(f.last_sound(), QStringLiteral("click"));
}

void TestSettingsModal::display_rows_data()
{
    QTest::addColumn<QByteArray>("stored");      // settings.json before the game starts
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("scale_after");
    QTest::addColumn<bool>("motion_after");
    QTest::addColumn<bool>("battery_after");

    // The file has no display keys, so the game must start from the defaults of 100 % and both
    // switches off; only the size may differ afterwards.
    QTest::newRow("115 % from an older game's file") << QByteArray(R"({"lang":"tr"})") << "settings_text_115" << 1.15
                                                     << false << false;
    QTest::newRow("back to 100 %") << QByteArray(R"({"text_scale":1.3})") << "settings_text_100" << 1.0 << false
                                   << false;
    QTest::newRow("130 % again: only a rebuild") << QByteArray(R"({"text_scale":1.3,"battery_saver":true})")
                                                 << "settings_text_130" << 1.3 << false << true;
    // The key "x" means nothing to these settings. It is there to show that writing the file keeps
    // keys it does not know.
    QTest::newRow("reduce motion on") << QByteArray(R"({"x":1})") << "settings_reduce_motion" << 1.0 << true << false;
    QTest::newRow("reduce motion off") << QByteArray(R"({"reduce_motion":true})") << "settings_reduce_motion" << 1.0
                                       << false << false;
    QTest::newRow("battery saver on") << QByteArray(R"({"text_scale":1.15})") << "settings_battery_saver" << 1.15
                                      << false << true;
    // Both switches start on and only the pressed one may go off, so reduce motion is still
    // expected to be true.
    QTest::newRow("battery saver off") << QByteArray(R"({"battery_saver":true,"reduce_motion":true})")
                                       << "settings_battery_saver" << 1.0 << true << false;
}

void TestSettingsModal::display_rows()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, button);
    QFETCH(double, scale_after);
    QFETCH(bool, motion_after);
    QFETCH(bool, battery_after);

    SettingsFixture f(stored);
    f.open();
    QPointer<QScrollArea> before = f.scroll();
    f.press(f.named(qPrintable(button)));

    // A new modal with the choices now in force, and the same in the file; the other keys stay.
    QCOMPARE(f.host->active_id(), ModalId::Settings);
    QVERIFY(f.scroll() != before.data());
    const Preferences* prefs = f.services->prefs();
    // QCOMPARE allows doubles a tiny relative difference, so a scale such as 1.15 need not match
    // to the last bit.
    QCOMPARE(prefs->text_scale(), scale_after);
    QCOMPARE(prefs->reduce_motion(), motion_after);
    QCOMPARE(prefs->battery_saver(), battery_after);
    QCOMPARE(f.last_sound(), QStringLiteral("click"));
    const QJsonObject file = f.settings_file();
    // The fallbacks equal the defaults, so a setting left at its default may be absent from the
    // file.
    QCOMPARE(file.value("text_scale").toDouble(1.0), scale_after);
    QCOMPARE(file.value("reduce_motion").toBool(false), motion_after);
    QCOMPARE(file.value("battery_saver").toBool(false), battery_after);
    // Walks the keys of the file the game started with, unknown ones included, and names the lost
    // key on failure.
    for (const QString& key : QJsonDocument::fromJson(stored).object().keys())
        QVERIFY2(file.contains(key), qPrintable(key));

    // One filled size, the others plain; the switches show what is in force.
    for (const int pct : {100, 115, 130}) {
        const UiButton* b = f.named(qPrintable(QStringLiteral("settings_text_%1").arg(pct)));
        // Rounding is needed because 1.15 * 100 comes out just below 115 in floating point; cut
        // down to an integer it would be 114 and no button would count as current.
        const bool current = std::lround(scale_after * 100) == pct;
        QCOMPARE(b->text(), f.text("modal_settings_text_pct", {{"pct", pct}}));
        QCOMPARE(b->looks().normal.fill, f.color(current ? Palette::AccentGreen : Palette::SurfaceAlt));
    }
    // Returns a bool instead of checking inside, so a failure is reported by the QVERIFY in the
    // test function, which then stops. Caption and fill must agree on the state.
    const auto shows = [&](const char* name, bool on) {
        const UiButton* b = f.named(name);
        return b->text() == f.text(on ? "modal_settings_on" : "modal_settings_off")
            && b->looks().normal.fill == f.color(on ? Palette::AccentGreen : Palette::AccentCoral);
    };
    QVERIFY(shows("settings_reduce_motion", motion_after));
    QVERIFY(shows("settings_battery_saver", battery_after));
    QVERIFY(f.label(f.text("modal_settings_battery_note")));
}

void TestSettingsModal::text_size_rebuilds_the_game_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("pct");
    QTest::newRow("130 %") << "tr" << 130;
    QTest::newRow("115 %, English") << "en" << 115;
}

// The choice in the shell: the header, the bar, the tab on show and the open dialog are drawn at
// the new size at once, a tab built before shows at it when it comes back, and 100 % brings every
// size back exactly.
void TestSettingsModal::text_size_rebuilds_the_game()
{
    QFETCH(QString, lang);
    QFETCH(int, pct);

    SettingsFixture f;
    f.services->i18n()->set_language(lang);
    // The shell brings its own modal host beside the fixture's. The dialog under test opens in the
    // shell's host, so f.press() and f.named() are not used here.
    MainUI shell(UiServices::of(f.services.get()), QString());
    shell.resize(540, 960);
    shell.show();
    QCoreApplication::processEvents();
    // Visiting tab 1 and going back leaves it built but out of view, which is the case of a tab
    // that must take up the new size when it returns.
    shell.switch_tab(1);
    shell.switch_tab(0);
    // Finds a label by its translated text, so the language must already be the one the shell was
    // built in. Gives -1 if no label matches.
    const auto label_px = [&](QWidget* root, const char* key) {
        for (const UiLabel* label : root->findChildren<UiLabel*>()) {
            if (label->text() == f.text(key))
                return label->font().pixelSize();
        }
        return -1;
    };
    const int nav_px = label_px(shell.nav_bar(), "tab_upgrades");
    const int title_px = label_px(shell.tab(1), "upgrades_title");
    // The header's first label stands for the whole header. It is looked up again after the
    // change, because the old label may have been replaced.
    const int hud_px = shell.hud()->findChild<UiLabel*>()->font().pixelSize();
    // Without this, a label that is never found would pass unnoticed: -1 scaled by 1.3 and rounded
    // is -1 again, equal to the -1 of the second lookup.
    QVERIFY(nav_px > 0 && title_px > 0);

    shell.open_modal(ModalId::Settings);
    Modals* host = shell.modals();
    // Looks up the button and scroll area on each call, since the press before may have replaced
    // the modal. The button is scrolled into view first, because the simulated click lands at its
    // centre.
    const auto press = [&](const QString& name) {
        UiButton* button = host->findChild<UiButton*>(name);
        QVERIFY(button);
        host->findChild<QScrollArea*>()->ensureWidgetVisible(button);
        QCoreApplication::processEvents();
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const int caption_px = label_px(host, "modal_settings_text_size");
    press(QStringLiteral("settings_text_%1").arg(pct));
    const double scale = pct / 100.0;
    // Sizes are measured at 100 %, so they are the design sizes, and the expected ones are rounded
    // to whole pixels: 16 px at 130 % is 20.8 and becomes 21, at 115 % it is 18.4 and becomes 18.
    const auto grown = [scale](int design) { return int(std::lround(design * scale)); };

    QCOMPARE(Fonts::text_scale(), scale);
    QCOMPARE(host->active_id(), ModalId::Settings);
    QCOMPARE(label_px(host, "modal_settings_text_size"), grown(caption_px));
    QCOMPARE(label_px(shell.nav_bar(), "tab_upgrades"), grown(nav_px));
    QCOMPARE(shell.hud()->findChild<UiLabel*>()->font().pixelSize(), grown(hud_px));
    // Tab 1 was out of view during the change. It is asked of the shell again, as the tab may have
    // been built anew.
    shell.switch_tab(1);
    QCOMPARE(label_px(shell.tab(1), "upgrades_title"), grown(title_px));

    // This time tab 1 is on show and must follow at once. The sizes are compared with the first
    // measurements, so rounding at the larger size must leave no trace.
    press(QStringLiteral("settings_text_100"));
    QCOMPARE(Fonts::text_scale(), 1.0);
    QCOMPARE(label_px(host, "modal_settings_text_size"), caption_px);
    QCOMPARE(label_px(shell.nav_bar(), "tab_upgrades"), nav_px);
    QCOMPARE(label_px(shell.tab(1), "upgrades_title"), title_px);
}

// The updater's line is in the language of the moment, also for a check made before a switch.
void TestSettingsModal::update_status_follows_the_language()
{
    SettingsFixture f;
    // The announced pack is no newer than the installed one, so the check ends as up to date and
    // no pack address is needed.
    f.server.route("GET", QStringLiteral("/ota/manifest.json"), TestHttpServer::json({{"pck_version", "1.0.0"}}));
    f.open();
    QSignalSpy statuses(f.services->ota(), &OtaManager::ota_status_changed);
    f.press(f.named("settings_ota_check"));
    // Waits for the final text itself, because the status passes through others while the check
    // runs.
    QVERIFY(QTest::qWaitFor([&] { return f.services->ota()->status_text == f.text("modal_ota_up_to_date"); }));
    const QString turkish = f.named<UiLabel>("settings_ota_status")->text();

    // The press replaces the modal, so the label is looked up again below.
    f.press(f.named("settings_lang_en"));
    QCOMPARE(f.services->i18n()->lang(), QStringLiteral("en"));
    const QString english = f.named<UiLabel>("settings_ota_status")->text();
    QCOMPARE(english, f.text("modal_ota_up_to_date"));
    // Makes the test mean something: were both translations the same, an untranslated line would
    // go unnoticed.
    QVERIFY(english != turkish);
    // The updater's own text must change too, not just the label, since a modal opened later reads
    // it from there.
    QCOMPARE(f.services->ota()->status_text, english);
}

void TestSettingsModal::account_requests_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("server_ok");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("sent_user");

    // Empty fields are not held back by the modal: one request is expected for these rows as well,
    // and the refusal comes from the server.
    QTest::newRow("bind with empty fields") << "settings_bind" << "" << "" << false << "/api/auth/bind" << "";
    QTest::newRow("sign in with empty fields") << "settings_login" << "" << "" << false << "/api/auth/login" << "";
    QTest::newRow("bind: name trimmed, password as typed")
        << "settings_bind" << "  ali_manav " << " s3cret " << true << "/api/auth/bind" << "ali_manav";
    QTest::newRow("sign in") << "settings_login" << "Ayşe" << "çok gizli" << true << "/api/auth/login" << "Ayşe";
}

void TestSettingsModal::account_requests()
{
    QFETCH(QString, button);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, server_ok);
    QFETCH(QString, path);
    QFETCH(QString, sent_user);

    SettingsFixture f;
    // A guest session is in place before either request, so the header check below can tell a
    // request that sends it from one that does not.
    f.services->online()->auth_token = QStringLiteral("tok-guest");
    f.services->online()->player_id = 7;
    QJsonObject answer{{"ok", server_ok}};
    // Only the sign-in answer brings a new token. After a bind the session held before goes on,
    // now with a name.
    if (path == QLatin1String("/api/auth/login"))
        answer.insert("token", "tok-account");
    f.server.route("POST", path, TestHttpServer::json(answer));
    f.open();
    SettingsFixture::type(f.field("settings_user"), user);
    SettingsFixture::type(f.field("settings_pass"), password);

    // The spy is set up before the press so that it cannot miss the signal.
    QSignalSpy done(f.services->online(), &OnlineManager::auth_completed);
    f.press(f.named(qPrintable(button)));
    QVERIFY(done.wait());
    QCOMPARE(f.server.count(path), 1);
    const TestHttpServer::Request request = f.server.requests_to(path).first();
    QCOMPARE(request.json(), (QJsonObject{{"username", sent_user}, {"password", password}}));
    const bool binding = path == QLatin1String("/api/auth/bind");
    // Binding gives a name to the account of the running session, so it must send that session's
    // token. Signing in must not send the one it is about to replace.
    QCOMPARE(request.header("authorization"), binding ? QByteArray("Bearer tok-guest") : QByteArray());

    // The modal shows no outcome itself; the next opening names the account.
    QVERIFY(!f.named<UiLabel>("settings_signed_in"));
    // Opening again rebuilds the modal from the account as it now is. Refused rows must still show
    // no signed-in line.
    f.open();
    QCOMPARE(f.named<UiLabel>("settings_signed_in") != nullptr, server_ok && !sent_user.isEmpty());
    QCOMPARE(f.field("settings_pass")->text(), QString());
}

void TestSettingsModal::update_card_follows_download()
{
    SettingsFixture f;
    const QByteArray pack = "a patch pack that is not read here";
    // Taken from the very bytes served below. The manifest sends it in capitals and the download
    // must still be accepted, so the comparison may not depend on the case of the hex digits.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(pack, QCryptographicHash::Sha256).toHex());
    f.server.route("GET", QStringLiteral("/ota/manifest.json"),
                   TestHttpServer::json({{"pck_version", "1.0.1"}, {"pck_url", "/ota/patch-101.pck"},
                                         {"pck_sha256", digest.toUpper()}}));
    f.server.route("GET", QStringLiteral("/ota/patch-101.pck"), TestHttpServer::raw(200, pack, "application/octet-stream"));
    f.open();

    QSignalSpy ready(f.services->ota(), &OtaManager::ota_ready_to_reload);
    QSignalSpy statuses(f.services->ota(), &OtaManager::ota_status_changed);
    f.press(f.named("settings_ota_check"));
    QCOMPARE(f.last_sound(), QStringLiteral("click"));
    // Taken once and read again after the download: updater news changes this label in place,
    // unlike the settings switches, which rebuild the modal.
    auto* status = f.named<UiLabel>("settings_ota_status");
    // The text is already there when the press returns, before the spy waits for the server's
    // answers.
    QCOMPARE(status->text(), f.text("boot_ota_check"));
    QVERIFY(status->isVisibleTo(f.host));
    QVERIFY(ready.wait());

    // Live: the final status, the restart button, and no bar once the download is over.
    QCOMPARE(status->text(), f.text("modal_ota_ready"));
    QVERIFY(f.named("settings_ota_reload")->isVisibleTo(f.host));
    QVERIFY(!f.named<UiProgressBar>("settings_ota_bar")->isVisibleTo(f.host));
    // The first and last texts make two reports; a third shows that something was reported in
    // between.
    QVERIFY(statuses.size() >= 3);

    // Reopened: a full bar and the restart button, which leaves for the boot screen.
    f.open();
    QVERIFY(f.named<UiProgressBar>("settings_ota_bar")->isVisibleTo(f.host));
    QCOMPARE(f.named<UiProgressBar>("settings_ota_bar")->value(), 100.0);
    QVERIFY(f.label(f.text("modal_ota_pck", {{"ver", "1.0.1"}})));
    UiButton* reload = f.named("settings_ota_reload");
    QVERIFY(reload->isVisibleTo(f.host));
    QCOMPARE(reload->looks().fg, QColor(0x1A, 0x2B, 0x22));
    QSignalSpy reloads(f.services->ota(), &OtaManager::reload_requested);
    f.press(reload);
    // The button only asks for the reload by signal; in this test no screen is there to act on it.
    QCOMPARE(reloads.size(), 1);
}

void TestSettingsModal::app_download_button_data()
{
    QTest::addColumn<QString>("apk_url");    // in the manifest; null: announced without an address
    QTest::addColumn<QString>("opened");     // empty: nothing is opened

    QTest::newRow("absolute address") << "https://store.example/zerbostan" << "https://store.example/zerbostan";
    // {base} stands for the scripted server's address, which is known only once the fixture runs,
    // so it is filled in at the comparison. The manifest value has no leading slash, yet one is
    // expected between address and path.
    QTest::newRow("relative to the server") << "downloads/game.apk" << "{base}/downloads/game.apk";
    // Has to be a null string, not just an empty one, because the test picks its branch with
    // isNull().
    QTest::newRow("empty held address: nothing") << QString() << "";
}

void TestSettingsModal::app_download_button()
{
    QFETCH(QString, apk_url);
    QFETCH(QString, opened);

    SettingsFixture f;
    UrlRecorder recorder;
    // Handlers are set for both schemes, so neither a store address nor one on the scripted server
    // leaves the test for a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    f.open();
    // The same button is used from here to the end: the announcement shows it in place, without a
    // rebuild.
    UiButton* apk = f.named("settings_ota_apk");
    QVERIFY(!apk->isVisibleTo(f.host));

    if (apk_url.isNull()) {
        // The button shows on the announcement even when the updater holds no address.
        emit f.services->ota()->apk_update_available(QStringLiteral("1.0.1"), QString());
    } else {
        f.server.route("GET", QStringLiteral("/ota/manifest.json"),
                       TestHttpServer::json({{"latest_apk_version", "1.0.1"}, {"apk_url", apk_url}}));
        QSignalSpy announced(f.services->ota(), &OtaManager::apk_update_available);
        f.press(f.named("settings_ota_check"));
        QVERIFY(announced.wait());
        QCOMPARE(f.named<UiLabel>("settings_ota_status")->text(), f.text("modal_ota_new_apk", {{"ver", "1.0.1"}}));
    }
    QVERIFY(apk->isVisibleTo(f.host));
    QCOMPARE(apk->looks().normal.fill, f.color(Palette::AccentCoral));
    f.press(apk);
    // The handlers belong to the whole process, so they are taken away right after the press and
    // ahead of the checks, which leave the function when they fail.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    if (opened.isEmpty()) {
        QVERIFY(recorder.opened.isEmpty());
        return;
    }
    QCOMPARE(recorder.opened.size(), 1);
    // The replacement works on a copy, since replace() changes the string it is called on.
    QCOMPARE(recorder.opened.first().toString(), QString(opened).replace(QStringLiteral("{base}"), f.server.base_url()));
}

void TestSettingsModal::updates_stop_when_closed_or_replaced_data()
{
    QTest::addColumn<QString>("then"); // what happens to the settings modal before the notifications
    QTest::newRow("still shown: updated") << "";
    QTest::newRow("closed") << "close";
    QTest::newRow("replaced by another modal") << "gift";
    QTest::newRow("replaced by a new settings modal") << "settings";
}

void TestSettingsModal::updates_stop_when_closed_or_replaced()
{
    QFETCH(QString, then);

    SettingsFixture f;
    f.open();
    // The elements of this opening; they are deleted only at the end of the frame.
    QPointer<UiLabel> status = f.named<UiLabel>("settings_ota_status");
    QPointer<UiProgressBar> bar = f.named<UiProgressBar>("settings_ota_bar");
    QPointer<UiButton> reload = f.named("settings_ota_reload");
    QPointer<UiButton> apk = f.named("settings_ota_apk");
    if (then == QLatin1String("close"))
        f.host->close_modal();
    else if (!then.isEmpty())
        f.host->open_modal(then);

    // The signals are emitted by hand so that no event loop runs after the close or replacement.
    // If it ran, the old widgets would be deleted and there would be nothing left to look at.
    OtaManager* ota = f.services->ota();
    emit ota->ota_status_changed(QStringLiteral("İndiriliyor... %40"), 0.4);
    emit ota->ota_ready_to_reload(QStringLiteral("1.0.1"));
    emit ota->apk_update_available(QStringLiteral("1.0.2"), QStringLiteral("https://store.example/z"));

    // The old widgets must still exist here, otherwise the checks below would say nothing about
    // them and would follow null pointers.
    QVERIFY(status && bar && reload && apk);
    const bool live = then.isEmpty();
    // Once the modal is closed or replaced, its label must stay as it was at opening, without
    // text.
    QCOMPARE(status->text(), live ? QStringLiteral("İndiriliyor... %40") : QString());
    QCOMPARE(bar->isVisibleTo(f.host), live);
    // The updater reports progress from 0 to 1 and the bar counts to 100, so 0.4 shows as 40.
    QCOMPARE(bar->value(), live ? 40.0 : 0.0);
    QCOMPARE(reload->isVisibleTo(f.host), live);
    QCOMPARE(apk->isVisibleTo(f.host), live);

    // A settings modal opened afresh is the one shown now, and follows them instead.
    if (then == QLatin1String("settings")) {
        // Two labels of the same name exist at this moment; the lookup has to give the new modal's
        // one.
        QVERIFY(f.named<UiLabel>("settings_ota_status") != status);
        QCOMPARE(f.named<UiLabel>("settings_ota_status")->text(), QStringLiteral("İndiriliyor... %40"));
    }
}

// Renders the modal in both themes and languages, at the top and scrolled to the end, into the
// directory named by ZERBOSTAN_GALLERY, for looking at; skipped without it.
void TestSettingsModal::gallery()
{
    const QString out = qEnvironmentVariable("ZERBOSTAN_GALLERY");
    if (out.isEmpty())
        QSKIP("set ZERBOSTAN_GALLERY to a directory to render the settings modal");
    QDir().mkpath(out);
    for (const char* lang : {"tr", "en"}) {
        for (bool dark : {false, true}) {
            SettingsFixture f;
            f.services->i18n()->set_language(QString::fromLatin1(lang));
            f.services->theme()->set_dark(dark);
            f.services->game()->shop_name = QStringLiteral("Bereket Manavı");
            f.services->online()->username = QStringLiteral("bereket_34");
            f.services->online()->auth_token = QStringLiteral("tok-gallery");
            // Set directly instead of through a download, so that the bar, the restart button and
            // the app button show together. It has to happen before open(), which reads these
            // fields.
            OtaManager* ota = f.services->ota();
            ota->status_text = f.text("modal_ota_downloading", {{"pct", 62}});
            ota->progress = 0.62;
            ota->is_downloading = true;
            ota->pending_reload_version = QStringLiteral("1.0.1");
            ota->pending_apk_url = QStringLiteral("https://store.example/z");
            f.open();
            QTest::qWait(30);
            const QString suffix = QStringLiteral("%1_%2").arg(QLatin1String(lang), dark ? QLatin1String("dark")
                                                                                         : QLatin1String("light"));
            // DrawChildren alone leaves out the window's own background, and a new QImage holds
            // undefined pixels, so the image is first filled with the theme's background colour.
            const auto shot = [&](const QString& name) {
                QImage image(f.screen.size(), QImage::Format_ARGB32);
                image.fill(f.color(Palette::Bg));
                f.screen.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
                image.save(QDir(out).filePath(name));
            };
            shot(QStringLiteral("settings_top_%1.png").arg(suffix));
            f.scroll()->ensureWidgetVisible(f.named("settings_ota_apk"));
            // Gives the scrolled view time to settle before the second picture.
            QTest::qWait(30);
            shot(QStringLiteral("settings_end_%1.png").arg(suffix));
        }
    }
}

void TestSettingsModal::export_gives_a_code_of_the_save_only_data()
{
    QTest::addColumn<QString>("to"); // clipboard, file, or a file whose place a folder takes
    QTest::addColumn<bool>("written");

    QTest::newRow("clipboard") << "clipboard" << true;
    QTest::newRow("file") << "file" << true;
    QTest::newRow("a folder where the file goes") << "folder" << false;
}

void TestSettingsModal::export_gives_a_code_of_the_save_only()
{
    QFETCH(QString, to);
    QFETCH(bool, written);
    SettingsFixture f;
    GameState& game = f.game();
    game.shop_name = QStringLiteral("Bereket Manavı");
    game.lifetime_earnings = 123456;
    game.day_count = 14;
    OnlineManager* online = f.services->online();
    // Session, account name and a typed password are all present when the export is made, so the
    // check at the end looks for values that really could have leaked.
    online->auth_token = QStringLiteral("tok-secret-session");
    online->username = QStringLiteral("bereket_34");
    f.open();
    const QString password = QStringLiteral("gizli-parola-9");
    f.type(f.field("settings_pass"), password);
    // Clears what an earlier row or test may have left, so that an old code is not taken for a new
    // one.
    QGuiApplication::clipboard()->clear();

    QString code;
    const char* status_key = "modal_settings_export_done";
    if (to == QLatin1String("clipboard")) {
        f.press(f.named("settings_export"));
        code = QGuiApplication::clipboard()->text();
    } else {
        // The exports folder does not exist yet, so the export has to create it.
        const QString path = f.dir.filePath(QStringLiteral("exports/zerbostan.txt"));
        // A folder at the file's own path makes the write fail whatever rights the test runs with.
        if (!written)
            QVERIFY(QDir().mkpath(path));
        // The modal is called directly with a path, because the test must decide where the file
        // goes.
        auto* settings = f.host->findChild<SettingsModal*>();
        QVERIFY(settings);
        QCOMPARE(settings->export_to_file(path), written);
        // Trimmed because a text file may end in a line break that is not part of the code. After
        // a failed export nothing was read and the value is not used.
        code = QString::fromLatin1(read_file(path)).trimmed();
        status_key = written ? "modal_settings_export_file_done" : "modal_settings_export_file_failed";
    }

    auto* status = f.named<UiLabel>("settings_save_status");
    QVERIFY(status->isVisibleTo(f.host));
    QCOMPARE(status->text(), f.text(status_key));
    QCOMPARE(status->color(), f.color(written ? Palette::AccentGreen : Palette::AccentCoral));
    if (!written)
        return;
    const SaveCode::Result decoded = SaveCode::decode(code);
    QVERIFY(decoded.save);
    QCOMPARE(timeless(*decoded.save), timeless(game.serialize_save()));
    // The search runs over the decoded save, as a plain text would not be recognisable in the
    // encoded form. Each value looked for must be set, since an empty one is found in any text.
    const QByteArray json = QJsonDocument(*decoded.save).toJson();
    for (const QString& secret : {online->auth_token, online->device_id, password})
        QVERIFY2(!json.contains(secret.toUtf8()), qPrintable(secret));
}

void TestSettingsModal::import_refuses_a_bad_code_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message_key");

    const QString good = SaveCode::encode(neighbours_save());
    QString mistyped = good;
    const qsizetype middle = good.size() / 2;
    // Changes one character and keeps length and prefix: an A becomes B and anything else becomes
    // A, so the result differs from the original whatever stood there.
    mistyped[middle] = good[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // Replaces the first three characters, which hold the format's mark and version digit, and
    // keeps the rest of a good code. The version must therefore be judged before the contents are.
    const QString newer = QStringLiteral("ZB9") + good.mid(3);
    for (const char* lang : {"tr", "en"}) {
        const auto row = [&](const char* name, const QString& code, const char* key) {
            // The language is part of the row name, so the same case can be told apart in both
            // languages.
            QTest::addRow("%s, %s", name, lang) << QString::fromLatin1(lang) << code << QString::fromLatin1(key);
        };
        row("empty", QString(), "save_code_empty");
        row("not a code", QStringLiteral("merhaba komşu"), "save_code_not_a_code");
        row("cut short", good.left(good.size() - 12), "save_code_damaged");
        row("mistyped", mistyped, "save_code_damaged");
        row("newer game", newer, "save_code_newer");
    }
}

void TestSettingsModal::import_refuses_a_bad_code()
{
    QFETCH(QString, lang);
    QFETCH(QString, code);
    QFETCH(QString, message_key);
    SettingsFixture f;
    f.services->i18n()->set_language(lang);
    f.game().shop_name = QStringLiteral("Bereket Manavı");
    // The state to hold the refusal against: neither the running game nor the number of backups
    // may change.
    const QJsonObject before = timeless(f.game().serialize_save());
    const qsizetype backups_before = f.game().backups().list().size();
    f.host->open_modal(ModalId::SaveImport);

    f.type(f.field("save_import_field"), code);
    f.press(f.named("save_import_check"));

    auto* message = f.named<UiLabel>("save_import_message");
    QVERIFY(message->isVisibleTo(f.host));
    QCOMPARE(message->text(), f.text(qPrintable(message_key)));
    // The button to load is not built for a refused code, so the lookup gives null.
    QVERIFY(!f.named("save_import_load"));
    // active_id() gives an optional, so the expected value is wrapped to give both sides the same
    // type.
    QCOMPARE(f.host->active_id(), std::optional(ModalId::SaveImport));
    QCOMPARE(timeless(f.game().serialize_save()), before);
    QCOMPARE(f.game().backups().list().size(), backups_before);
}

void TestSettingsModal::import_shows_the_save_and_loads_it_once_confirmed_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("pasted from the clipboard") << "paste";
    QTest::newRow("typed into the field") << "typed";
    QTest::newRow("a file with the code") << "code file";
    QTest::newRow("a save file") << "save file";
}

void TestSettingsModal::import_shows_the_save_and_loads_it_once_confirmed()
{
    QFETCH(QString, source);
    const QJsonObject theirs = neighbours_save();
    const QString code = SaveCode::encode(theirs);
    SettingsFixture f;
    f.services->i18n()->set_language(QStringLiteral("tr"));
    GameState& game = f.game();
    game.shop_name = QStringLiteral("Bereket Manavı");
    game.day_count = 5;
    // Serves twice: the running game must still equal it while the preview is shown, and the
    // backup must equal it after loading.
    const QJsonObject mine = timeless(game.serialize_save());
    f.open();
    f.press(f.named("settings_import"));
    QCOMPARE(f.host->active_id(), std::optional(ModalId::SaveImport));

    // Pasting goes straight to the preview, without a press on the check button; typed text needs
    // that press.
    if (source == QLatin1String("paste")) {
        QGuiApplication::clipboard()->setText(code);
        f.press(f.named("save_import_paste"));
    } else if (source == QLatin1String("typed")) {
        f.type(f.field("save_import_field"), code);
        f.press(f.named("save_import_check"));
    } else {
        const QString path = f.dir.filePath(QStringLiteral("from-a-friend.txt"));
        // import_file() has to accept both kinds of content: the code as plain text, and the JSON
        // of a save file as it is.
        write_file(path, source == QLatin1String("code file") ? code.toLatin1() : QJsonDocument(theirs).toJson());
        f.host->findChild<SaveImportModal*>()->import_file(path);
    }

    // What would be loaded, and nothing loaded yet.
    const TitleDef& title = SaveSummary::of(theirs).title(*f.services->config());
    QVERIFY(f.label(QStringLiteral("Komşu Manav")));
    QVERIFY(f.label(f.text("modal_save_preview_rank", {{"title", title.name_tr}, {"day", 17}})));
    QVERIFY(f.label(f.text("modal_save_preview_earnings", {{"money", f.services->i18n()->format_money(250000)}})));
    QVERIFY(!f.named<UiLabel>("save_import_message")->isVisibleTo(f.host));
    QCOMPARE(timeless(game.serialize_save()), mine);

    f.press(f.named("save_import_load"));

    QVERIFY(!f.host->is_open());
    // The expected state comes from a second game that loads the same save, not from the raw save.
    // Whatever loading itself does to the fields is then the same on both sides.
    GameFixture loaded;
    loaded.start().load_save(theirs);
    QCOMPARE(timeless(game.serialize_save()), timeless(loaded.game->serialize_save()));
    // The game that was replaced must have been kept as the newest backup, so that a wrong import
    // can be undone.
    const std::optional<SaveBackups::Entry> kept = game.backups().newest_readable();
    QVERIFY(kept);
    QCOMPARE(timeless(*SaveBackups::read(kept->path)), mine);
    // The imported game is expected in the save file at once, without waiting for a later save.
    QCOMPARE(AtomicFile::read_object(game.save_path())->value("shop_name").toString(), QStringLiteral("Komşu Manav"));
}

void TestSettingsModal::backups_are_listed_and_restored()
{
    SettingsFixture f;
    f.services->i18n()->set_language(QStringLiteral("tr"));
    GameState& game = f.game();
    game.shop_name = QStringLiteral("Bereket Manavı");
    // Days before now, so the copy of the running game kept at the restore is the newest.
    const qint64 older = QDateTime::currentSecsSinceEpoch() - 3 * 86'400;
    const qint64 newer = older + 86'400;
    // An hour after the newer good copy, so the damaged file would head the list if it were shown.
    const qint64 damaged = newer + 3600;
    write_file(backup_file(f.dir.path(), older), save_json(QStringLiteral("Eski Manav"), 3, 900));
    write_file(backup_file(f.dir.path(), newer), save_json(QStringLiteral("Orta Manav"), 8, 40000));
    write_file(backup_file(f.dir.path(), damaged), "{\"shop_name\": \"Bo");
    f.open();

    // Newest first, each with its time, shop, title, day and earnings; the damaged one is left out.
    const auto listed = [&](qint64 kept_unix, const char* shop, int day, double earnings) {
        // The expected title is worked out from the row's own earnings and day, by the same
        // summary code that serves the import preview.
        const TitleDef& title = SaveSummary{QString(), earnings, day}.title(*f.services->config());
        const QString rank = f.text("modal_save_preview_rank", {{"title", title.name_tr}, {"day", day}});
        return f.label(turkish_time(kept_unix))
            && f.named(qPrintable(QStringLiteral("settings_restore_%1").arg(kept_unix)))
            && f.label(QStringLiteral("%1 · %2 · %3")
                           .arg(QString::fromUtf8(shop), rank, f.services->i18n()->format_money(earnings)));
    };
    QVERIFY(listed(newer, "Orta Manav", 8, 40000));
    QVERIFY(listed(older, "Eski Manav", 3, 900));
    QVERIFY(!f.named(qPrintable(QStringLiteral("settings_restore_%1").arg(damaged))));
    QVERIFY(!f.named<UiLabel>("settings_no_backups"));
    const auto* newer_button = f.named(qPrintable(QStringLiteral("settings_restore_%1").arg(newer)));
    const auto* older_button = f.named(qPrintable(QStringLiteral("settings_restore_%1").arg(older)));
    // The two buttons may have different parents, so both positions are mapped into the host
    // before they are compared; the smaller y is the higher row.
    QVERIFY(newer_button->mapTo(f.host, QPoint()).y() < older_button->mapTo(f.host, QPoint()).y());

    // A restore button leads to the same preview as an import and loads nothing yet, as the
    // unchanged shop name below shows.
    f.press(f.named(qPrintable(QStringLiteral("settings_restore_%1").arg(older))));
    QCOMPARE(f.host->active_id(), std::optional(ModalId::SaveImport));
    QVERIFY(f.label(QStringLiteral("Eski Manav")));
    QVERIFY(f.label(f.text("modal_save_preview_kept", {{"date", turkish_time(older)}})));
    QCOMPARE(game.shop_name, QStringLiteral("Bereket Manavı"));

    f.press(f.named("save_import_load"));

    QCOMPARE(game.shop_name, QStringLiteral("Eski Manav"));
    QCOMPARE(game.day_count, 3);
    // The game that was running has itself become the newest backup.
    QCOMPARE(game.backups().newest_readable()->summary.shop_name, QStringLiteral("Bereket Manavı"));
    // Three files written above and the copy made at the restore give 4. The list counts the
    // damaged file too, although the settings modal leaves it out.
    QCOMPARE(game.backups().list().size(), 4);
}

void TestSettingsModal::damaged_save_offers_the_backup_at_start_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shop_after");
    QTest::addColumn<std::optional<ModalId>>("modal_after");

    // An empty optional means that no dialog may be open afterwards.
    QTest::newRow("load the backup") << "damaged_save_restore" << "Bizim Manav" << std::optional<ModalId>();
    QTest::newRow("start a new game") << "damaged_save_new_game" << "Zerbostan" << std::optional(ModalId::Welcome);
}

void TestSettingsModal::damaged_save_offers_the_backup_at_start()
{
    QFETCH(QString, answer);
    QFETCH(QString, shop_after);
    QFETCH(std::optional<ModalId>, modal_after);
    // The plain services fixture is used because the files have to be written before the start;
    // SettingsFixture starts the services in its constructor.
    ServicesFixture f;
    write_file(f.dir.filePath(QStringLiteral("save.json")), "{\"shop_name\": \"Bizim Ma");
    const qint64 kept_unix = 1'798'700'000;
    write_file(backup_file(f.dir.path(), kept_unix - 600), save_json(QStringLiteral("Eski Manav"), 2, 10));
    write_file(backup_file(f.dir.path(), kept_unix), save_json(QStringLiteral("Bizim Manav"), 12, 30000));
    // The newest backup is cut off as well, so the offer has to pass over it and come to the one
    // made 600 seconds earlier.
    write_file(backup_file(f.dir.path(), kept_unix + 600), "{\"shop_name\": \"Biz");
    f.start({.parts = Services::All & ~Services::Online, .lang = QStringLiteral("tr")});
    MainUI ui(UiServices::of(f.services.get()), QString());
    ui.resize(540, 960);
    ui.show();
    QCoreApplication::processEvents();

    // The test opens no dialog itself; the shell has to show the offer on its own at start.
    Modals* modals = ui.modals();
    QCOMPARE(modals->active_id(), std::optional(ModalId::DamagedSave));
    const auto label = [&](const QString& text) {
        for (UiLabel* element : modals->findChildren<UiLabel*>())
            if (element->text() == text)
                return true;
        return false;
    };
    QVERIFY(label(f.services->i18n()->t(QStringLiteral("modal_damaged_question"))));
    QVERIFY(label(QStringLiteral("Bizim Manav")));
    QVERIFY(label(
        f.services->i18n()->t(QStringLiteral("modal_save_preview_kept"), {{"date", turkish_time(kept_unix)}})));

    // click() acts without a mouse position, so the button need not be scrolled into view.
    modals->findChild<UiButton*>(answer)->click();

    QCOMPARE(f.game().shop_name, shop_after);
    // Either answer uses up the offer, so the same question is not put again.
    QVERIFY(!f.game().damaged_save_offer());
    QCOMPARE(modals->is_open() ? modals->active_id() : std::nullopt, modal_after);
    // Either way the damaged file stays aside and the backups are all still there.
    QCOMPARE(read_file(f.dir.filePath(QStringLiteral("save.json.corrupt"))), QByteArray("{\"shop_name\": \"Bizim Ma"));
    // The three files written above, the cut-off one included. Neither answer may delete a backup
    // or add the damaged save as one.
    QCOMPARE(f.game().backups().list().size(), 3);
}

void TestSettingsModal::save_dialogs_gallery()
{
    const QString out = qEnvironmentVariable("ZERBOSTAN_GALLERY");
    if (out.isEmpty())
        QSKIP("set ZERBOSTAN_GALLERY to a directory to render the save dialogs");
    QDir().mkpath(out);
    for (const char* lang : {"tr", "en"}) {
        // Two passes are enough to see both: Turkish is drawn in the light theme and English in
        // the dark one.
        const bool dark = QLatin1String(lang) == QLatin1String("en");
        SettingsFixture f;
        f.services->i18n()->set_language(QString::fromLatin1(lang));
        f.services->theme()->set_dark(dark);
        f.game().shop_name = QStringLiteral("Bereket Manavı");
        const qint64 kept_unix = 1'798'700'000;
        write_file(backup_file(f.dir.path(), kept_unix), save_json(QStringLiteral("Bereket Manavı"), 41, 1'250'000));
        write_file(backup_file(f.dir.path(), kept_unix - 900),
                   save_json(QStringLiteral("Bereket Manavı"), 38, 980'000));
        const auto shot = [&](const QString& name) {
            QTest::qWait(30);
            QImage image(f.screen.size(), QImage::Format_ARGB32);
            image.fill(f.color(Palette::Bg));
            f.screen.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            image.save(QDir(out).filePath(QStringLiteral("%1_%2.png").arg(name, QLatin1String(lang))));
        };
        f.open();
        f.press(f.named("settings_export"));
        const QString oldest = QStringLiteral("settings_restore_%1").arg(kept_unix - 900);
        // The older backup is the lower of the two rows, so the list is scrolled down to it for
        // the picture.
        f.scroll()->ensureWidgetVisible(f.named(qPrintable(oldest)));
        shot(QStringLiteral("save_settings_card"));
        f.host->open_modal(ModalId::SaveImport);
        f.type(f.field("save_import_field"), QStringLiteral("ZB1.eJyrVkrOz0vOLy1RslIqLU4tUqoFAF"));
        f.press(f.named("save_import_check"));
        shot(QStringLiteral("save_import_refused"));
        // Takes the same dialog from the refusal to the preview, so the picture also shows whether
        // the refusal is gone.
        QGuiApplication::clipboard()->setText(SaveCode::encode(neighbours_save()));
        f.press(f.named("save_import_paste"));
        shot(QStringLiteral("save_import_preview"));
        // Damages the save under the running game and loads again, which raises the offer without
        // a new start. The order matters: the dialog opened below needs an offer to show.
        write_file(f.dir.filePath(QStringLiteral("save.json")), "{\"shop_name\": \"Bizim Ma");
        f.game().load_local();
        f.host->open_modal(ModalId::DamagedSave);
        shot(QStringLiteral("save_damaged_offer"));
    }
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(TestSettingsModal)
#include "tst_settings_modal.moc"
