/*
 * Builds the settings from top to bottom: profile, statistics, switches, account, save with its
 * backups, and updates. A switch does not patch its own widgets; it changes the service behind it
 * and reopens the dialog, so that build() reads the new language, theme or size everywhere. Export
 * results and update progress are written into the open dialog instead, through the label, bar and
 * button pointers kept as members. The services may be missing, so each is checked at build and
 * again at the press, and the dialog then shows defaults.
 */
#include "ui/screens/modals/SettingsModal.h"

#include "core/AtomicFile.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/OtaManager.h"
#include "core/Preferences.h"
#include "core/SaveBackups.h"
#include "core/SaveCode.h"
#include "core/SoundManager.h"
#include "core/ThemeManager.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"
#include "ui/kit/UiTextField.h"
#include "ui/screens/modals/SavePreview.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QUrl>

#include <cmath>

namespace {

struct SettingsStyle {
    int panel_radius = 14;
    int panel_pad_h = 12;
    int panel_pad_v = 10;
    int card_gap = 6;

    // Profile.
    int avatar_side = 54;
    int avatar_border = 2;
    int profile_gap = 12;
    int names_gap = 3;
    int shop_font = 16;
    int rank_font = 13;

    // Switch rows.
    int row_gap = 8;
    int caption_font = 14;
    int switch_font = 13;
    int lang_button_width = 60;
    int switch_button_width = 120;
    int scale_button_width = 60;
    int note_font = 11;
    int caption_gap = 2;

    // Account and updates.
    int heading_font = 14;
    int line_font = 12;
    int version_font = 10;
    int button_font = 13;
    int button_gap = 8;
    double bar_height = 10.0;
    int password_max_length = 128; // room for a generated password

    // Save and backups.
    int backup_gap = 6;
    int backup_row_gap = 8;
    int backup_lines_gap = 1;
    int backup_date_font = 12;
    int backup_line_font = 11;
    int restore_font = 12;
    int restore_width = 96;
};
const SettingsStyle STYLE;

const QString PLAYER_AVATAR = QStringLiteral("assets/images/avatar_player.png");
// The order of the buttons. The first code also counts as the current language when there is no
// translation service.
const QStringList LANGUAGES{QStringLiteral("tr"), QStringLiteral("en")};

RoundedPanel* settings_panel(const UiServices& ui, const QColor& border)
{
    return UIHelpers::make_solid_panel(ui.color(Palette::SurfaceAlt), STYLE.panel_radius, STYLE.panel_pad_h,
                                       STYLE.panel_pad_v, border, 1);
}

// A caption across the free width with its controls on the right; a note, when given, runs under
// the caption in small muted type.
QHBoxLayout* switch_row(const UiServices& ui, QVBoxLayout* column, const char* caption_key,
                        const char* note_key = nullptr)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(STYLE.row_gap);
    UiLabel* caption = UIHelpers::make_label(ui.text(caption_key), STYLE.caption_font, ui.color(Palette::Text), true);
    caption->set_elide_mode(Qt::ElideRight);
    // The caption's text has no say in the width: it gets what the controls leave and is elided,
    // so a long translation cannot push the card wider.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (note_key) {
        auto* captions = new QVBoxLayout;
        captions->setSpacing(STYLE.caption_gap);
        captions->addWidget(caption);
        UiLabel* note = UIHelpers::make_label(ui.text(note_key), STYLE.note_font, ui.color(Palette::TextMuted));
        note->setWordWrap(true);
        // Ignored width here too, so the note wraps within the caption's share and does not ask
        // for one long line.
        note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        captions->addWidget(note);
        row->addLayout(captions, 1);
    } else {
        row->addWidget(caption, 1);
    }
    // The row joins the column at once and the caller adds the controls to the returned layout, so
    // rows stand in the order of these calls, not in the order in which the buttons are made.
    column->addLayout(row);
    return row;
}

UiButton* switch_button(const UiServices& ui, const QString& text, const QColor& bg, const QColor& fg, int width)
{
    UiButton* button = UIHelpers::make_button(ui, text, bg, fg, STYLE.switch_font);
    // A minimum and not a fixed width: short texts line up from row to row, while a longer one may
    // still widen its button.
    button->setMinimumWidth(width);
    return button;
}

