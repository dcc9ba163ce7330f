/*
 * Draws the small card that tells the player which save is meant, and formats its texts.
 * make_panel() stacks the shop, rank and earnings; kept_time_text() and rank_text() stand apart
 * because the settings' backup list uses them in its own rows. Nothing is kept between calls:
 * language, colours and texts come from the services passed in.
 */
#include "ui/screens/modals/SavePreview.h"

#include "core/GameConfig.h"
#include "core/SaveBackups.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLocale>

namespace {

struct PreviewStyle {
    int radius = 14;
    int pad_h = 12;
    int pad_v = 10;
    int border = 2;
    int gap = 3;
    double fill_opacity = 0.16;
    int shop_font = 17;
    int line_font = 13;
    int kept_font = 11;
};
const PreviewStyle STYLE;

// Wraps and centres, so a long shop name makes the card taller instead of wider.
UiLabel* line(const QString& text, int font_size, const QColor& col, bool bold_look = false)
{
    UiLabel* label = UIHelpers::make_label(text, font_size, col, bold_look);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QString SavePreview::kept_time_text(const UiServices& ui, qint64 kept_unix)
{
    // The locale follows the game's language and not the device's, so the month's name matches the
    // text around it.
    const QLocale locale(ui.english() ? QLocale::English : QLocale::Turkish);
    // fromSecsSinceEpoch() yields local time. The day has no leading zero and the clock runs to 24
    // hours, as in "5 Mar 2026 09:07".
    return locale.toString(QDateTime::fromSecsSinceEpoch(kept_unix), QStringLiteral("d MMM yyyy HH:mm"));
}

QString SavePreview::rank_text(const UiServices& ui, const SaveSummary& summary)
{
    // The title depends on the game's configuration; without one the line still appears, with an
    // empty title.
    const QString title = ui.config ? ui.name(summary.title(*ui.config)) : QString();
    return ui.text("modal_save_preview_rank", {{"title", title}, {"day", summary.day}});
}

RoundedPanel* SavePreview::make_panel(const UiServices& ui, const SaveSummary& summary,
                                      std::optional<qint64> kept_unix)
{
    const QColor green = ui.color(Palette::AccentGreen);
    RoundedPanel* panel = UIHelpers::make_solid_panel(with_alpha(green, STYLE.fill_opacity), STYLE.radius,
                                                      STYLE.pad_h, STYLE.pad_v, green, STYLE.border);
    panel->setObjectName(QStringLiteral("save_preview"));
    QVBoxLayout* column = panel->make_column(STYLE.gap);

    // ---- Shop, title and day ----
    column->addWidget(line(summary.shop_name, STYLE.shop_font, ui.color(Palette::Text), true));
    column->addWidget(line(rank_text(ui, summary), STYLE.line_font, green, true));

    // ---- Earnings and the backup's time ----
    column->addWidget(line(ui.text("modal_save_preview_earnings", {{"money", ui.money(summary.lifetime_earnings)}}),
                           STYLE.line_font, ui.color(Palette::Text)));
    // Tests for presence and not for zero: only a save without a known time goes without this
    // line.
    if (kept_unix)
        column->addWidget(line(ui.text("modal_save_preview_kept", {{"date", kept_time_text(ui, *kept_unix)}}),
                               STYLE.kept_font, ui.color(Palette::TextMuted)));
    return panel;
}
