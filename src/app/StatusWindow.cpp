/*
 * Paints the shop's numbers as a centred column of cards under a striped awning. paintEvent takes
 * one snapshot through read_status, works out all heights from the style, then draws downwards
 * while y moves from card to card. Text passes through font_px, fit_text and draw_text in that
 * order, since fit_text may shrink the font that draw_text then uses. Signals connected in the
 * constructor schedule the repaints.
 */
#include "app/StatusWindow.h"

#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Services.h"
#include "core/TextFormat.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// What the window shows, read from the services at paint time.
struct StatusTexts {
    QString shop_name = QStringLiteral("Zerbostan Online");
    QString title;
    QString cash_label = QStringLiteral("₺");
    QString cash = QStringLiteral("–");
    QString rate = QStringLiteral("–");
    bool rate_negative = false;
    QStringList chips; // day, weather, season
};

StatusTexts read_status()
{
    StatusTexts texts;
    const GameState* game = service<GameState>();
    const I18n* i18n = service<I18n>();
    // Without the text service the key itself is shown and the arguments are dropped.
    const auto tr_text = [i18n](const QString& key, const QVariantMap& args = {}) {
        return i18n ? i18n->t(key, args) : key;
    };
    if (i18n)
        texts.cash_label = i18n->t(QStringLiteral("hud_cash"));
    // The defaults stay in place here; the empty title and chips make paintEvent leave out the
    // title pill and the chip row.
    if (!game)
        return texts;

    const double rate = game->get_total_net_rate();
    texts.shop_name = game->shop_name;
    const TitleDef& title = game->get_current_title();
    // The condition groups as (no service or "tr"), so every language other than Turkish gets the
    // English name.
    texts.title = !i18n || i18n->lang() == QLatin1String("tr") ? title.name_tr : title.name_en;
    // Without the text service the game's default language, Turkish, is shown.
    texts.cash = i18n ? i18n->format_money(game->cash) : TextFormat::format_money(game->cash, false);
    texts.rate = i18n ? i18n->format_rate(rate) : TextFormat::format_rate(rate, false);
    // A rate of exactly zero counts as not negative and is drawn in green.
    texts.rate_negative = rate < 0;
    texts.chips = {
        tr_text(QStringLiteral("hud_day"), {{QStringLiteral("day"), game->day_count}}),
        tr_text(QStringLiteral("weather_") + game->weather),
        tr_text(QStringLiteral("season_") + game->season),
    };
    return texts;
}