// A button that takes its share of the card's width, whatever its text.
UiButton* panel_button(const UiServices& ui, const QString& text, const QColor& bg, const QColor& fg = Qt::white)
{
    UiButton* button = UIHelpers::make_button(ui, text, bg, fg, STYLE.button_font);
    // With its own width ignored the button follows the layout alone, so two of them with equal
    // stretch share a row evenly.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return button;
}

// The app download is handed to the platform only as a web address: the browser or the store takes
// it from there, and nothing from a manifest can start another kind of handler.
bool opens_as_web_address(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

void SettingsModal::build(QVBoxLayout* column)
{
    add_banner(column, ui_.text("modal_settings_title"), ui_.color(Palette::HeaderBg), true);
    build_profile(column);
    // The shop's growth sits with the profile it belongs to.
    UiButton* statistics = panel_button(ui_, ui_.text("stats_title"), ui_.color(Palette::AccentGreen));
    statistics->setObjectName(QStringLiteral("settings_statistics"));
    connect(statistics, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        open(ModalId::Statistics);
    });
    column->addWidget(statistics);
    // The remaining sections each add to the end of the column, so the order of these calls is the
    // order on the card.
    build_switches(column);
    build_account(column);
    build_save(column);
    build_updates(column);
}

void SettingsModal::build_profile(QVBoxLayout* column)
{
    const GameState* game = ui_.game;
    // Without a game the profile keeps its shape, with an empty name and title.
    const QString shop = game ? game->shop_name : QString();
    RoundedPanel* profile = settings_panel(ui_, ui_.color(Palette::Border));
    QHBoxLayout* profile_row = profile->make_row(STYLE.profile_gap);
    UiAvatar* avatar = UIHelpers::make_avatar(PLAYER_AVATAR, STYLE.avatar_side, ui_.color(Palette::HeaderBg), shop,
                                              ui_.color(Palette::AccentGold), STYLE.avatar_border);
    avatar->setObjectName(QStringLiteral("settings_avatar"));
    profile_row->addWidget(avatar, 0, Qt::AlignVCenter);

    auto* names = new QVBoxLayout;
    names->setSpacing(STYLE.names_gap);
    UiLabel* shop_label = UIHelpers::make_label(shop, STYLE.shop_font, ui_.color(Palette::Text), true);
    shop_label->set_elide_mode(Qt::ElideRight);
    // A long shop name is cut with an ellipsis instead of pressing on the avatar, which keeps its
    // fixed side.
    shop_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(shop_label);
    const QString title = game ? ui_.name(game->get_current_title()) : QString();
    UiLabel* title_label =
        UIHelpers::make_label(QStringLiteral("%1: %2").arg(ui_.text("modal_settings_title_rank"), title),
                              STYLE.rank_font, ui_.color(Palette::AccentGreen), true);
    title_label->set_elide_mode(Qt::ElideRight);
    title_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(title_label);
    profile_row->addLayout(names, 1);
    column->addWidget(profile);
}

