#include "ui/screens/modals/VisitModal.h"

#include "core/OnlineManager.h"
#include "ui/kit/DesignColors.h"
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
};
const VisitStyle STYLE;

const QString DEFAULT_NAME = QStringLiteral("Komşu Manav");
const QString WAITING = QStringLiteral("...");

} // namespace

void VisitModal::build(QVBoxLayout* column)
{
    player_id_ = payload_.value(QStringLiteral("player_id")).toLongLong();
    const QString name = payload_.value(QStringLiteral("shop_name"), DEFAULT_NAME).toString();
    add_banner(column, ui_.text("hal_visiting_badge", {{QStringLiteral("name"), name}}), ui_.color(Palette::AccentBlue),
               true);

    // ---- Shop ----
    // First from the payload alone; the record redraws it when it comes.
    RoundedPanel* frame =
        UIHelpers::make_solid_panel(ui_.color(Palette::Surface), STYLE.frame_radius, STYLE.frame_border,
                                    STYLE.frame_border, ui_.color(Palette::Border), STYLE.frame_border);
    frame->setObjectName(QStringLiteral("visit_frame"));
    diorama_ = new ShopDiorama(ui_);
    diorama_->setObjectName(QStringLiteral("visit_diorama"));
    diorama_->setMinimumHeight(STYLE.diorama_height);
    diorama_->set_visiting_mode(true, payload_);
    frame->make_column()->addWidget(diorama_);
    column->addWidget(frame);

    info_ = UIHelpers::make_label(WAITING, STYLE.info_font, ui_.color(Palette::TextMuted));
    info_->setObjectName(QStringLiteral("visit_info"));
    info_->setAlignment(Qt::AlignCenter);
    info_->setWordWrap(true);
    column->addWidget(info_);

    // ---- Gift ----
    // One tea per opening; the online client rewards the giver and tells how it went.
    gift_ = UIHelpers::make_button(ui_, ui_.text("hal_visit_gift"), ui_.color(Palette::AccentGold), DesignColors::INK,
                                   STYLE.gift_font);
    gift_->setObjectName(QStringLiteral("visit_gift"));
    gift_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(gift_, &QAbstractButton::clicked, this, [this] {
        if (player_id_ <= 0)
            return;
        if (OnlineManager* online = ui_.online)
            online->send_visit_gift(player_id_);
        gift_sent_ = true;
        gift_->setEnabled(false);
    });
    column->addWidget(gift_);

    if (OnlineManager* online = ui_.online)
        connect(online, &OnlineManager::shop_visited, this, &VisitModal::on_shop_visited);
}

void VisitModal::on_shop_visited(const QJsonObject& shop_data)
{
    // Only the record of this visit's shop, not of one opened before it whose answer came late.
    const QJsonValue shop_id = shop_data.value(QLatin1String("player_id"));
    if (shop_id.isDouble() && payload_.contains(QStringLiteral("player_id")) &&
        qint64(shop_id.toDouble()) != payload_.value(QStringLiteral("player_id")).toLongLong())
        return;
    diorama_->set_visiting_mode(true, shop_data);

    const double net_rate = shop_data.value(QLatin1String("net_rate")).toDouble();
    const long popularity = std::lround(shop_data.value(QLatin1String("popularity")).toDouble());
    // A shop that pays out more than it earns shows its loss with the minus sign alone.
    const QString rate = (net_rate >= 0 ? QStringLiteral("+") : QString()) + ui_.rate(net_rate);
    // "Popülerlik" reads the same in both languages.
    info_->setText(QStringLiteral("%1  •  %2  •  Popülerlik: %3")
                       .arg(shop_data.value(QLatin1String("shop_name")).toString(), rate)
                       .arg(popularity));

    const QJsonValue can_gift = shop_data.value(QLatin1String("can_gift_today"));
    if (!can_gift.isUndefined() && !gift_sent_)
        gift_->setEnabled(can_gift.toBool());
    // A long name may take the line onto a second one: the card grows instead of scrolling.
    fit();
}
