/*
 * Builds the styled widgets and layouts that screens are put together from. Callers give colours
 * and sizes, the helpers add the shared style values, pack them into look structures and return a
 * new widget or layout. No parent is passed, so the caller has to place the result in a layout or
 * under a widget that will own it. Helpers that take UiServices read the theme and then hand over
 * to plainer ones that work on given colours. The image cache is the only state kept between
 * calls.
 */
#include "ui/kit/UIHelpers.h"

#include "core/ThemeManager.h"
#include "ui/kit/AssetImages.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiIcon.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"
#include "ui/kit/UiServices.h"

#include <QBoxLayout>
#include <QHash>
#include <QLayout>

#include <cmath>

namespace {

// Replaces the alpha instead of scaling it: a half transparent colour given 0.08 comes out at
// 0.08, not 0.04.
QColor translucent(const QColor& c, double opacity)
{
    QColor result = c;
    result.setAlphaF(float(opacity));
    return result;
}

struct KitStyle {
    QColor card_border_fallback{0xD4, 0xDF, 0xCC};
    QColor card_shadow = translucent(Qt::black, 0.06);
    int card_shadow_size = 4;
    int card_shadow_offset = 2;

    QColor button_shadow = translucent(Qt::black, 0.12);
    int button_shadow_size = 2;
    int button_shadow_offset = 1;
    double hover_lighten = 0.08;
    double pressed_darken = 0.12;
    QColor disabled_fill_dark{0x2A, 0x36, 0x2E};
    QColor disabled_border_dark{0x3A, 0x4D, 0x41};
    QColor disabled_fill_light{0xDD, 0xE4, 0xD8};
    QColor disabled_border_light{0xC2, 0xCE, 0xBA};
    QColor disabled_text_fallback{0x5A, 0x6D, 0x62};

    double outline_fill = 0.08;
    double outline_hover_fill = 0.16;
    double outline_pressed_fill = 0.24;

    int icon_box_margin = 4;
    double icon_box_icon = 0.56; // of the box's side

    int title_font = 19;
    int heading_font = 14;
    int heading_top_gap = 4; // a heading sits a little closer to the cards it introduces
};
const KitStyle STYLE;

QHash<QString, QImage>& texture_cache()
{
    // Created on first use and kept until the program ends. It has no lock, so it belongs to the
    // UI thread.
    static QHash<QString, QImage> cache;
    return cache;
}

} // namespace

QImage UIHelpers::load_tex_safe(const QString& path)
{
    QHash<QString, QImage>& cache = texture_cache();
    if (const auto it = cache.constFind(path); it != cache.constEnd())
        return *it;
    const QImage image = AssetImages::load(path);
    // Failures are not remembered: a path that could not be loaded is tried again on the next
    // call, and the caller gets a null image. Copies of a cached QImage share their pixels, so
    // returning one by value is cheap.
    if (!image.isNull())
        cache.insert(path, image);
    return image;
}

void UIHelpers::clear_children(QWidget* container)
{
    if (!container)
        return;
    // Leaving the parent also takes each widget out of the layout, at once.
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // findChildren returned a list of its own, so taking children away during the loop does
        // not disturb it. Widgets in nested layouts are direct children of the container too and
        // go the same way.
        child->setParent(nullptr);
        // Deletion waits for the event loop, so a button may clear the container it sits in from
        // its own click handler.
        child->deleteLater();
    }
    // What is left are spacers and nested layouts; old stretch would skew the rebuilt layout.
    if (QLayout* layout = container->layout()) {
        // takeAt hands the item over to the caller, so it must be deleted here. The container's
        // own layout stays and can be filled again.
        while (QLayoutItem* item = layout->takeAt(0))
            delete item;
    }
}

RoundedPanel* UIHelpers::make_card(const UiServices& ui, int radius, Palette bg, int border_width, int pad_h, int pad_v)
{
    // Resolves the two palette colours now; the card keeps these values and does not look at the
    // theme again through this call.
    return card(ui.color(bg), ui.color(Palette::Border, STYLE.card_border_fallback), radius, border_width, pad_h,
                pad_v);
}