void SettingsModal::build_switches(QVBoxLayout* column)
{
    // ---- Language ----
    QHBoxLayout* lang_row = switch_row(ui_, column, "modal_settings_lang");
    const QString current_lang = ui_.i18n ? ui_.i18n->lang() : LANGUAGES.first();
    for (const QString& code : LANGUAGES) {
        // The current choice is marked by colour only and can still be pressed, which just reopens
        // the dialog.
        const bool current = code == current_lang;
        UiButton* button =
            switch_button(ui_, code.toUpper(), ui_.color(current ? Palette::AccentGreen : Palette::SurfaceAlt),
                          current ? QColor(Qt::white) : ui_.color(Palette::Text), STYLE.lang_button_width);
        button->setObjectName(QStringLiteral("settings_lang_") + code);
        // The code is copied into the handler, which runs long after this loop has ended.
        connect(button, &QAbstractButton::clicked, this, [this, code] {
            ui_.play(QStringLiteral("click"));
            if (I18n* text = ui_.i18n)
                text->set_language(code);
            // The texts were fetched when the widgets were made, so only a new build shows them in
            // the chosen language.
            open(ModalId::Settings);
        });
        lang_row->addWidget(button);
    }

    // ---- Theme ----
    UiButton* theme_button = switch_button(ui_, ui_.text(ui_.dark() ? "modal_settings_dark" : "modal_settings_light"),
                                           ui_.color(Palette::HeaderBg), Qt::white, STYLE.switch_button_width);
    theme_button->setObjectName(QStringLiteral("settings_theme"));
    connect(theme_button, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        if (ThemeManager* themes = ui_.theme)
            themes->toggle_theme();
        open(ModalId::Settings);
    });
    switch_row(ui_, column, "modal_settings_theme")->addWidget(theme_button);

    // ---- Sound ----
    const bool sound_on = !ui_.sound || ui_.sound->enabled();
    UiButton* sound_button = switch_button(ui_, ui_.text(sound_on ? "modal_settings_on" : "modal_settings_off"),
                                           ui_.color(sound_on ? Palette::AccentGreen : Palette::AccentCoral), Qt::white,
                                           STYLE.switch_button_width);
    sound_button->setObjectName(QStringLiteral("settings_sound"));
    // No click here: the press that turns sound on would play over the switch itself.
    connect(sound_button, &QAbstractButton::clicked, this, [this] {
        // The opposite of the state at the moment of the press is set, so a change made elsewhere
        // since the build is respected.
        if (SoundManager* sounds = ui_.sound)
            sounds->set_enabled(!sounds->enabled());
        open(ModalId::Settings);
    });
    switch_row(ui_, column, "modal_settings_sound")->addWidget(sound_button);

    build_display(column);
}

void SettingsModal::build_display(QVBoxLayout* column)
{
    Preferences* prefs = ui_.prefs;

    // ---- Text size ----
    QHBoxLayout* size_row = switch_row(ui_, column, "modal_settings_text_size");
    // Without preferences the first scale of the list is marked as current.
    const double current_scale = prefs ? prefs->text_scale() : Preferences::TEXT_SCALES.front();
    for (const double scale : Preferences::TEXT_SCALES) {
        // Rounded, not cut off: 1.15 times 100 comes out just under 115 as a double, and a plain
        // cast would show 114. The same number goes into the button's object name.
        const int pct = int(std::lround(scale * 100));
        // An exact comparison of doubles: a button lights up only if text_scale() returns
        // precisely a value from the list, and otherwise none does.
        const bool current = scale == current_scale;
        UiButton* button =
            switch_button(ui_, ui_.text("modal_settings_text_pct", {{"pct", pct}}),
                          ui_.color(current ? Palette::AccentGreen : Palette::SurfaceAlt),
                          current ? QColor(Qt::white) : ui_.color(Palette::Text), STYLE.scale_button_width);
        button->setObjectName(QStringLiteral("settings_text_%1").arg(pct));
        connect(button, &QAbstractButton::clicked, this, [this, scale] {
            ui_.play(QStringLiteral("click"));
            // The shell reopens the dialog at the new size; without a shell it reopens here.
            const QPointer<SettingsModal> self(this);
            // Setting the scale may end this dialog before the call returns, so `self` is taken
            // beforehand and ui_ is not read again without asking it.
            if (Preferences* chosen = ui_.prefs)
                chosen->set_text_scale(scale);
            // Null once the dialog has been deleted, and then not even open() may be called on it.
            if (self)
                open(ModalId::Settings);
        });
        size_row->addWidget(button);
    }

    // ---- Reduce motion and battery saver ----
    const auto on_off_button = [&](const char* name, bool on, void (Preferences::*set)(bool)) {
        UiButton* button = switch_button(ui_, ui_.text(on ? "modal_settings_on" : "modal_settings_off"),
                                         ui_.color(on ? Palette::AccentGreen : Palette::AccentCoral), Qt::white,
                                         STYLE.switch_button_width);
        button->setObjectName(QString::fromLatin1(name));
        // `on` and `set` are copied because the lambda that makes the button is done by the time
        // of a press. The new value is the opposite of what the button showed at build, not of the
        // present setting, so the label and the effect of a press agree.
        connect(button, &QAbstractButton::clicked, this, [this, on, set] {
            ui_.play(QStringLiteral("click"));
            // The same guard as for the text size: applying a preference can replace the dialog
            // during the call.
            const QPointer<SettingsModal> self(this);
            if (Preferences* chosen = ui_.prefs)
                (chosen->*set)(!on);
            if (self)
                open(ModalId::Settings);
        });
        return button;
    };
    // Missing preferences read as off, for this switch and the next.
    switch_row(ui_, column, "modal_settings_reduce_motion")
        ->addWidget(on_off_button("settings_reduce_motion", prefs && prefs->reduce_motion(),
                                  &Preferences::set_reduce_motion));
    // The note makes this row two or more lines tall, so its button is centred against them.
    switch_row(ui_, column, "modal_settings_battery", "modal_settings_battery_note")
        ->addWidget(on_off_button("settings_battery_saver", prefs && prefs->battery_saver(),
                                  &Preferences::set_battery_saver),
                    0, Qt::AlignVCenter);
}

