#include "ui/screens/OnlineHalTab.h"

#include "core/OnlineManager.h"
#include "core/Services.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiDropDown.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiTextField.h"

#include <QBoxLayout>
#include <QLineEdit>

namespace {

struct HallStyle {
    int column_gap = 12;
    int body_gap = 10;
    int title_font = 20;
    int badge_font = 11;
    int badge_pad_h = 10;
    int badge_pad_v = 4;
    int refresh_font = 12;
    int pill_gap = 6;
    int pill_font = 12;
    int pill_pad_v = 7;
    int notice_radius = 14;
    int notice_pad_h = 14;
    int notice_pad_v = 10;
    int notice_font = 12;
};
const HallStyle STYLE;

QColor tok(const char* token) { return UIHelpers::color(QString::fromLatin1(token)); }

QString tr_text(const char* key) { return UIHelpers::tr_text(QString::fromLatin1(key)); }

} // namespace

const std::array<OnlineHalTab::SubViewDef, 4>& OnlineHalTab::SUB_VIEWS()
{
    static const std::array<SubViewDef, 4> rows{{
        // id         pill text key       fetch on pill press                                        body                          kept
        {"borsa",   "hal_sub_borsa",   [](OnlineManager& o) { o.fetch_borsa(); },           &OnlineHalTab::render_borsa,   false},
        {"leaders", "hal_sub_leaders", [](OnlineManager& o) { o.fetch_leaderboard(); },     &OnlineHalTab::render_leaders, false},
        {"market",  "hal_sub_market",  [](OnlineManager& o) { o.fetch_market_listings(); }, &OnlineHalTab::render_market,  true},
        {"chat",    "hal_sub_chat",    [](OnlineManager& o) { o.fetch_chat(0); },           &OnlineHalTab::render_chat,    true},
    }};
    return rows;
}

const QStringList& OnlineHalTab::SUB_VIEW_IDS()
{
    static const QStringList ids = [] {
        QStringList out;
        for (const SubViewDef& row : SUB_VIEWS())
            out << QString::fromLatin1(row.id);
        return out;
    }();
    return ids;
}

const OnlineHalTab::SubViewDef& OnlineHalTab::active_def() const
{
    for (const SubViewDef& row : SUB_VIEWS()) {
        if (active_sub_ == QLatin1String(row.id))
            return row;
    }
    return SUB_VIEWS().front();
}

OnlineHalTab::OnlineHalTab(const UiServices& ui, QWidget* parent) : TabScreen(ui, parent), active_sub_(QString::fromLatin1(SUB_VIEWS()[0].id))
{
    (new QVBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
    subscribe();
    refresh_full();
}

void OnlineHalTab::subscribe()
{
    OnlineManager* online = service<OnlineManager>();
    if (!online)
        return;
    connect(online, &OnlineManager::connection_changed, this, &OnlineHalTab::update_badge);
    connect(online, &OnlineManager::borsa_updated, this, [this] { on_cache_updated("borsa"); });
    connect(online, &OnlineManager::leaderboard_updated, this, [this] { on_cache_updated("leaders"); });
    connect(online, &OnlineManager::market_updated, this, [this] { on_cache_updated("market"); });
    connect(online, &OnlineManager::chat_updated, this, [this] { on_cache_updated("chat"); });
}

// ---- Refreshes ------------------------------------------------------------------------------

void OnlineHalTab::refresh_full()
{
    UIHelpers::clear_children(this);
    pills_.clear();
    badge_online_ = -1;
    content_ = nullptr;

    // The page is filled before it joins the tab, so it is laid out once when it shows, not once per
    // element added to a visible screen.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(STYLE.column_gap);
    build_header(column);
    build_pills(column);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("hal_body_frame"));
    auto* frame = new QVBoxLayout(body_);
    frame->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body_);
    column->addStretch(1);

    update_badge();
    refresh_sub();
    layout()->addWidget(page);
}

void OnlineHalTab::refresh_dynamic() { update_badge(); }

void OnlineHalTab::refresh_sub()
{
    if (!body_)
        return;
    const SubViewDef& def = active_def();
    // The market and the chat are shown again at every fetch, up to a hundred listings: their
    // cards stay, and only what changed is laid out again.
    if (content_ && def.kept && shown_sub_ == QLatin1String(def.id)) {
        auto* body = static_cast<QVBoxLayout*>(content_->layout());
        update_offline_notice(body);
        (this->*def.render)(body);
        return;
    }

    // A message being written survives a rebuild of the chat (a language or theme change), and
    // the field keeps the keyboard.
    const QString draft = chat_field_ ? chat_field_->text() : QString();
    const bool typing = chat_field_ && chat_field_->line_edit()->hasFocus();
    UIHelpers::clear_children(body_);
    commodity_picker_ = nullptr;
    qty_field_ = nullptr;
    price_field_ = nullptr;
    chat_field_ = nullptr;
    offline_notice_ = nullptr;
    empty_card_ = nullptr;
    listing_rows_.clear();
    chat_rows_.clear();

    // Rendered into a body of its own that joins the frame once it is complete (see refresh_full).
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("hal_body"));
    auto* body = new QVBoxLayout(content_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(STYLE.body_gap);
    shown_sub_ = QString::fromLatin1(def.id);

    update_offline_notice(body);
    (this->*def.render)(body);
    body_->layout()->addWidget(content_);
    if (chat_field_) {
        chat_field_->set_text(draft);
        if (typing)
            chat_field_->line_edit()->setFocus();
    }
}

