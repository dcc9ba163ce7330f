#pragma once

#include "core/ThemeManager.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class I18n;
class QHBoxLayout;
class QVBoxLayout;
class RoundedPanel;
class ThemeManager;
class UiAvatar;
class UiButton;
class UiIcon;
class UiLabel;
class UiProgressBar;
class QWidget;
struct AlbumItemDef;
struct BranchDef;
struct CommodityDef;
struct CosmeticDef;
struct StaffDef;
struct TitleDef;
struct UpgradeDef;
struct UiServices;

// The one place that knows how the game's standard elements look, and guarded access to the
// presentation services. Every factory returns a new element without a parent: the caller places it
// and keeps it. Interface thread only.
class UIHelpers {
public:
    UIHelpers() = delete;

    // Services, looked up at each call; each may be absent.
    static ThemeManager* tm();
    static I18n* i18n();
    static void sfx(const QString& name_id);
    // A token missing from the palette is white; `fallback` applies only without a theme.
    static QColor color(const QString& token, const QColor& fallback = Qt::white);
    static QString tr_text(const QString& key, const QVariantMap& args = {});
    static QString fmt_money(double val);
    static QString fmt_rate(double val);
    static QString fmt_int(qint64 val);

    // A catalogue row's name in the current language: English name (in English only), Turkish
    // name, "name", "id", or the empty text, the first that applies.
    static QString loc_name(const TitleDef& row);
    static QString loc_name(const BranchDef& row);
    static QString loc_name(const UpgradeDef& row);
    static QString loc_name(const StaffDef& row);
    static QString loc_name(const CosmeticDef& row);
    static QString loc_name(const AlbumItemDef& row);
    static QString loc_name(const CommodityDef& row);
    // Records: a "name" key counts even when empty; values that are not text are shown as text.
    static QString loc_name(const QJsonObject& record);
    static QString loc_name(const QVariantMap& record);

    // The image of an asset, read once per process; a null image when it is missing or broken (a
    // miss is not remembered, so a file added later by a patch pack is found).
    static QImage load_tex_safe(const QString& path);

    // Detaches every child widget at once and deletes it at the end of the frame; the container's
    // layout stays but loses its items (spacers and nested layouts too), so the screen can rebuild
    // into it right away.
    static void clear_children(QWidget* container);

    static QString format_duration(qint64 seconds);

    // A catalogue colour such as "#1E8E5A"; `fallback` when it is empty or not a colour.
    static QColor hex_or(const QString& hex, const QColor& fallback);

    // Element factories.
    static RoundedPanel* make_card(const UiServices& ui, int radius = 16, Palette bg = Palette::Surface, int border_width = 1,
                                   int pad_h = 14, int pad_v = 12);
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

    static RoundedPanel* make_card(int radius = 16, const QString& bg_token = QStringLiteral("surface"),
                                   int border_width = 1, int pad_h = 14, int pad_v = 12);
    static RoundedPanel* make_solid_panel(const QColor& bg, int radius = 14, int pad_h = 12, int pad_v = 8,
                                          const QColor& border_col = Qt::transparent, int border_w = 0);
    // Its label is the pill's only child (findChild<UiLabel*>()). Ignores pointer input and keeps
    // the size of its text (fixed size policy).
    static RoundedPanel* make_pill(const QString& text, const QColor& bg, const QColor& fg = Qt::white,
                                   int font_size = 11, int pad_h = 9, int pad_v = 3);
    static UiLabel* make_label(const QString& text, int font_size = 13, const QColor& col = Qt::white,
                               bool bold_look = false);
    // The disabled look follows the theme of the moment it is made.
    static UiButton* make_button(const QString& text, const QColor& bg, const QColor& fg = Qt::white,
                                 int font_size = 13, int radius = 12, int pad_h = 12, int pad_v = 8);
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