void SettingsModal::build_account(QVBoxLayout* column)
{
    // The texts go to the online client as typed; its notifications carry the outcome, and the
    // signed-in line shows at the next opening.
    const OnlineManager* online = ui_.online;
    const QString username = online ? online->username : QString();
    // A bound account whose session ended keeps its name in the field, ready to sign in again.
    const bool signed_in_now = online && !online->auth_token.isEmpty();
    RoundedPanel* account = settings_panel(ui_, ui_.color(Palette::Border));
    account->setObjectName(QStringLiteral("settings_account"));
    QVBoxLayout* account_column = account->make_column(STYLE.card_gap);
    account_column->addWidget(
        UIHelpers::make_label(ui_.text("modal_account_title"), STYLE.heading_font, ui_.color(Palette::Text), true));
    // The line needs both a name and a session. A name without a token only fills the field below,
    // and with neither the field is empty as well.
    if (!username.isEmpty() && signed_in_now) {
        UiLabel* signed_in = UIHelpers::make_label(ui_.text("modal_account_logged_in", {{"user", username}}),
                                                   STYLE.line_font, ui_.color(Palette::AccentGreen));
        signed_in->setObjectName(QStringLiteral("settings_signed_in"));
        signed_in->set_elide_mode(Qt::ElideRight);
        signed_in->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        account_column->addWidget(signed_in);
    }
    // Starts with the known name, so that signing in again takes only the password.
    auto* user_field = new UiTextField(ui_, ui_.text("modal_account_user"), username);
    user_field->setObjectName(QStringLiteral("settings_user"));
    account_column->addWidget(user_field);
    // Masked, and empty at every opening: the password lives only in this field until it is sent.
    auto* pass_field = new UiTextField(ui_, ui_.text("modal_account_pass"));
    pass_field->setObjectName(QStringLiteral("settings_pass"));
    pass_field->set_secret(true);
    pass_field->line_edit()->setMaxLength(STYLE.password_max_length);
    account_column->addWidget(pass_field);

    auto* account_buttons = new QHBoxLayout;
    account_buttons->setSpacing(STYLE.button_gap);
    UiButton* bind = panel_button(ui_, ui_.text("modal_account_bind"), ui_.color(Palette::AccentGreen));
    bind->setObjectName(QStringLiteral("settings_bind"));
    // The fields are read at the press and not at build. They sit in the same card as the button,
    // so the pointers last as long as it can be pressed. The dialog is not reopened here, which
    // leaves the typed texts in place for another try.
    connect(bind, &QAbstractButton::clicked, this, [this, user_field, pass_field] {
        if (OnlineManager* client = ui_.online)
            client->bind_account(user_field->text(), pass_field->text());
    });
    UiButton* login = panel_button(ui_, ui_.text("modal_account_login"), ui_.color(Palette::AccentBlue));
    login->setObjectName(QStringLiteral("settings_login"));
    // Works like the binding above, but asks for a sign-in to an existing account.
    connect(login, &QAbstractButton::clicked, this, [this, user_field, pass_field] {
        if (OnlineManager* client = ui_.online)
            client->login(user_field->text(), pass_field->text());
    });
    account_buttons->addWidget(bind, 1);
    account_buttons->addWidget(login, 1);
    account_column->addLayout(account_buttons);
    column->addWidget(account);
}

// ---- Save and backups ------------------------------------------------------------------------

