// The settings modal: the player's profile, the language, theme and sound switches, account binding
// and sign-in, and the version and update controls. Every switch reopens the modal, so it always
// shows the settings in force; the update card also follows the updater live while it is shown.

#include "ui/screens/Modals.h"

#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/OtaManager.h"
#include "core/Services.h"
#include "core/SoundManager.h"
#include "core/ThemeManager.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"
#include "ui/kit/UiTextField.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QLineEdit>
#include <QUrl>

namespace {

struct SettingsStyle {
    QColor dark_text{0x1A, 0x2B, 0x22};
    int panel_radius = 14;
    int panel_pad_h = 12;
    int panel_pad_v = 10;
    int card_gap = 6;

    // Profile.
    int avatar_side = 54;
    int avatar_border = 2;
    int shop_font = 16;
    int rank_font = 13;

    // Switch rows.
    int caption_font = 14;
    int switch_font = 13;
    int lang_button_width = 60;
    int switch_button_width = 120;

    // Account and updates.
    int heading_font = 14;
    int line_font = 12;
    int version_font = 10;
    int button_font = 13;
    double bar_height = 10.0;
    int password_max_length = 128; // room for a generated password
};
// Read only while widgets are being built, so a changed value shows at the next opening of the
// modal.
const SettingsStyle STYLE;

const QString SETTINGS = QStringLiteral("settings");
const QString PLAYER_AVATAR = QStringLiteral("assets/images/avatar_player.png");
const QStringList LANGUAGES{QStringLiteral("tr"), QStringLiteral("en")};

// The colour is looked up at each call and then handed to a widget as a fixed value. That is why a
// theme change needs the modal built again.
QColor tok(const char* token) { return UIHelpers::color(QString::fromLatin1(token)); }

// The keys of args are the placeholder names in the translated text, such as "user" for the
// signed-in line or "ver" for a version line.
QString tr_text(const char* key, const QVariantMap& args = {})
{
    return UIHelpers::tr_text(QString::fromLatin1(key), args);
}

// The profile, account and update cards share this look and differ in the border alone: gold for
// updates, the plain border colour for the other two.
RoundedPanel* settings_panel(const QColor& border)
{
    return UIHelpers::make_solid_panel(tok("surface_alt"), STYLE.panel_radius, STYLE.panel_pad_h, STYLE.panel_pad_v,
                                       border, 1);
}

// A caption across the free width with its controls on the right.
QHBoxLayout* switch_row(QVBoxLayout* column, const char* caption_key)
{
    // The row comes back holding only its caption, and the caller appends the controls. The
    // caption has the only stretch, so whatever is added sits at the right edge.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    UiLabel* caption = UIHelpers::make_label(tr_text(caption_key), STYLE.caption_font, tok("text"), true);
    caption->set_elide_mode(Qt::ElideRight);
    // With its width ignored, a long translation is cut with an ellipsis instead of widening the
    // modal or squeezing the buttons. The other elided labels in the modal rely on the same
    // pairing.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(caption, 1);
    // The row joins the column here, so the order of the switch_row calls is the order of the rows
    // on screen.
    column->addLayout(row);
    return row;
}

UiButton* switch_button(const QString& text, const QColor& bg, const QColor& fg, int width)
{
    UiButton* button = UIHelpers::make_button(text, bg, fg, STYLE.switch_font);
    // A minimum and not a fixed width: short texts give buttons of one size, and a longer
    // translation can still widen its own.
    button->setMinimumWidth(width);
    return button;
}

UiButton* wide_button(const QString& text, const QColor& bg, const QColor& fg = Qt::white)
{
    UiButton* button = UIHelpers::make_button(text, bg, fg, STYLE.button_font);
    // The text no longer sets the width, so Bind and Log in split their row evenly through equal
    // stretches, and a button alone in a column takes all of it.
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

// Builds the whole modal from the state of the services at this moment. A service that is absent
// gives a default value instead of stopping the build. Only the four update widgets are kept in
// members, since the updater's signals change them later; the other controls are reached through
// their own click handlers.
void Modals::build_settings(QVBoxLayout* column)
{
    add_banner(column, tr_text("modal_settings_title"), tok("header_bg"), true);

    // ---- Profile ----
    const GameState* game = service<GameState>();
    // Without a game state the name is empty, and the avatar and both labels are still built, so
    // the card keeps its shape.
    const QString shop = game ? game->shop_name : QString();
    RoundedPanel* profile = settings_panel(tok("border"));
    QHBoxLayout* profile_row = profile->make_row(12);
    UiAvatar* avatar = UIHelpers::make_avatar(PLAYER_AVATAR, STYLE.avatar_side, tok("header_bg"), shop,
                                              tok("accent_gold"), STYLE.avatar_border);
    avatar->setObjectName(QStringLiteral("settings_avatar"));
    profile_row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    UiLabel* shop_label = UIHelpers::make_label(shop, STYLE.shop_font, tok("text"), true);
    shop_label->set_elide_mode(Qt::ElideRight);
    shop_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(shop_label);
    const QString title = game ? UIHelpers::loc_name(game->get_current_title()) : QString();
    // Passing both texts in one arg call fills the two places in a single pass, so a percent sign
    // followed by a digit inside either text is left as it is.
    UiLabel* title_label = UIHelpers::make_label(
        QStringLiteral("%1: %2").arg(tr_text("modal_settings_title_rank"), title), STYLE.rank_font,
        tok("accent_green"), true);
    title_label->set_elide_mode(Qt::ElideRight);
    title_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(title_label);
    profile_row->addLayout(names, 1);
    column->addWidget(profile);

    // ---- Language ----
    QHBoxLayout* lang_row = switch_row(column, "modal_settings_lang");
    const I18n* i18n = UIHelpers::i18n();
    // Without a language service the first entry, "tr", is the one highlighted.
    const QString current_lang = i18n ? i18n->lang() : LANGUAGES.first();
    for (const QString& code : LANGUAGES) {
        // Only the colours tell the current language apart. Its button stays clickable, and
        // pressing it sets the same language and reopens the modal.
        const bool current = code == current_lang;
        UiButton* button = switch_button(code.toUpper(), tok(current ? "accent_green" : "surface_alt"),
                                         current ? QColor(Qt::white) : tok("text"), STYLE.lang_button_width);
        button->setObjectName(QStringLiteral("settings_lang_") + code);
        // The code is captured by copy, so each button keeps its own language. The language
        // service is looked up at the press and not carried over from the build.
        connect(button, &QAbstractButton::clicked, this, [this, code] {
            UIHelpers::sfx(QStringLiteral("click"));
            if (I18n* text = UIHelpers::i18n())
                text->set_language(code);
            // Has to follow set_language: the rebuilt modal reads the current language for its
            // texts and for the highlighted button.
            open_modal(SETTINGS);
        });
        lang_row->addWidget(button);
    }

    // ---- Theme ----
    const ThemeManager* theme = UIHelpers::tm();
    // The button names the theme in force, not the one a press leads to. Without a theme manager
    // it reads as light.
    UiButton* theme_button = switch_button(tr_text(theme && theme->is_dark() ? "modal_settings_dark"
                                                                              : "modal_settings_light"),
                                           tok("header_bg"), Qt::white, STYLE.switch_button_width);
    theme_button->setObjectName(QStringLiteral("settings_theme"));
    connect(theme_button, &QAbstractButton::clicked, this, [this] {
        UIHelpers::sfx(QStringLiteral("click"));
        if (ThemeManager* themes = UIHelpers::tm())
            themes->toggle_theme();
        // Comes after the toggle, because the new widgets take their colours while they are being
        // built.
        open_modal(SETTINGS);
    });
    // The button is made first and the row only here, so this line is what places the theme switch
    // below the language row.
    switch_row(column, "modal_settings_theme")->addWidget(theme_button);

    // ---- Sound ----
    const SoundManager* sound = service<SoundManager>();
    // A missing sound manager counts as sound on. A press then changes nothing, and the modal
    // reopens with the same caption.
    const bool sound_on = !sound || sound->enabled();
    UiButton* sound_button = switch_button(tr_text(sound_on ? "modal_settings_on" : "modal_settings_off"),
                                           tok(sound_on ? "accent_green" : "accent_coral"), Qt::white,
                                           STYLE.switch_button_width);
    sound_button->setObjectName(QStringLiteral("settings_sound"));
    // No click here: the press that turns sound on would play over the switch itself.
    connect(sound_button, &QAbstractButton::clicked, this, [this] {
        // Flips the value the manager holds at the press, not sound_on, which was read when the
        // modal was built.
        if (SoundManager* sounds = service<SoundManager>())
            sounds->set_enabled(!sounds->enabled());
        open_modal(SETTINGS);
    });
    switch_row(column, "modal_settings_sound")->addWidget(sound_button);

    // ---- Account ----
    // The texts go to the online client as typed; its notifications carry the outcome, and the
    // signed-in line shows at the next opening.
    const OnlineManager* online = service<OnlineManager>();
    // The name and the token are judged apart. With the name "shop7" and an empty token, the
    // signed-in line is left out but the user field below still starts with "shop7"; with both
    // set, the line and the filled field appear together.
    const QString username = online ? online->username : QString();
    // A bound account whose session ended keeps its name in the field, ready to sign in again.
    const bool signed_in_now = online && !online->auth_token.isEmpty();
    RoundedPanel* account = settings_panel(tok("border"));
    account->setObjectName(QStringLiteral("settings_account"));
    QVBoxLayout* account_column = account->make_column(STYLE.card_gap);
    account_column->addWidget(UIHelpers::make_label(tr_text("modal_account_title"), STYLE.heading_font, tok("text"),
                                                    true));
    if (!username.isEmpty() && signed_in_now) {
        UiLabel* signed_in = UIHelpers::make_label(tr_text("modal_account_logged_in", {{"user", username}}),
                                                   STYLE.line_font, tok("accent_green"));
        signed_in->setObjectName(QStringLiteral("settings_signed_in"));
        signed_in->set_elide_mode(Qt::ElideRight);
        signed_in->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        account_column->addWidget(signed_in);
    }
    // The last argument is the starting text. It is empty when no account name is known, and the
    // password field leaves it out altogether.
    auto* user_field = new UiTextField(ui_, tr_text("modal_account_user"), username);
    user_field->setObjectName(QStringLiteral("settings_user"));
    account_column->addWidget(user_field);
    // Masked, and empty at every opening: the password lives only in this field until it is sent.
    auto* pass_field = new UiTextField(ui_, tr_text("modal_account_pass"));
    pass_field->setObjectName(QStringLiteral("settings_pass"));
    pass_field->set_secret(true);
    // The line edit takes no more than 128 characters, so a longer paste is cut before either
    // button reads the field.
    pass_field->line_edit()->setMaxLength(STYLE.password_max_length);
    account_column->addWidget(pass_field);
    auto* account_buttons = new QHBoxLayout;
    account_buttons->setSpacing(8);
    UiButton* bind = wide_button(tr_text("modal_account_bind"), tok("accent_green"));
    bind->setObjectName(QStringLiteral("settings_bind"));
    // The fields are captured as pointers and read at the press, so what is sent is the text at
    // that moment. They stand in the same card as the button and share its lifetime.
    connect(bind, &QAbstractButton::clicked, this, [user_field, pass_field] {
        if (OnlineManager* client = service<OnlineManager>())
            client->bind_account(user_field->text(), pass_field->text());
    });
    UiButton* login = wide_button(tr_text("modal_account_login"), tok("accent_blue"));
    login->setObjectName(QStringLiteral("settings_login"));
    // Reads the same two fields as Bind; only the request differs. The modal stays open with the
    // typed text in place.
    connect(login, &QAbstractButton::clicked, this, [user_field, pass_field] {
        if (OnlineManager* client = service<OnlineManager>())
            client->login(user_field->text(), pass_field->text());
    });
    account_buttons->addWidget(bind, 1);
    account_buttons->addWidget(login, 1);
    account_column->addLayout(account_buttons);
    column->addWidget(account);

    // ---- Version and updates ----
    const OtaManager* ota = service<OtaManager>();
    RoundedPanel* updates = settings_panel(tok("accent_gold"));
    updates->setObjectName(QStringLiteral("settings_updates"));
    QVBoxLayout* update_column = updates->make_column(STYLE.card_gap);
    update_column->addWidget(UIHelpers::make_label(tr_text("modal_ota_title"), STYLE.heading_font, tok("text"), true));
    // A constant of the class, so the app's version can be shown even when there is no updater
    // service.
    const QString apk_version = QString::fromLatin1(OtaManager::CURRENT_APK_VERSION);
    // Captures by reference, which holds because it is called only inside this function, while
    // update_column is in scope.
    const auto version_line = [&](const char* key, const QString& version) {
        UiLabel* line = UIHelpers::make_label(tr_text(key, {{"ver", version}}), STYLE.version_font, tok("text_muted"));
        update_column->addWidget(line);
    };
    version_line("modal_ota_apk", apk_version);
    // Without an updater the pack and configuration lines fall back to the app's version, so all
    // three lines show the same number.
    version_line("modal_ota_pck", ota ? ota->installed_pck_version : apk_version);
    version_line("modal_ota_cfg", ota ? ota->installed_config_version : apk_version);

    // Starts from the last status the updater holds, so reopening the modal during an update does
    // not blank the line until the next signal.
    const QString status = ota ? ota->status_text : QString();
    ota_status_ = UIHelpers::make_label(status, STYLE.line_font, tok("accent_green"));
    ota_status_->setObjectName(QStringLiteral("settings_ota_status"));
    ota_status_->setWordWrap(true);
    // An empty label would still take up a gap in the card, so it is hidden; on_ota_status applies
    // the same rule to later texts.
    ota_status_->setVisible(!status.isEmpty());
    update_column->addWidget(ota_status_);

    const double progress = ota ? ota->progress : 0.0;
    ota_bar_ = UIHelpers::make_progress_bar(progress, tok("accent_green"), tok("border"), STYLE.bar_height);
    ota_bar_->setObjectName(QStringLiteral("settings_ota_bar"));
    // A download that has only just begun is still at 0, and is_downloading makes its bar visible.
    // The test of ota comes first, so a missing updater hides the bar without being read.
    ota_bar_->setVisible(ota && (ota->is_downloading || progress > 0));
    update_column->addWidget(ota_bar_);

    UiButton* check = wide_button(tr_text("modal_ota_check"), tok("header_bg"));
    check->setObjectName(QStringLiteral("settings_ota_check"));
    connect(check, &QAbstractButton::clicked, this, [] {
        UIHelpers::sfx(QStringLiteral("click"));
        // Nothing is returned to this handler. What the updater reports arrives through the
        // signals connected in subscribe_settings.
        if (OtaManager* updater = service<OtaManager>())
            updater->check_for_updates(true);
    });
    update_column->addWidget(check);

    ota_reload_ = wide_button(tr_text("modal_ota_reload"), tok("accent_gold"), STYLE.dark_text);
    ota_reload_->setObjectName(QStringLiteral("settings_ota_reload"));
    // The button is built even when no pack is waiting, and only hidden, so on_ota_ready has
    // nothing to create and just shows it.
    ota_reload_->setVisible(ota && !ota->pending_reload_version.isEmpty());
    // Leaves for the boot screen, which mounts the new pack.
    connect(ota_reload_, &QAbstractButton::clicked, this, [] {
        if (OtaManager* updater = service<OtaManager>())
            updater->reload_to_apply_ota();
    });
    update_column->addWidget(ota_reload_);

    ota_apk_ = wide_button(tr_text("modal_ota_apk_dl"), tok("accent_coral"));
    ota_apk_->setObjectName(QStringLiteral("settings_ota_apk"));
    // Hidden in the same way until an address is known; on_apk_available shows it if the news
    // comes while the modal is open.
    ota_apk_->setVisible(ota && !ota->pending_apk_url.isEmpty());
    // The address held at the moment of the press; an empty one opens nothing.
    connect(ota_apk_, &QAbstractButton::clicked, this, [] {
        const OtaManager* updater = service<OtaManager>();
        const QUrl url(updater ? updater->pending_apk_url : QString());
        if (opens_as_web_address(url))
            QDesktopServices::openUrl(url);
    });
    update_column->addWidget(ota_apk_);
    column->addWidget(updates);
}

// ---- Live updates -------------------------------------------------------------------------------

void Modals::subscribe_settings()
{
    // The connections go to this object and not to the widgets, so they outlast each opening of
    // the modal. Every call connects anew: a second one would run each slot twice per signal. If
    // the updater is absent now, no live updates follow.
    OtaManager* ota = service<OtaManager>();
    if (!ota)
        return;
    connect(ota, &OtaManager::ota_status_changed, this, &Modals::on_ota_status);
    connect(ota, &OtaManager::ota_ready_to_reload, this, &Modals::on_ota_ready);
    connect(ota, &OtaManager::apk_update_available, this, &Modals::on_apk_available);
}

// The signal can come while the settings are not on screen. The member pointers are then null and
// the call changes nothing; the next build reads the updater's state itself.
void Modals::on_ota_status(const QString& status_text, double progress)
{
    if (ota_status_) {
        ota_status_->setText(status_text);
        ota_status_->setVisible(!status_text.isEmpty());
    }
    if (ota_bar_) {
        // The bar shows a download under way; a finished or failed one hides it.
        ota_bar_->set_value(progress * 100.0);
        // Both bounds are strict: 0.4 shows the bar with the value 40, while 0 and 1 hide it.
        ota_bar_->setVisible(progress > 0 && progress < 1);
    }
}

// The version is not needed, because the button's text is fixed and its handler leaves the choice
// of pack to the updater.
void Modals::on_ota_ready(const QString&)
{
    if (ota_reload_)
        ota_reload_->show();
}

// Both arguments are ignored: the button's handler reads the address from the updater when it is
// pressed.
void Modals::on_apk_available(const QString&, const QString&)
{
    if (ota_apk_)
        ota_apk_->show();
}

// Deletes nothing and only drops the pointers. It has to run whenever the settings widgets go, or
// the next updater signal would reach a destroyed widget through the null checks above.
void Modals::forget_settings_elements()
{
    ota_status_ = nullptr;
    ota_bar_ = nullptr;
    ota_reload_ = nullptr;
    ota_apk_ = nullptr;
}
