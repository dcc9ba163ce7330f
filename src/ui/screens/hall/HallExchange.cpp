/*
 * Lists commodities as cards with stock, price history, price, change and four trade buttons.
 * render() picks the source, either the cached market rows or rows made from the catalogue, and
 * gives each to make_row() with its definition and the stock held. Both sources take the same
 * path, because make_row() fills in whatever a row lacks. The cards are not kept: each render()
 * adds new ones, so it expects an empty body. Presses go straight to the online manager, and
 * nothing here is updated in place.
 */
#include "ui/screens/hall/HallExchange.h"

#include "core/GameConfig.h"
#include "core/OnlineManager.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/Sparkline.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/screens/HalRules.h"
#include "ui/screens/hall/HallParts.h"

#include <QBoxLayout>
#include <QJsonArray>

#include <cmath>

namespace {

using HallParts::CARD;

struct ExchangeStyle {
    int icon_box = 40;
    QSize sparkline{92, 34};
    int price_font = 15;
    int change_font = 10;
    int price_column_width = 78;
    QColor default_commodity = DesignColors::GREEN;
    QColor deep_red{0xA9, 0x32, 0x26};
    double fallback_price = 40.0;
};
const ExchangeStyle STYLE;

} // namespace

void HallExchange::render(QVBoxLayout* body)
{
    const OnlineManager* online = ui_.online;
    const GameConfig* config = ui_.config;
    QJsonArray rows = online ? online->cached_borsa : QJsonArray();
    // Nothing fetched (or an empty answer): the catalogue's commodities at their base prices.
    if (rows.isEmpty() && config) {
        // These rows carry only the id and the names. In make_row() the missing price becomes the
        // base price, the missing change 0 and the missing history a flat line.
        for (const CommodityDef& def : config->COMMODITIES())
            rows.append(QJsonObject{{"id", def.id}, {"name_tr", def.name_tr}, {"name_en", def.name_en}});
    }
    for (const QJsonValue& value : rows) {
        if (!value.isObject())
            continue;
        const QJsonObject row = value.toObject();
        const QString id = row.value(QLatin1String("id")).toString();
        // The definition stays null without a config or an id, and make_row() then uses its
        // fallback price and default colour.
        const CommodityDef* def = config && !id.isEmpty() ? config->get_commodity_def(id) : nullptr;
        body->addWidget(make_row(row, def, HallParts::stock_of(ui_, id)));
    }
}