void SettingsModal::build_save(QVBoxLayout* column)
{
    RoundedPanel* card = settings_panel(ui_, ui_.color(Palette::Border));
    card->setObjectName(QStringLiteral("settings_save"));
    QVBoxLayout* card_column = card->make_column(STYLE.card_gap);
    card_column->addWidget(UIHelpers::make_label(ui_.text("modal_settings_save_title"), STYLE.heading_font,
                                                 ui_.color(Palette::Text), true));

    // ---- Export and import ----
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(STYLE.button_gap);
    UiButton* export_code = panel_button(ui_, ui_.text("modal_settings_export"), ui_.color(Palette::AccentGreen));
    export_code->setObjectName(QStringLiteral("settings_export"));
    connect(export_code, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        // The running game is serialized at the press, so the code holds its present state and not
        // that of the last save on disk. Without a game the clipboard is left as it was and no
        // status appears.
        if (const GameState* game = ui_.game) {
            QGuiApplication::clipboard()->setText(SaveCode::encode(game->serialize_save()));
            show_save_status("modal_settings_export_done", true);
        }
    });
    UiButton* import_code = panel_button(ui_, ui_.text("modal_settings_import"), ui_.color(Palette::AccentBlue));
    import_code->setObjectName(QStringLiteral("settings_import"));
    connect(import_code, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        // Opened without a payload, the import dialog starts at its code field; the restore
        // buttons below pass a backup's path instead.
        open(ModalId::SaveImport);
    });
    buttons->addWidget(export_code, 1);
    buttons->addWidget(import_code, 1);
    card_column->addLayout(buttons);
#ifndef Q_OS_ANDROID
    // Left out on Android, where the clipboard is the way out for a code.
    UiButton* to_file = panel_button(ui_, ui_.text("modal_settings_export_file"), ui_.color(Palette::HeaderBg));
    to_file->setObjectName(QStringLiteral("settings_export_file"));
    connect(to_file, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        // An empty path means that the player cancelled; then nothing is written and no status is
        // shown.
        const QString path = QFileDialog::getSaveFileName(nullptr, ui_.text("modal_settings_export"),
                                                          QStringLiteral("zerbostan-save.txt"));
        if (!path.isEmpty())
            export_to_file(path);
    });
    card_column->addWidget(to_file);
#endif
    // Takes no room until the first export. It stands between the buttons and the backups, and
    // export_to_file() and show_save_status() rely on its having been made.
    save_status_ = UIHelpers::make_label(QString(), STYLE.line_font, ui_.color(Palette::AccentGreen));
    save_status_->setObjectName(QStringLiteral("settings_save_status"));
    save_status_->setWordWrap(true);
    save_status_->hide();
    card_column->addWidget(save_status_);

    build_backups(card_column);
    column->addWidget(card);
}

bool SettingsModal::export_to_file(const QString& path)
{
    const GameState* game = ui_.game;
    // Writes the code that the clipboard export would give, ended by a line break. Without a game
    // the test stops before the write, and the result counts as a failure.
    const bool ok = game && AtomicFile::write(path, SaveCode::encode(game->serialize_save()).toLatin1() + '\n');
    // The status appears whatever the outcome; the returned value tells a caller the same.
    show_save_status(ok ? "modal_settings_export_file_done" : "modal_settings_export_file_failed", ok);
    return ok;
}

void SettingsModal::show_save_status(const char* key, bool ok)
{
    // One label serves every outcome, so text and colour are both set each time; a success after a
    // failure would otherwise stay coral.
    save_status_->setText(ui_.text(key));
    save_status_->set_color(ui_.color(ok ? Palette::AccentGreen : Palette::AccentCoral));
    save_status_->show();
    // The label may have been hidden, or may wrap to another number of lines, so the card has to
    // be measured again.
    fit();
}