QFont font_px(int px, bool bold)
{
    QFont font; // the application font
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

// Shrinks the font until the text fits the width, down to min_px; whatever still overflows is elided.
QString fit_text(QFont& font, const QString& text, qreal width, int min_px)
{
    // Shrinks the caller's font in place, one pixel per measurement, so the caller has to draw
    // with that same font object. If the font already starts at min_px, the text is only elided.
    while (font.pixelSize() > min_px && QFontMetricsF(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

// Leaves its font and pen set on the painter; shapes drawn afterwards must choose their own pen.
void draw_text(QPainter& p, const QRectF& rect, const QFont& font, const QColor& color, const QString& text,
               Qt::Alignment align = Qt::AlignCenter)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, int(align) | Qt::TextSingleLine, text);
}

} // namespace

StatusWindow::StatusWindow(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the widget before a paint, so paintEvent has to cover every pixel
    // itself, which its first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 560);
    // Only a service that exists by now is connected; one registered later would be read by paints
    // but would not trigger them. update() merges repeated requests into one paint.
    if (GameState* game = service<GameState>())
        connect(game, &GameState::state_changed, this, qOverload<>(&QWidget::update));
    if (I18n* i18n = service<I18n>())
        connect(i18n, &I18n::language_changed, this, qOverload<>(&QWidget::update));
}

QSize StatusWindow::sizeHint() const { return {420, 860}; }

void StatusWindow::paint_awning(QPainter& p) const
{
    const qreal stripe = style_.awning_stripe_width;
    // Half a stripe is kept for the scallops: with 58 and 30 the body ends at 43 and the discs
    // span 28 to 58, exactly the awning height.
    const qreal body = style_.awning_height - stripe / 2;
    // Rounded up so the right edge is covered: a width of 320 gives 11 stripes, the last one cut
    // off by the window. The stripe is a qreal, which keeps this from being an integer division.
    const int stripes = int(std::ceil(width() / stripe));
    p.setPen(Qt::NoPen);
    // Each stripe ends in a scallop, the way a real shop awning hangs; a soft shadow lies under it.
    p.setBrush(style_.shadow);
    for (int i = 0; i < stripes; ++i)
        p.drawEllipse(QRectF(i * stripe, body - stripe / 2 + 3, stripe, stripe));
    for (int i = 0; i < stripes; ++i) {
        p.setBrush(i % 2 ? style_.awning_b : style_.awning_a);
        p.drawRect(QRectF(i * stripe, 0, stripe, body));
        p.drawEllipse(QRectF(i * stripe, body - stripe / 2, stripe, stripe));
    }
}

void StatusWindow::paint_card(QPainter& p, const QRectF& rect, const QColor& fill) const
{
    const qreal r = style_.card_radius;
    p.setPen(Qt::NoPen);
    p.setBrush(style_.shadow);
    p.drawRoundedRect(rect.translated(0, 3), r, r);
    p.setBrush(fill);
    // Only cards in the plain surface colour get an outline. The pen is set after the shadow,
    // which must stay without one.
    p.setPen(fill == style_.surface ? QPen(style_.border, 1) : Qt::NoPen);
    p.drawRoundedRect(rect, r, r);
}

void StatusWindow::paintEvent(QPaintEvent*)
{
    const StatusTexts texts = read_status();
    const Style& s = style_;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), s.background);
    paint_awning(p);

    // A 420 px window gives 380 px cards at x = 20; a 600 px window hits the 400 px limit and
    // centres them at x = 100.
    const qreal card_w = std::min<qreal>(width() - 2 * s.margin, s.max_card_width);
    const qreal inner_w = card_w - 2 * s.card_padding;
    const qreal x = (width() - card_w) / 2;

    // Heights first, so that the stack of cards can sit in the upper part of the free space.
    const qreal name_h = s.shop_name_px * 1.4;
    const qreal pill_h = s.title_px * 2.0;
    // The gap of 8 is used again when the pill is placed, so both have to change together.
    const qreal header_h = 2 * s.card_padding + name_h + (texts.title.isEmpty() ? 0 : 8 + pill_h);
    const qreal label_h = s.label_px * 1.6;
    const qreal cash_h = s.cash_px * 1.35;
    const qreal rate_h = s.rate_px * 2.0;
    // The 4 and 10 are the same gaps that line_y steps over below; a mismatch would push the rate
    // pill off its padding.
    const qreal money_h = 2 * s.card_padding + label_h + 4 + cash_h + 10 + rate_h;
    const qreal chips_h = texts.chips.isEmpty() ? 0 : s.card_spacing + s.chip_height;
    const qreal stack_h = header_h + s.card_spacing + money_h + chips_h;
    const qreal area_top = s.awning_height + s.margin;
    // With the default style, a title and chips, the stack is 357 px high. A height of 860 leaves
    // 405 free, 30% of which is 121.5, so y starts at 199.5. Clamping at zero keeps a stack that
    // is too tall from sliding up under the awning.
    qreal y = area_top + std::max<qreal>(0, (height() - s.margin - area_top - stack_h) * s.stack_lift);

    // The shop and the player's title.
    const QRectF header(x, y, card_w, header_h);
    paint_card(p, header, s.header);
    QFont name_font = font_px(s.shop_name_px, true);
    const QString name = fit_text(name_font, texts.shop_name, inner_w, s.title_px);
    draw_text(p, QRectF(x + s.card_padding, y + s.card_padding, inner_w, name_h), name_font, s.on_header, name);
    if (!texts.title.isEmpty()) {
        QFont title_font = font_px(s.title_px, true);
        // Two pill heights are held back but only 1.5 are added as padding, so even the widest
        // title leaves the pill narrower than inner_w.
        const QString title = fit_text(title_font, texts.title, inner_w - 2 * pill_h, s.label_px);
        const qreal pill_w = QFontMetricsF(title_font).horizontalAdvance(title) + 1.5 * pill_h;
        const QRectF pill(x + (card_w - pill_w) / 2, y + s.card_padding + name_h + 8, pill_w, pill_h);
        // draw_text left the name's colour as the pen, which would otherwise outline the pill.
        p.setPen(Qt::NoPen);
        p.setBrush(s.header_sub);
        p.drawRoundedRect(pill, pill_h / 2, pill_h / 2);
        draw_text(p, pill, title_font, s.accent_gold, title);
    }
    y += header_h + s.card_spacing;

    // Cash and the net rate.
    const QRectF money(x, y, card_w, money_h);
    paint_card(p, money, s.surface);
    qreal line_y = y + s.card_padding;
    QFont label_font = font_px(s.label_px, true);
    // Set before fitting, so the measured width includes the extra spacing.
    label_font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    draw_text(p, QRectF(x + s.card_padding, line_y, inner_w, label_h), label_font, s.text_muted,
              fit_text(label_font, texts.cash_label, inner_w, s.label_px));
    line_y += label_h + 4;
    QFont cash_font = font_px(s.cash_px, true);
    const QString cash = fit_text(cash_font, texts.cash, inner_w, s.min_cash_px);
    draw_text(p, QRectF(x + s.card_padding, line_y, inner_w, cash_h), cash_font, s.text, cash);
    line_y += cash_h + 10;
    QFont rate_font = font_px(s.rate_px, true);
    // Reserving rate_h here and adding it back below limits the pill to inner_w, with half its
    // height free on each side of the text.
    const QString rate = fit_text(rate_font, texts.rate, inner_w - rate_h, s.label_px);
    const qreal rate_w = QFontMetricsF(rate_font).horizontalAdvance(rate) + rate_h;
    const QRectF rate_pill(x + (card_w - rate_w) / 2, line_y, rate_w, rate_h);
    p.setPen(Qt::NoPen);
    p.setBrush(s.surface_alt);
    p.drawRoundedRect(rate_pill, rate_h / 2, rate_h / 2);
    draw_text(p, rate_pill, rate_font, texts.rate_negative ? s.accent_coral : s.accent_green, rate);
    y += money_h;

    // Day, weather and season side by side.
    if (texts.chips.isEmpty())
        return;
    y += s.card_spacing;
    const qsizetype count = texts.chips.size();
    // The return above rules out a count of zero. Three chips on a 380 px card width share 380 -
    // 28, about 117 px each.
    const qreal chip_w = (card_w - (count - 1) * s.card_spacing) / count;
    for (qsizetype i = 0; i < count; ++i) {
        const QRectF chip(x + i * (chip_w + s.card_spacing), y, chip_w, s.chip_height);
        paint_card(p, chip, s.surface);
        // A new font for each chip, so shrinking one long text leaves its neighbours at full size.
        QFont chip_font = font_px(s.chip_px, true);
        const QString text = fit_text(chip_font, texts.chips[i], chip_w - 16, s.label_px);
        draw_text(p, chip, chip_font, s.text, text);
    }
}