QWidget* HallExchange::make_row(const QJsonObject& row, const CommodityDef* def, int stock)
{
    const QString id = row.value(QLatin1String("id")).toString();
    const double base = def && def->base_price > 0 ? def->base_price : STYLE.fallback_price;
    // A price that is a number but no sound one (the client marks an absurd quote 0) shows as a dash and is not traded;
    // a price of the wrong type, or none, is the catalogue's.
    const QJsonValue quoted = row.value(QLatin1String("price"));
    // With a base of 25, a quote of 31.5 is shown and traded, a quote of 0 shows the dash and
    // locks the buttons, and a quote sent as text shows 25 and can still be traded.
    const bool priced = !quoted.isDouble() || OnlineManager::is_sound_price(quoted.toDouble());
    const double price = priced ? HalRules::real(quoted, base) : base;
    const double change = HalRules::real(row.value(QLatin1String("change_pct")), 0.0);
    // One flag colours both the sparkline and the change pill, so the two cannot disagree.
    const bool up = HalRules::rising(change);

    QList<double> history;
    for (const QJsonValue& point : row.value(QLatin1String("history")).toArray()) {
        // Points that are not finite numbers are dropped one by one, and the rest of the history
        // is still drawn.
        if (point.isDouble() && std::isfinite(point.toDouble()))
            history.append(point.toDouble());
    }
    // Two equal points make a flat line, where a single one would give no line at all. For an
    // unsound quote this is the base price, though the label shows a dash.
    if (history.isEmpty())
        history = {price, price};

    RoundedPanel* panel = HallParts::card(ui_);
    panel->setObjectName(QStringLiteral("borsa_") + id);
    QVBoxLayout* column = panel->make_column(8);

    // Figures: commodity, stock, price history, price and change.
    auto* top = new QHBoxLayout;
    top->setSpacing(CARD.row_gap);
    // Checks the definition first, since a row may name a commodity the catalogue does not have.
    const QColor fill = def && QColor::isValidColorName(def->color_hex) ? QColor::fromString(def->color_hex)
                                                                        : STYLE.default_commodity;
    top->addWidget(UIHelpers::make_icon_box(QStringLiteral("apple"), STYLE.icon_box, fill, Qt::white, Qt::white), 0,
                   Qt::AlignVCenter);
    UiLabel* stock_label = HallParts::elided(ui_.text("hal_owned_qty", {{"qty", stock}}), CARD.small_font,
                                             ui_.color(Palette::TextMuted));
    stock_label->setObjectName(QStringLiteral("stock"));
    top->addLayout(HallParts::two_lines(
                       HallParts::elided(ui_.name(row), CARD.name_font, ui_.color(Palette::Text), true), stock_label),
                   1);

    auto* spark = new Sparkline(ui_);
    spark->setFixedSize(STYLE.sparkline);
    spark->set_series(history, up);
    top->addWidget(spark, 0, Qt::AlignVCenter);

    UiLabel* price_label = UIHelpers::make_label(priced ? ui_.money(price) : QStringLiteral("—"), STYLE.price_font,
                                                 ui_.color(Palette::Text), true);
    price_label->setObjectName(QStringLiteral("price"));
    price_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RoundedPanel* pill = UIHelpers::make_pill(HalRules::change_text(change),
                                              ui_.color(up ? Palette::AccentGreen : Palette::AccentCoral), Qt::white,
                                              STYLE.change_font, 7, 2);
    pill->setObjectName(QStringLiteral("change"));
    // A column of one width in every row, so the sparklines line up.
    auto* price_box = new QWidget;
    price_box->setMinimumWidth(STYLE.price_column_width);
    auto* price_column = new QVBoxLayout(price_box);
    price_column->setContentsMargins(0, 0, 0, 0);
    price_column->setSpacing(CARD.line_gap + 2);
    price_column->addWidget(price_label, 0, Qt::AlignRight);
    price_column->addWidget(pill, 0, Qt::AlignRight);
    top->addWidget(price_box);
    column->addLayout(top);

    // Trades: buying is checked against the cash on press, selling needs the stock now.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // The outer lambda may capture by reference because it is called only within this method. Its
    // key and side must be string literals, as the click handler below keeps the side as a bare
    // pointer.
    const auto add_trade = [&](const char* key, const char* side, int n, const QColor& bg) {
        UiButton* button = HallParts::small_button(ui_, ui_.text(key, {{"n", n}}), bg);
        button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(side)).arg(n));
        // Ignoring the width hint, together with the equal stretch below, gives the four buttons
        // the same width however long their texts are.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        const bool selling = QLatin1String(side) == QLatin1String("sell");
        // With a stock of 3, selling 1 is open and selling 5 is not. Buying does not look at the
        // stock, but either side needs an id and a sound price.
        button->setEnabled(!id.isEmpty() && priced && (!selling || stock >= n));
        // This handler runs long after the method has returned, so it copies what it needs and
        // looks up the online manager again on each press.
        connect(button, &QAbstractButton::clicked, this, [this, id, side, n] {
            if (OnlineManager* online = ui_.online)
                online->trade_borsa(id, QString::fromLatin1(side), n);
        });
        buttons->addWidget(button, 1);
    };
    add_trade("hal_buy_n", "buy", 1, ui_.color(Palette::AccentGreen));
    add_trade("hal_buy_n", "buy", 5, ui_.color(Palette::AccentGreen));
    add_trade("hal_sell_n", "sell", 1, ui_.color(Palette::AccentCoral));
    add_trade("hal_sell_n", "sell", 5, STYLE.deep_red);
    column->addLayout(buttons);
    return panel;
}