// Newest first; a damaged copy has nothing to restore and is left out.
void SettingsModal::build_backups(QVBoxLayout* column)
{
    column->addWidget(UIHelpers::make_label(ui_.text("modal_settings_backups"), STYLE.caption_font,
                                            ui_.color(Palette::Text), true));
    // No game gives an empty list, which ends in the same "no backups" line as a game that has
    // kept none.
    const QList<SaveBackups::Entry> entries = ui_.game ? ui_.game->backups().list() : QList<SaveBackups::Entry>();
    auto* list = new QVBoxLayout;
    list->setSpacing(STYLE.backup_gap);
    // Counts the rows shown, not the entries: with three copies that are all damaged it stays 0
    // and the "no backups" line appears.
    int listed = 0;
    for (const SaveBackups::Entry& entry : entries) {
        if (!entry.readable)
            continue;
        ++listed;
        auto* row = new QHBoxLayout;
        row->setSpacing(STYLE.backup_row_gap);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(STYLE.backup_lines_gap);
        UiLabel* date = UIHelpers::make_label(SavePreview::kept_time_text(ui_, entry.kept_unix),
                                              STYLE.backup_date_font, ui_.color(Palette::Text), true);
        lines->addWidget(date);
        // The three texts go into a single arg() call, which fills the places in one pass. A shop
        // called "%2" is shown as it stands, where chained calls would fill it again with the
        // rank.
        UiLabel* what = UIHelpers::make_label(
            QStringLiteral("%1 · %2 · %3")
                .arg(entry.summary.shop_name, SavePreview::rank_text(ui_, entry.summary),
                     ui_.money(entry.summary.lifetime_earnings)),
            STYLE.backup_line_font, ui_.color(Palette::TextMuted));
        what->set_elide_mode(Qt::ElideRight);
        // Shop, rank and money share one line that gives way to the restore button and ends in an
        // ellipsis when it is too long.
        what->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lines->addWidget(what);
        row->addLayout(lines, 1);

        UiButton* restore = switch_button(ui_, ui_.text("modal_settings_restore"), ui_.color(Palette::AccentGold),
                                          DesignColors::INK, STYLE.restore_width);
        // The time in the name tells the rows apart, as the position of a backup changes when a
        // newer one is kept.
        restore->setObjectName(QStringLiteral("settings_restore_%1").arg(entry.kept_unix));
        // The entry is copied into the handler because the list it comes from ends with this
        // method.
        connect(restore, &QAbstractButton::clicked, this, [this, entry] {
            ui_.play(QStringLiteral("click"));
            // Nothing is restored yet. The import dialog gets the path and the time, reads the
            // file itself and asks for confirmation.
            open(ModalId::SaveImport,
                 {{QStringLiteral("backup"), entry.path}, {QStringLiteral("kept_unix"), qlonglong(entry.kept_unix)}});
        });
        row->addWidget(restore, 0, Qt::AlignVCenter);
        list->addLayout(row);
    }
    // Adds the line to the list's own layout, so the section keeps its place below the heading.
    if (listed == 0) {
        UiLabel* none = UIHelpers::make_label(ui_.text("modal_settings_no_backups"), STYLE.note_font,
                                              ui_.color(Palette::TextMuted));
        none->setObjectName(QStringLiteral("settings_no_backups"));
        none->setWordWrap(true);
        list->addWidget(none);
    }
    column->addLayout(list);
}