RoundedPanel* UIHelpers::card(const QColor& fill, const QColor& border, int radius, int border_width, int pad_h,
                              int pad_v)
{
    PanelLook look;
    look.fill = fill;
    look.radius = radius;
    look.border_w = border_width;
    look.border_col = border;
    look.pad_h = pad_h;
    look.pad_v = pad_v;
    // Every card gets this shadow, which is the main difference from make_solid_panel.
    look.shadow_col = STYLE.card_shadow;
    look.shadow_size = STYLE.card_shadow_size;
    look.shadow_offset = STYLE.card_shadow_offset;
    return new RoundedPanel(look);
}

RoundedPanel* UIHelpers::make_solid_panel(const QColor& bg, int radius, int pad_h, int pad_v,
                                          const QColor& border_col, int border_w)
{
    PanelLook look;
    look.fill = bg;
    look.radius = radius;
    look.pad_h = pad_h;
    look.pad_v = pad_v;
    // With a width of 0 or less, `border_col` is ignored and the border fields keep the defaults
    // of PanelLook.
    if (border_w > 0) {
        look.border_w = border_w;
        look.border_col = border_col;
    }
    return new RoundedPanel(look);
}

RoundedPanel* UIHelpers::make_pill(const QString& text, const QColor& bg, const QColor& fg, int font_size, int pad_h,
                                   int pad_v)
{
    RoundedPanel* pill = make_solid_panel(bg, PanelLook::FULLY_ROUNDED, pad_h, pad_v);
    // Covers the label inside as well, so a tap on the pill reaches the row behind it.
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A pill keeps the size of its text; a row taller than the pill centres it instead of
    // stretching the round ends into a blob.
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    UiLabel* label = make_label(text, font_size, fg);
    label->setAlignment(Qt::AlignCenter);
    pill->make_row()->addWidget(label);
    return pill;
}

UiLabel* UIHelpers::make_label(const QString& text, int font_size, const QColor& col, bool bold_look)
{
    return new UiLabel(text, font_size, col, bold_look);
}

UiButton* UIHelpers::make_button(const UiServices& ui, const QString& text, const QColor& bg, const QColor& fg,
                                 int font_size, int radius, int pad_h, int pad_v)
{
    // The theme decides only the disabled look; the other states come from `bg` and `fg`.
    return button(ui.dark(), ui.color(Palette::TextMuted, STYLE.disabled_text_fallback), text, bg, fg, font_size,
                  radius, pad_h, pad_v);
}

UiButton* UIHelpers::button(bool dark, const QColor& disabled_fg, const QString& text, const QColor& bg,
                            const QColor& fg, int font_size, int radius, int pad_h, int pad_v)
{
    // Only the shape is shared. Every state starts from it, so padding and radius stay the same
    // and the button does not change size between states.
    PanelLook base;
    base.radius = radius;
    base.pad_h = pad_h;
    base.pad_v = pad_v;

    UiButton::Looks looks;
    looks.normal = base;
    looks.normal.fill = bg;
    looks.normal.shadow_col = STYLE.button_shadow;
    looks.normal.shadow_size = STYLE.button_shadow_size;
    looks.normal.shadow_offset = STYLE.button_shadow_offset;

    // Copied once `normal` is complete, so hover keeps the shadow and differs only in its fill.
    looks.hover = looks.normal;
    looks.hover.fill = lightened(bg, STYLE.hover_lighten);

    // Starts from the plain shape, without a shadow, so the button looks pushed flat against the
    // page.
    looks.pressed = base;
    looks.pressed.fill = darkened(bg, STYLE.pressed_darken);

    // No shadow here either; a thin border sets the muted fill apart. `bg` plays no part, so all
    // disabled buttons look alike.
    looks.disabled = base;
    looks.disabled.fill = dark ? STYLE.disabled_fill_dark : STYLE.disabled_fill_light;
    looks.disabled.border_w = 1;
    looks.disabled.border_col = dark ? STYLE.disabled_border_dark : STYLE.disabled_border_light;

    looks.fg = fg;
    looks.disabled_fg = disabled_fg;
    return new UiButton(text, looks, font_size);
}

