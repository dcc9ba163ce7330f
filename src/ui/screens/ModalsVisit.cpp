// The visit modal: another player's shop as a live diorama, a line of its figures and a button
// that sends that player a tea. It opens at once with what the online hall knows (the id and the
// name) and fills in when the online client delivers the shop's record.

#include "ui/screens/Modals.h"

#include "core/OnlineManager.h"
#include "core/Services.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "visuals/ShopDiorama.h"

#include <QBoxLayout>
#include <QJsonObject>

#include <cmath>

namespace {

struct VisitStyle {
    int frame_radius = 16;
    int frame_border = 2;
    int diorama_height = 260;
    int info_font = 13;
    int gift_font = 14;
    QColor gift_text{0x1A, 0x2B, 0x22};
};
const VisitStyle STYLE;

const QString VISIT = QStringLiteral("visit_shop");
const QString DEFAULT_NAME = QStringLiteral("Komşu Manav");
const QString WAITING = QStringLiteral("...");

QColor tok(const char* token) { return UIHelpers::color(QString::fromLatin1(token)); }

} // namespace

void Modals::build_visit(QVBoxLayout* column)
{
    visit_player_id_ = payload_.value(QStringLiteral("player_id")).toLongLong();
    const QString name = payload_.value(QStringLiteral("shop_name"), DEFAULT_NAME).toString();
    add_banner(column, UIHelpers::tr_text(QStringLiteral("hal_visiting_badge"), {{QStringLiteral("name"), name}}),
               tok("accent_blue"), true);

    // The shop, first from the payload alone; the record redraws it when it comes.
    RoundedPanel* frame = UIHelpers::make_solid_panel(tok("surface"), STYLE.frame_radius, STYLE.frame_border,
                                                      STYLE.frame_border, tok("border"), STYLE.frame_border);
    frame->setObjectName(QStringLiteral("visit_frame"));
    visit_diorama_ = new ShopDiorama(ui_);
    visit_diorama_->setObjectName(QStringLiteral("visit_diorama"));
    visit_diorama_->setMinimumHeight(STYLE.diorama_height);
    visit_diorama_->set_visiting_mode(true, payload_);
    frame->make_column()->addWidget(visit_diorama_);
    column->addWidget(frame);

    visit_info_ = UIHelpers::make_label(WAITING, STYLE.info_font, tok("text_muted"));
    visit_info_->setObjectName(QStringLiteral("visit_info"));
    visit_info_->setAlignment(Qt::AlignCenter);
    visit_info_->setWordWrap(true);
    column->addWidget(visit_info_);

    // One tea per opening; the online client rewards the giver and tells how it went.
    visit_gift_ = UIHelpers::make_button(UIHelpers::tr_text(QStringLiteral("hal_visit_gift")), tok("accent_gold"),
                                         STYLE.gift_text, STYLE.gift_font);
    visit_gift_->setObjectName(QStringLiteral("visit_gift"));
    visit_gift_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(visit_gift_, &QAbstractButton::clicked, this, [this] {
        if (visit_player_id_ <= 0)
            return;
        if (OnlineManager* online = service<OnlineManager>())
            online->send_visit_gift(visit_player_id_);
        visit_gift_sent_ = true;
        if (visit_gift_)
            visit_gift_->setEnabled(false);
    });
    column->addWidget(visit_gift_);
}

// ---- Live updates -------------------------------------------------------------------------------

void Modals::subscribe_visit()
{
    if (OnlineManager* online = service<OnlineManager>())
        connect(online, &OnlineManager::shop_visited, this, &Modals::on_shop_visited);
}

void Modals::on_shop_visited(const QJsonObject& shop_data)
{
    // Only the visit on screen takes the record; a closed or replaced one left no elements behind.
    if (active_id_ != VISIT || !visit_diorama_ || !visit_info_)
        return;
    // Nor does the visit of another shop, opened before this one's answer came.
    const QJsonValue shop_id = shop_data.value(QLatin1String("player_id"));
    if (shop_id.isDouble() && payload_.contains(QStringLiteral("player_id"))
        && qint64(shop_id.toDouble()) != payload_.value(QStringLiteral("player_id")).toLongLong())
        return;
    visit_diorama_->set_visiting_mode(true, shop_data);

    const double net_rate = shop_data.value(QLatin1String("net_rate")).toDouble();
    const long popularity = std::lround(shop_data.value(QLatin1String("popularity")).toDouble());
    // A shop that pays out more than it earns shows its loss with the minus sign alone.
    const QString rate = (net_rate >= 0 ? QStringLiteral("+") : QString()) + UIHelpers::fmt_rate(net_rate);
    // "Popülerlik" reads the same in both languages.
    visit_info_->setText(QStringLiteral("%1  •  %2  •  Popülerlik: %3")
                             .arg(shop_data.value(QLatin1String("shop_name")).toString(), rate)
                             .arg(popularity));

    const QJsonValue can_gift = shop_data.value(QLatin1String("can_gift_today"));
    if (visit_gift_ && !can_gift.isUndefined() && !visit_gift_sent_)
        visit_gift_->setEnabled(can_gift.toBool());
    // A long name may take the line onto a second one: the card grows instead of scrolling.
    fit_modal();
}

void Modals::forget_visit_elements()
{
    visit_diorama_ = nullptr;
    visit_info_ = nullptr;
    visit_gift_ = nullptr;
    visit_player_id_ = 0;
    visit_gift_sent_ = false;
}