void SettingsModal::build_updates(QVBoxLayout* column)
{
    const OtaManager* ota = ui_.ota;
    RoundedPanel* updates = settings_panel(ui_, ui_.color(Palette::AccentGold));
    updates->setObjectName(QStringLiteral("settings_updates"));
    QVBoxLayout* update_column = updates->make_column(STYLE.card_gap);
    update_column->addWidget(
        UIHelpers::make_label(ui_.text("modal_ota_title"), STYLE.heading_font, ui_.color(Palette::Text), true));

    // ---- Versions ----
    const QString apk_version = QString::fromLatin1(OtaManager::CURRENT_APK_VERSION);
    // Captures by reference, which holds because it is called only within this method.
    const auto version_line = [&](const char* key, const QString& version) {
        UiLabel* line =
            UIHelpers::make_label(ui_.text(key, {{"ver", version}}), STYLE.version_font, ui_.color(Palette::TextMuted));
        update_column->addWidget(line);
    };
    version_line("modal_ota_apk", apk_version);
    // Without an update service the pack and the configuration are given the version of the app
    // itself, so the three lines agree.
    version_line("modal_ota_pck", ota ? ota->installed_pck_version : apk_version);
    version_line("modal_ota_cfg", ota ? ota->installed_config_version : apk_version);

    // ---- Status and download ----
    const QString status = ota ? ota->status_text : QString();
    // Starts with the text the service holds now, so a check begun before the dialog was reopened
    // is still reported.
    ota_status_ = UIHelpers::make_label(status, STYLE.line_font, ui_.color(Palette::AccentGreen));
    ota_status_->setObjectName(QStringLiteral("settings_ota_status"));
    ota_status_->setWordWrap(true);
    ota_status_->setVisible(!status.isEmpty());
    update_column->addWidget(ota_status_);

    const double progress = ota ? ota->progress : 0.0;
    // The bar is made with a fraction and later moved in percent: 0.4 here is the same as
    // set_value(40) in on_ota_status().
    ota_bar_ = UIHelpers::make_progress_bar(progress, ui_.color(Palette::AccentGreen), ui_.color(Palette::Border),
                                            STYLE.bar_height);
    ota_bar_->setObjectName(QStringLiteral("settings_ota_bar"));
    // The download flag counts besides the progress, so a download that has not moved yet is
    // visible when the dialog opens.
    ota_bar_->setVisible(ota && (ota->is_downloading || progress > 0));
    update_column->addWidget(ota_bar_);

    // ---- Buttons ----
    UiButton* check = panel_button(ui_, ui_.text("modal_ota_check"), ui_.color(Palette::HeaderBg));
    check->setObjectName(QStringLiteral("settings_ota_check"));
    // Only starts the check. What it finds arrives through the signals connected at the end of
    // this method.
    connect(check, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        if (OtaManager* updater = ui_.ota)
            updater->check_for_updates(true);
    });
    update_column->addWidget(check);

    ota_reload_ = panel_button(ui_, ui_.text("modal_ota_reload"), ui_.color(Palette::AccentGold), DesignColors::INK);
    ota_reload_->setObjectName(QStringLiteral("settings_ota_reload"));
    // The button is made in any case and hidden while no pack is waiting, so that on_ota_ready()
    // has only to show it.
    ota_reload_->setVisible(ota && !ota->pending_reload_version.isEmpty());
    // Leaves for the boot screen, which mounts the new pack.
    connect(ota_reload_, &QAbstractButton::clicked, this, [this] {
        if (OtaManager* updater = ui_.ota)
            updater->reload_to_apply_ota();
    });
    update_column->addWidget(ota_reload_);

    ota_apk_ = panel_button(ui_, ui_.text("modal_ota_apk_dl"), ui_.color(Palette::AccentCoral));
    ota_apk_->setObjectName(QStringLiteral("settings_ota_apk"));
    // Made and hidden in the same way, for on_apk_available().
    ota_apk_->setVisible(ota && !ota->pending_apk_url.isEmpty());
    // The address held at the moment of the press; an empty one opens nothing.
    connect(ota_apk_, &QAbstractButton::clicked, this, [this] {
        const OtaManager* updater = ui_.ota;
        const QUrl url(updater ? updater->pending_apk_url : QString());
        // The address comes from the service, so its scheme is tested right before it is handed
        // over.
        if (opens_as_web_address(url))
            QDesktopServices::openUrl(url);
    });
    update_column->addWidget(ota_apk_);
    column->addWidget(updates);

    // ---- Live updates ----
    if (OtaManager* updater = ui_.ota) {
        // Connected last, when the label, the bar and both buttons exist, because the slots use
        // them unchecked. The dialog is the receiver, so Qt cuts these connections when it is
        // deleted.
        connect(updater, &OtaManager::ota_status_changed, this, &SettingsModal::on_ota_status);
        connect(updater, &OtaManager::ota_ready_to_reload, this, &SettingsModal::on_ota_ready);
        connect(updater, &OtaManager::apk_update_available, this, &SettingsModal::on_apk_available);
    }
}

void SettingsModal::on_ota_status(const QString& status_text, double progress)
{
    // The text and the bar are independent: an empty text hides the label while the bar may go on.
    ota_status_->setText(status_text);
    ota_status_->setVisible(!status_text.isEmpty());
    // The bar shows a download under way; a finished or failed one hides it.
    ota_bar_->set_value(progress * 100.0);
    // Both ends are left out: 0.4 shows the bar at 40 percent, while 0 and 1 hide it.
    ota_bar_->setVisible(progress > 0 && progress < 1);
}

// The version is not needed here; the press lets the service apply what it holds.
void SettingsModal::on_ota_ready(const QString&) { ota_reload_->show(); }

// The arguments are ignored because the button reads pending_apk_url at the press.
void SettingsModal::on_apk_available(const QString&, const QString&) { ota_apk_->show(); }
