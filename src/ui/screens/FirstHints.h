#pragma once

#include "ui/kit/UiServices.h"

#include <QMetaObject>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class UiLabel;

// The first hints after the welcome: one small bubble at a time, its arrow on a place of the game
// (the crates in the shop scene, then the upgrades and the staff items of the bar) with a short
// sentence. A tap on the bubble or its cross dismisses it and the next one follows; a dismissed
// hint is stored in the preferences and never comes back. The bubble hides while its place is not
// on screen (another tab, a dialog on top) and follows it while the column scrolls. A game from
// before the hints (its welcome done, nothing stored) never gets them. Without the preferences
// there are no hints.
class FirstHints : public QWidget {
    Q_OBJECT

public:
    struct Hint {
        const char* id;
        const char* text_key;
    };
    // In the order they are shown.
    static const std::array<Hint, 3>& HINTS();

    // Where a hint points, in the parent's coordinates; an empty rectangle while it is not on screen.
    using Locator = std::function<QRect(const QString& hint_id)>;

    FirstHints(const UiServices& ui, Locator locate, QWidget* parent);

    // Stored with the hints once the welcome is done, so that a later run knows the hints have
    // begun even before the first one is dismissed.
    static constexpr const char* WELCOME_ID = "welcome";

    // The welcome is done: the hints begin.
    void begin_after_welcome();
    // Shows the first hint not seen yet; nothing when all were.
    void start();
    // The hint on show is seen: it goes, and the next one comes.
    void dismiss();
    // Puts the bubble at its place again, or hides it while the place is not on screen.
    void place();

    // The hint on show or waiting for its place; empty when none is.
    const QString& current() const { return current_; }
    int arrow_x() const { return arrow_x_; }
    bool points_down() const { return points_down_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void show_next();
    void restyle();
    int bubble_height(int width) const;

    const UiServices ui_;
    Locator locate_;
    UiLabel* label_ = nullptr;
    QString current_;
    int arrow_x_ = 0;
    bool points_down_ = false;
    // Listening to the frames only while a hint waits or shows.
    QMetaObject::Connection frames_;
};
