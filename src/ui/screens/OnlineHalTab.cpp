#include "ui/screens/OnlineHalTab.h"

#include "core/GameState.h"
#include "core/OnlineManager.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/screens/hall/HallChat.h"
#include "ui/screens/hall/HallExchange.h"
#include "ui/screens/hall/HallLeaders.h"
#include "ui/screens/hall/HallMarket.h"

#include <QBoxLayout>
#include <QJsonObject>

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

// The request never reached the server (no network, the server down, a timeout): the answer is the
// client's own, not the server's wording.
bool never_reached_server(const QJsonObject& response)
{
    const QString error = response.value(QLatin1String("error")).toString();
    return error == QLatin1String("network_error") || error == QLatin1String("request_failed");
}

} // namespace

const std::array<OnlineHalTab::SubViewDef, 4>& OnlineHalTab::SUB_VIEWS()
{
    static const std::array<SubViewDef, 4> rows{{
        // id         pill text key       fetch on pill press kept
        {"borsa", "hal_sub_borsa", [](OnlineManager& o) { o.fetch_borsa(); }, false},
        {"leaders", "hal_sub_leaders", [](OnlineManager& o) { o.fetch_leaderboard(); }, false},
        {"market", "hal_sub_market", [](OnlineManager& o) { o.fetch_market_listings(); }, true},
        {"chat", "hal_sub_chat", [](OnlineManager& o) { o.fetch_chat(0); }, true},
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

int OnlineHalTab::active_index() const
{
    for (int i = 0; i < int(SUB_VIEWS().size()); ++i) {
        if (active_sub_ == QLatin1String(SUB_VIEWS()[size_t(i)].id))
            return i;
    }
    return 0;
}

OnlineHalTab::OnlineHalTab(const UiServices& ui, QWidget* parent)
    : TabScreen(ui, parent),
      active_sub_(QString::fromLatin1(SUB_VIEWS()[0].id)),
      market_(new HallMarket(ui_, this))
{
    auto* leaders = new HallLeaders(ui_, this);
    // A visit is asked of the shell as the tab's own.
    connect(leaders, &HallLeaders::open_modal, this, &TabScreen::open_modal);
    views_ = {new HallExchange(ui_, this), leaders, market_, new HallChat(ui_, this)};

    (new QVBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
    subscribe();
    refresh_full();
}

int OnlineHalTab::market_selection() const { return market_->selection(); }

void OnlineHalTab::subscribe()
{
    OnlineManager* online = ui_.online;
    if (!online)
        return;
    connect(online, &OnlineManager::connection_changed, this, &OnlineHalTab::update_badge);
    connect(online, &OnlineManager::borsa_updated, this, [this] { on_cache_updated("borsa"); });
    connect(online, &OnlineManager::leaderboard_updated, this, [this] { on_cache_updated("leaders"); });
    connect(online, &OnlineManager::market_updated, this, [this] { on_cache_updated("market"); });
    connect(online, &OnlineManager::chat_updated, this, [this] { on_cache_updated("chat"); });
    // A trade, listing, purchase, message or visit that could not reach the server says so, beyond
    // the error sound the client plays.
    connect(online, &OnlineManager::action_feedback, this,
            [this](bool ok, const QString&, const QJsonObject& response) {
                if (!ok && never_reached_server(response) && ui_.game)
                    emit ui_.game->toast_requested(ui_.text("hal_offline_action"), true);
            });
}

// ---- Refreshes ------------------------------------------------------------------------------

void OnlineHalTab::refresh_full()
{
    UIHelpers::clear_children(this);
    pills_.clear();
    badge_online_ = -1;
    content_ = nullptr;

    // The page is filled before it joins the tab, so it is laid out once when it shows, not once per element added to a
    // visible screen.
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
    const int active = active_index();
    const SubViewDef& def = SUB_VIEWS()[size_t(active)];
    HallView* view = views_[size_t(active)];
    // The market and the chat are shown again at every fetch, up to a hundred listings: their cards stay, and only what
    // changed is laid out again.
    if (content_ && def.kept && shown_sub_ == QLatin1String(def.id)) {
        auto* body = static_cast<QVBoxLayout*>(content_->layout());
        update_offline_notice(body);
        view->render(body);
        return;
    }

    // Every view lets go of its cards while they still stand in the body that goes.
    for (HallView* each : views_)
        each->forget();
    UIHelpers::clear_children(body_);
    offline_notice_ = nullptr;

    // Rendered into a body of its own that joins the frame once it is complete (see refresh_full).
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("hal_body"));
    auto* body = new QVBoxLayout(content_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(STYLE.body_gap);
    shown_sub_ = QString::fromLatin1(def.id);

    update_offline_notice(body);
    view->render(body);
    body_->layout()->addWidget(content_);
    view->joined();
}

// Offline, a notice heads every sub-view; what follows is the last data the client holds.
void OnlineHalTab::update_offline_notice(QVBoxLayout* body)
{
    const OnlineManager* online = ui_.online;
    const bool offline = !online || !online->is_online;
    if (offline == bool(offline_notice_))
        return;
    if (!offline) {
        offline_notice_->setParent(nullptr);
        offline_notice_->deleteLater();
        offline_notice_ = nullptr;
        return;
    }
    offline_notice_ = UIHelpers::make_card(ui_, STYLE.notice_radius, Palette::Surface, 1, STYLE.notice_pad_h,
                                           STYLE.notice_pad_v);
    PanelLook look = offline_notice_->look();
    look.border_col = ui_.color(Palette::AccentCoral);
    offline_notice_->set_look(look);
    offline_notice_->setObjectName(QStringLiteral("hal_offline_card"));
    UiLabel* text = UIHelpers::make_label(ui_.text("hal_offline_notice"), STYLE.notice_font,
                                          ui_.color(Palette::AccentCoral));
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

    UiLabel* title = UIHelpers::make_label(ui_.text("hal_title"), STYLE.title_font, ui_.color(Palette::Text), true);
    title->set_elide_mode(Qt::ElideRight);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);

    // The badge's text and fill follow the connection (update_badge).
    badge_ = UIHelpers::make_pill(QString(), ui_.color(Palette::AccentCoral), Qt::white, STYLE.badge_font,
                                  STYLE.badge_pad_h, STYLE.badge_pad_v);
    badge_->setObjectName(QStringLiteral("hal_badge"));
    badge_label_ = badge_->findChild<UiLabel*>();
    row->addWidget(badge_, 0, Qt::AlignVCenter);

    UiButton* refresh = UIHelpers::make_outline_button(ui_.text("action_refresh"), ui_.color(Palette::AccentGreen),
                                                       ui_.color(Palette::AccentGreen), STYLE.refresh_font);
    refresh->setObjectName(QStringLiteral("hal_refresh"));
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        if (OnlineManager* online = ui_.online)
            online->refresh_all();
    });
    row->addWidget(refresh, 0, Qt::AlignVCenter);
    column->addLayout(row);
}

void OnlineHalTab::update_badge()
{
    const OnlineManager* online = ui_.online;
    const int now_online = online && online->is_online ? 1 : 0;
    if (!badge_ || !badge_label_ || now_online == badge_online_)
        return;
    badge_online_ = now_online;
    PanelLook look = badge_->look();
    look.fill = ui_.color(now_online ? Palette::AccentGreen : Palette::AccentCoral);
    badge_->set_look(look);
    badge_label_->setText(ui_.text(now_online ? "hal_connected" : "hal_offline_dot"));
}

// ---- Sub-view pills -----------------------------------------------------------------------

void OnlineHalTab::build_pills(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(STYLE.pill_gap);
    for (int i = 0; i < int(SUB_VIEWS().size()); ++i) {
        const SubViewDef& def = SUB_VIEWS()[size_t(i)];
        UiButton* pill = UIHelpers::make_button(ui_, ui_.text(def.pill_key), ui_.color(Palette::Surface),
                                                ui_.color(Palette::TextMuted), STYLE.pill_font,
                                                PanelLook::FULLY_ROUNDED, 6, STYLE.pill_pad_v);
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
        const QColor fill = ui_.color(active ? Palette::HeaderBg : Palette::Surface);
        const QColor border = active ? QColor(Qt::transparent) : ui_.color(Palette::Border);
        for (PanelLook* look : {&looks.normal, &looks.hover, &looks.pressed}) {
            look->border_w = active ? 0 : 1;
            look->border_col = border;
        }
        looks.normal.fill = fill;
        looks.hover.fill = active ? fill : ui_.color(Palette::SurfaceAlt);
        looks.pressed.fill = active ? fill : ui_.color(Palette::SurfaceAlt);
        looks.fg = active ? QColor(Qt::white) : ui_.color(Palette::TextMuted);
        pills_[i]->set_looks(looks);
    }
}

void OnlineHalTab::press_pill(int index)
{
    ui_.play(QStringLiteral("click"));
    const SubViewDef& def = SUB_VIEWS()[size_t(index)];
    active_sub_ = QString::fromLatin1(def.id);
    style_pills();
    // The body shows the cache at once; the fresh data re-renders it when it arrives.
    if (OnlineManager* online = ui_.online)
        def.fetch(*online);
    refresh_sub();
}
