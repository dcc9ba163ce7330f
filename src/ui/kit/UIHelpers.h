#pragma once

#include "core/ThemeManager.h"

#include <QColor>
#include <QImage>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class RoundedPanel;
class UiAvatar;
class UiButton;
class UiIcon;
class UiLabel;
class UiProgressBar;
class QWidget;
struct UiServices;

// The one place that knows how the game's standard elements look. Every factory returns a new
// element without a parent: the caller places it and keeps it. Interface thread only.
class UIHelpers {
public:
    UIHelpers() = delete;

    // The image of an asset, read once per process; a null image when it is missing or broken (a
    // miss is not remembered, so a file added later by a patch pack is found).
    static QImage load_tex_safe(const QString& path);

    // Detaches every child widget at once and deletes it at the end of the frame; the container's
    // layout stays but loses its items (spacers and nested layouts too), so the screen can rebuild
    // into it right away.
    static void clear_children(QWidget* container);

    // A catalogue colour such as "#1E8E5A"; `fallback` when it is empty or not a colour.
    static QColor hex_or(const QString& hex, const QColor& fallback);

    // Element factories.
    static RoundedPanel* make_card(const UiServices& ui, int radius = 16, Palette bg = Palette::Surface,
                                   int border_width = 1, int pad_h = 14, int pad_v = 12);
    // The disabled look follows the theme of the moment it is made.
    static UiButton* make_button(const UiServices& ui, const QString& text, const QColor& bg,
                                 const QColor& fg = Qt::white, int font_size = 13, int radius = 12, int pad_h = 12,
                                 int pad_v = 8);
    // The screen's title at the top of a tab, and a heading over a group of cards.
    static UiLabel* title(const UiServices& ui, const QString& text);
    static UiLabel* heading(const UiServices& ui, const QString& text);
    static QHBoxLayout* bare_row(int spacing);
    static QVBoxLayout* bare_column(int spacing);
    // An icon that keeps its size in any layout.
    static UiIcon* fixed_icon(const QString& name, int sz, const QColor& col);

    static RoundedPanel* make_solid_panel(const QColor& bg, int radius = 14, int pad_h = 12, int pad_v = 8,
                                          const QColor& border_col = Qt::transparent, int border_w = 0);
    // Its label is the pill's only child (findChild<UiLabel*>()). Ignores pointer input and keeps
    // the size of its text (fixed size policy).
    static RoundedPanel* make_pill(const QString& text, const QColor& bg, const QColor& fg = Qt::white,
                                   int font_size = 11, int pad_h = 9, int pad_v = 3);
    static UiLabel* make_label(const QString& text, int font_size = 13, const QColor& col = Qt::white,
                               bool bold_look = false);
    static UiButton* make_outline_button(const QString& text, const QColor& stroke, const QColor& fg,
                                         int font_size = 12, int radius = 10, int pad_h = 10, int pad_v = 6);
    static UiProgressBar* make_progress_bar(double ratio, const QColor& fill_col, const QColor& track_col,
                                            double height = 10.0, int radius = 999);
    static UiAvatar* make_avatar(const QString& path, int sz, const QColor& bg_col, const QString& fallback_letter,
                                 const QColor& border_col = Qt::white, int border_w = 2);
    // Its icon is the box's only child (findChild<UiIcon*>()). Ignores pointer input.
    static RoundedPanel* make_icon_box(const QString& icon_name, int box_sz, const QColor& bg_col,
                                       const QColor& icon_col = Qt::white,
                                       const QColor& sec_col = QColor(0xF2, 0xC9, 0x4C), int radius = 12);

private:
    static RoundedPanel* card(const QColor& fill, const QColor& border, int radius, int border_width, int pad_h,
                              int pad_v);
    static UiButton* button(bool dark, const QColor& disabled_fg, const QString& text, const QColor& bg,
                            const QColor& fg, int font_size, int radius, int pad_h, int pad_v);
};
