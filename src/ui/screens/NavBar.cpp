/*
 * Builds one clickable item per row of TAB_DEFS and finds them again by position or, for those
 * with a badge, by tab id. A press only emits item_pressed; the highlight stays where it is until
 * set_active is called. A theme change takes both rebuild_look, which recolours the panel alone,
 * and set_active, which recolours the items.
 */
#include "ui/screens/NavBar.h"

#include "core/GameRecords.h"
#include "ui/kit/ColorMath.h"
#include "ui/screens/NavItem.h"
#include "ui/screens/TabDefs.h"

#include <QBoxLayout>

namespace {

struct NavBarStyle {
    int radius = 22;
    int border_w = 1;
    int pad_h = 6;
    int pad_v = 4;
    QColor shadow = with_alpha(Qt::black, 0.16);
    int shadow_size = 10;
    int shadow_offset = 4;
    int item_gap = 2;
    QColor surface_fallback = Qt::white;
    QColor border_fallback{0xD4, 0xDF, 0xCC};
};
const NavBarStyle STYLE;

PanelLook bar_look(const UiServices& ui)
{
    PanelLook look;
    look.fill = ui.color(Palette::Surface, STYLE.surface_fallback);
    look.radius = STYLE.radius;
    look.border_w = STYLE.border_w;
    look.border_col = ui.color(Palette::Border, STYLE.border_fallback);
    look.pad_h = STYLE.pad_h;
    look.pad_v = STYLE.pad_v;
    look.shadow_col = STYLE.shadow;
    look.shadow_size = STYLE.shadow_size;
    look.shadow_offset = STYLE.shadow_offset;
    return look;
}

// These ids must match the keys in set_badges, which uses each looked-up item without a null
// check.
bool has_badge(const QString& tab_id)
{
    return tab_id == QLatin1String("upgrades") || tab_id == QLatin1String("quests")
        || tab_id == QLatin1String("staff") || tab_id == QLatin1String("hal");
}

} // namespace

NavBar::NavBar(const UiServices& ui, QWidget* parent) : RoundedPanel(bar_look(ui), parent), ui_(ui)
{
    QHBoxLayout* row = make_row(STYLE.item_gap);
    for (const TabDef& def : TAB_DEFS) {
        const QString id = QString::fromLatin1(def.id);
        auto* item = new NavItem(ui, QString::fromLatin1(def.icon), has_badge(id));
        row->addWidget(item, 1);
        items_.append(item);
        if (has_badge(id))
            badge_items_.insert(id, item);
        // Copied out so that each handler keeps its own tab's number.
        const int index = def.index;
        connect(item, &NavItem::clicked, this, [this, index] { emit item_pressed(index); });
    }
    retranslate();
    set_active(0);
}

void NavBar::rebuild_look() { set_look(bar_look(ui_)); }

void NavBar::retranslate()
{
    // The index serves as a position in items_, so the rows must be numbered from 0 in their own
    // order.
    for (const TabDef& def : TAB_DEFS)
        items_[def.index]->set_label_text(ui_.text(def.key));
}

void NavBar::set_active(int index)
{
    // Every item is restyled, changed or not. An index outside the range, such as -1, leaves none
    // selected.
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->set_selected(i == index);
}

void NavBar::set_badges(const NotificationCounts& counts)
{
    badge_items_.value(QStringLiteral("upgrades"))->set_badge_count(counts.upgrades);
    badge_items_.value(QStringLiteral("quests"))->set_badge_count(counts.quests);
    badge_items_.value(QStringLiteral("staff"))->set_badge_count(counts.staff);
    badge_items_.value(QStringLiteral("hal"))->set_badge_count(counts.hal);
}
