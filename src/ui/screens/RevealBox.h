#pragma once

#include "ui/kit/UiServices.h"

#include <QMetaObject>
#include <QWidget>

// Holds one element and lets the layout around it see only part of its height: opening, the
// element slides down into view over SECONDS while what lies below it moves along; closing, it
// slides back up. Both ease out on the frame driver, which it listens to only while it moves;
// under reduced motion, without frames or on a screen not on show it opens and closes at once.
// The gap the surrounding layout puts before it is part of the motion, so nothing jumps when the
// box shows or goes.
class RevealBox : public QWidget {
    Q_OBJECT

public:
    static constexpr double SECONDS = 0.25;
    static constexpr double FRAME_SLACK = 1e-6;

    // Takes `content` as its child.
    RevealBox(const UiServices& ui, QWidget* content, int layout_gap, QWidget* parent = nullptr);

    // Opens or closes, moving unless `at_once`.
    void set_open(bool open, bool at_once = false);
    bool is_open() const { return open_; }
    bool is_moving() const { return bool(frame_connection_); }
    // How much of the element shows: 0 closed, 1 open.
    double reveal() const { return reveal_; }
    QWidget* content() const { return content_; }

    // The share of the way done `t` seconds into a move: easing out, exactly 1 from SECONDS on.
    static double eased(double t);
    // The box's own height for a reveal of an element `full` high after a layout gap of `gap`;
    // below the gap's share the box takes no room (and is hidden).
    static int shown_height(double reveal, int full, int gap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int full_height(int width) const;
    void apply();
    void place_content();
    void advance(double delta);
    void stop();

    QWidget* content_;
    int gap_;
    bool open_ = false;
    double reveal_ = 0;
    double from_ = 0;
    double elapsed_ = 0;
    QMetaObject::Connection frame_connection_;
    const UiServices ui_;
};