UiButton* UIHelpers::make_outline_button(const QString& text, const QColor& stroke, const QColor& fg, int font_size,
                                         int radius, int pad_h, int pad_v)
{
    PanelLook base;
    base.radius = radius;
    base.pad_h = pad_h;
    base.pad_v = pad_v;
    // The border is part of the shared shape, so all states show the same stroke.
    base.border_w = 1;
    base.border_col = stroke;

    UiButton::Looks looks;
    looks.normal = base;
    // The fills are the stroke colour at 0.08, then 0.16 on hover and 0.24 when pressed; an alpha
    // already in `stroke` is replaced for the fill but kept for the border.
    looks.normal.fill = translucent(stroke, STYLE.outline_fill);
    looks.hover = base;
    looks.hover.fill = translucent(stroke, STYLE.outline_hover_fill);
    looks.pressed = base;
    looks.pressed.fill = translucent(stroke, STYLE.outline_pressed_fill);
    // The game never disables an outline button, so it has no disabled look of its own.
    looks.disabled = looks.normal;
    looks.fg = fg;
    looks.disabled_fg = fg;
    return new UiButton(text, looks, font_size);
}

UiProgressBar* UIHelpers::make_progress_bar(double ratio, const QColor& fill_col, const QColor& track_col,
                                            double height, int radius)
{
    auto* bar = new UiProgressBar(fill_col, track_col, height, radius);
    // The bar takes percent: a ratio of 0.35 becomes 35. The ratio is not limited here.
    bar->set_value(ratio * 100.0);
    return bar;
}

UiAvatar* UIHelpers::make_avatar(const QString& path, int sz, const QColor& bg_col, const QString& fallback_letter,
                                 const QColor& border_col, int border_w)
{
    auto* avatar = new UiAvatar(sz, bg_col, border_col, border_w);
    // Goes through the cache, so avatars with the same path decode the picture once.
    const QImage image = load_tex_safe(path);
    // The letter is set only when there is no picture.
    if (image.isNull())
        avatar->set_fallback_text(fallback_letter);
    else
        avatar->set_image(image);
    return avatar;
}

RoundedPanel* UIHelpers::make_icon_box(const QString& icon_name, int box_sz, const QColor& bg_col,
                                       const QColor& icon_col, const QColor& sec_col, int radius)
{
    PanelLook look;
    look.fill = bg_col;
    look.radius = radius;
    look.pad_h = STYLE.icon_box_margin;
    look.pad_v = STYLE.icon_box_margin;
    auto* box = new RoundedPanel(look);
    box->setFixedSize(box_sz, box_sz);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Rounded to whole pixels: a 40 px box gets a 22 px icon (22.4), a 48 px box one of 27 px
    // (26.88).
    const int icon_sz = int(std::lround(box_sz * STYLE.icon_box_icon));
    UiIcon* icon = UiIcon::make(icon_name, icon_sz, icon_col, sec_col);
    // Fixed, so the row cannot stretch or squeeze the icon away from the size it was made for.
    icon->setFixedSize(icon_sz, icon_sz);
    box->make_row()->addWidget(icon, 0, Qt::AlignCenter);
    return box;
}

QColor UIHelpers::hex_or(const QString& hex, const QColor& fallback)
{
    // Also accepts colour names such as "red", not only hex codes. The check comes first so that
    // text that names no colour gives the fallback instead of an invalid QColor.
    return QColor::isValidColorName(hex) ? QColor::fromString(hex) : fallback;
}

UiLabel* UIHelpers::title(const UiServices& ui, const QString& text)
{
    UiLabel* label = make_label(text, STYLE.title_font, ui.color(Palette::Text), true);
    // Lets a long title break into more lines instead of forcing the screen wider.
    label->setWordWrap(true);
    return label;
}

UiLabel* UIHelpers::heading(const UiServices& ui, const QString& text)
{
    UiLabel* label = make_label(text, STYLE.heading_font, ui.color(Palette::Text), true);
    label->setWordWrap(true);
    // The gap is inside the label, at the top only, so the spacing of the surrounding layout does
    // not change.
    label->setContentsMargins(0, STYLE.heading_top_gap, 0, 0);
    return label;
}

QHBoxLayout* UIHelpers::bare_row(int spacing)
{
    auto* row = new QHBoxLayout;
    // A new layout would otherwise take its margins from the widget style, and nested rows would
    // be indented.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QVBoxLayout* UIHelpers::bare_column(int spacing)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

UiIcon* UIHelpers::fixed_icon(const QString& name, int sz, const QColor& col)
{
    UiIcon* icon = UiIcon::make(name, sz, col);
    // Fixes the widget at the size passed to make, so a layout cannot give it more or less room.
    icon->setFixedSize(sz, sz);
    return icon;
}
