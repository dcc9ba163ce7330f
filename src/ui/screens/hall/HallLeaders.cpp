/*
 * Turns the cached leaderboard into cards. render() reads the list the online client holds and
 * hands each usable entry to make_row() with its rank and the player's id, which together decide
 * how the card looks and whether its shop can be visited. Building the cards sends nothing to the
 * network; only a press on a visit button does, after it has asked for the modal.
 */
#include "ui/screens/hall/HallLeaders.h"

#include "core/OnlineManager.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/screens/HalRules.h"
#include "ui/screens/hall/HallParts.h"

#include <QBoxLayout>
#include <QJsonArray>

namespace {

using HallParts::CARD;

struct LeadersStyle {
    int rank_font = 12;
    int rank_min_width = 40;
    int dot_side = 8;
    int own_border = 2;
};
const LeadersStyle STYLE;

} // namespace

void HallLeaders::render(QVBoxLayout* body)
{
    const OnlineManager* online = ui_.online;
    // Without a client the list is empty too, so the return below also guards the loop, which uses
    // `online` unchecked.
    const QJsonArray entries = online ? online->cached_leaderboard : QJsonArray();
    if (entries.isEmpty()) {
        // Offline the hall heads the body with the same notice already.
        if (online && online->is_online)
            body->addWidget(HallParts::message_card(ui_, ui_.text("hal_offline_notice")));
        return;
    }
    // The rank is the position in the list as the server sent it.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // A record that is no object gets no card but still uses up its place: if the second of
        // three is skipped, the cards show ranks 1 and 3.
        if (entries.at(i).isObject())
            body->addWidget(make_row(entries.at(i).toObject(), int(i + 1), online->player_id));
    }
}

QWidget* HallLeaders::make_row(const QJsonObject& entry, int rank, qint64 player_id)
{
    const qint64 id = HalRules::whole(entry.value(QLatin1String("player_id")));
    const bool own = HalRules::is_own(id, player_id);
    const QString shop = HalRules::name(entry.value(QLatin1String("shop_name")), QStringLiteral("Manav"));

    RoundedPanel* panel = HallParts::card(ui_, own ? Palette::SurfaceAlt : Palette::Surface);
    if (own) {
        // Only the border changes; the rest of the look stays as the card was made with.
        PanelLook look = panel->look();
        look.border_w = STYLE.own_border;
        look.border_col = ui_.color(Palette::AccentGreen);
        panel->set_look(look);
    }
    panel->setObjectName(QStringLiteral("leader_%1").arg(rank));
    QHBoxLayout* row = panel->make_row(CARD.row_gap);

    const HalRules::RankLook rank_look = HalRules::rank_look(rank, ui_.color(Palette::HeaderBg));
    RoundedPanel* rank_pill = UIHelpers::make_pill(ui_.text("hal_rank", {{"rank", rank}}), rank_look.fill,
                                                   rank_look.text, STYLE.rank_font, 8, 4);
    rank_pill->setObjectName(QStringLiteral("rank"));
    rank_pill->setMinimumWidth(STYLE.rank_min_width);
    row->addWidget(rank_pill, 0, Qt::AlignVCenter);

    // Name with the presence dot, over the figures.
    auto* name_row = new QHBoxLayout;
    name_row->setSpacing(6);
    UiLabel* name = UIHelpers::make_label(shop, CARD.name_font, ui_.color(Palette::Text), true);
    name->set_elide_mode(Qt::ElideRight);
    // Maximum keeps the label no wider than its text, so the dot follows the name directly and the
    // stretch takes the rest. The minimum width of 0 lets a long name shrink and end in an
    // ellipsis.
    name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    name->setMinimumWidth(0);
    name_row->addWidget(name, 0);
    const bool present = entry.value(QLatin1String("is_online")).toBool(false);
    RoundedPanel* dot = UIHelpers::make_solid_panel(ui_.color(present ? Palette::AccentGreen : Palette::TextMuted),
                                                    PanelLook::FULLY_ROUNDED, 0, 0);
    dot->setObjectName(QStringLiteral("presence"));
    dot->setFixedSize(STYLE.dot_side, STYLE.dot_side);
    name_row->addWidget(dot, 0, Qt::AlignVCenter);
    name_row->addStretch(1);

    // The net rate goes in twice, once as a number and once as formatted text.
    const QString figures = HalRules::leader_line(
        ui_.money(HalRules::real(entry.value(QLatin1String("lifetime_earnings")))),
        HalRules::real(entry.value(QLatin1String("net_rate"))),
        ui_.rate(HalRules::real(entry.value(QLatin1String("net_rate")))),
        HalRules::whole(entry.value(QLatin1String("branch_count")), 1));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(CARD.line_gap);
    lines->addLayout(name_row);
    lines->addWidget(HallParts::elided(figures, CARD.small_font, ui_.color(Palette::TextMuted)));
    row->addLayout(lines, 1);

    // A visit opens the modal at once; the shop record fills it in when it arrives.
    UiButton* visit = HallParts::small_button(ui_, ui_.text("action_visit"), ui_.color(Palette::AccentBlue));
    visit->setObjectName(QStringLiteral("visit"));
    // An entry whose id is 0 or negative cannot be visited, just like the player's own.
    visit->setEnabled(!own && id > 0);
    // The id and shop name are captured by value because `entry` is only a reference for the
    // length of this call. The client is looked up again on the press, and the modal opens even
    // when there is none.
    connect(visit, &QAbstractButton::clicked, this, [this, id, shop] {
        ui_.play(QStringLiteral("click"));
        emit open_modal(ModalId::VisitShop,
                        {{QStringLiteral("player_id"), qlonglong(id)}, {QStringLiteral("shop_name"), shop}});
        if (OnlineManager* online = ui_.online)
            online->visit_shop(id);
    });
    row->addWidget(visit, 0, Qt::AlignVCenter);
    return panel;
}