// Offline, a notice heads every sub-view; what follows is the last data the client holds.
void OnlineHalTab::update_offline_notice(QVBoxLayout* body)
{
    const OnlineManager* online = service<OnlineManager>();
    const bool offline = !online || !online->is_online;
    if (offline == bool(offline_notice_))
        return;
    if (!offline) {
        offline_notice_->setParent(nullptr);
        offline_notice_->deleteLater();
        offline_notice_ = nullptr;
        return;
    }
    offline_notice_ = UIHelpers::make_card(STYLE.notice_radius, QStringLiteral("surface"), 1, STYLE.notice_pad_h,
                                           STYLE.notice_pad_v);
    PanelLook look = offline_notice_->look();
    look.border_col = tok("accent_coral");
    offline_notice_->set_look(look);
    offline_notice_->setObjectName(QStringLiteral("hal_offline_card"));
    UiLabel* text = UIHelpers::make_label(tr_text("hal_offline_notice"), STYLE.notice_font, tok("accent_coral"));
    text->setWordWrap(true);
    offline_notice_->make_row()->addWidget(text);
    body->insertWidget(0, offline_notice_);
    // First among the body's children too, as the accessibility tree reads them.
    if (QLayoutItem* next = body->itemAt(1); next && next->widget())
        offline_notice_->stackUnder(next->widget());
}

void OnlineHalTab::on_cache_updated(const char* sub_id)
{
    // Hidden, or showing another sub-view: the next render reads the fresh cache anyway.
    if (active_sub_ == QLatin1String(sub_id) && isVisible())
        refresh_sub();
}

// ---- Header -------------------------------------------------------------------------------

void OnlineHalTab::build_header(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);

    UiLabel* title = UIHelpers::make_label(tr_text("hal_title"), STYLE.title_font, tok("text"), true);
    title->set_elide_mode(Qt::ElideRight);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);

    // The badge's text and fill follow the connection (update_badge).
    badge_ = UIHelpers::make_pill(QString(), tok("accent_coral"), Qt::white, STYLE.badge_font, STYLE.badge_pad_h,
                                  STYLE.badge_pad_v);
    badge_->setObjectName(QStringLiteral("hal_badge"));
    badge_label_ = badge_->findChild<UiLabel*>();
    row->addWidget(badge_, 0, Qt::AlignVCenter);

    UiButton* refresh = UIHelpers::make_outline_button(tr_text("action_refresh"), tok("accent_green"),
                                                       tok("accent_green"), STYLE.refresh_font);
    refresh->setObjectName(QStringLiteral("hal_refresh"));
    connect(refresh, &QAbstractButton::clicked, this, [] {
        UIHelpers::sfx(QStringLiteral("click"));
        if (OnlineManager* online = service<OnlineManager>())
            online->refresh_all();
    });
    row->addWidget(refresh, 0, Qt::AlignVCenter);
    column->addLayout(row);
}

void OnlineHalTab::update_badge()
{
    const OnlineManager* online = service<OnlineManager>();
    const int now_online = online && online->is_online ? 1 : 0;
    if (!badge_ || !badge_label_ || now_online == badge_online_)
        return;
    badge_online_ = now_online;
    PanelLook look = badge_->look();
    look.fill = tok(now_online ? "accent_green" : "accent_coral");
    badge_->set_look(look);
    badge_label_->setText(tr_text(now_online ? "hal_connected" : "hal_offline_dot"));
}

// ---- Sub-view pills -----------------------------------------------------------------------

void OnlineHalTab::build_pills(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(STYLE.pill_gap);
    for (int i = 0; i < int(SUB_VIEWS().size()); ++i) {
        const SubViewDef& def = SUB_VIEWS()[size_t(i)];
        UiButton* pill = UIHelpers::make_button(tr_text(def.pill_key), tok("surface"), tok("text_muted"),
                                                STYLE.pill_font, PanelLook::FULLY_ROUNDED, 6, STYLE.pill_pad_v);
        pill->setObjectName(QStringLiteral("hal_pill_") + QString::fromLatin1(def.id));
        // Equal shares of the row whatever the texts.
        pill->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(pill, &QAbstractButton::clicked, this, [this, i] { press_pill(i); });
        row->addWidget(pill, 1);
        pills_.append(pill);
    }
    column->addLayout(row);
    style_pills();
}

void OnlineHalTab::style_pills()
{
    for (int i = 0; i < pills_.size(); ++i) {
        const bool active = active_sub_ == QLatin1String(SUB_VIEWS()[size_t(i)].id);
        UiButton::Looks looks = pills_[i]->looks();
        const QColor fill = tok(active ? "header_bg" : "surface");
        const QColor border = active ? QColor(Qt::transparent) : tok("border");
        for (PanelLook* look : {&looks.normal, &looks.hover, &looks.pressed}) {
            look->border_w = active ? 0 : 1;
            look->border_col = border;
        }
        looks.normal.fill = fill;
        looks.hover.fill = active ? fill : tok("surface_alt");
        looks.pressed.fill = active ? fill : tok("surface_alt");
        looks.fg = active ? QColor(Qt::white) : tok("text_muted");
        pills_[i]->set_looks(looks);
    }
}

void OnlineHalTab::press_pill(int index)
{
    UIHelpers::sfx(QStringLiteral("click"));
    const SubViewDef& def = SUB_VIEWS()[size_t(index)];
    active_sub_ = QString::fromLatin1(def.id);
    style_pills();
    // The body shows the cache at once; the fresh data re-renders it when it arrives.
    if (OnlineManager* online = service<OnlineManager>())
        def.fetch(*online);
    refresh_sub();
}
