#pragma once

#include "ui/kit/UiServices.h"

#include "ui/kit/RoundedPanel.h"

#include <QMap>
#include <QVector>

class NavItem;
struct NotificationCounts;

// The floating navigation bar: one item per tab in tab order, the active one highlighted, with
// count badges on the upgrades, quests, staff and hall items.
class NavBar : public RoundedPanel {
    Q_OBJECT

public:
    explicit NavBar(const UiServices& ui, QWidget* parent = nullptr);

    // Panel look from the current palette ("surface", "border").
    void rebuild_look();
    // Labels read again from their text keys.
    void retranslate();
    // Selected and idle looks, with the current palette.
    void set_active(int index);
    void set_badges(const NotificationCounts& counts);

    NavItem* item(int index) const { return items_.value(index); }
    // Keyed by tab id; only the four items that carry a badge.
    NavItem* badge_item(const QString& tab_id) const { return badge_items_.value(tab_id); }

signals:
    void item_pressed(int index);

private:
    QVector<NavItem*> items_;
    QMap<QString, NavItem*> badge_items_;
    const UiServices ui_;
};
