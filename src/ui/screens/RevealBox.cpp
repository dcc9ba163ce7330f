#include "ui/screens/RevealBox.h"

#include "core/FrameDriver.h"
#include "core/Preferences.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

RevealBox::RevealBox(const UiServices& ui, QWidget* content, int layout_gap, QWidget* parent)
    : QWidget(parent), content_(content), gap_(std::max(0, layout_gap)), ui_(ui)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    content_->setParent(this);
    content_->installEventFilter(this);
    // Closed until asked to open.
    hide();
}

double RevealBox::eased(double t)
{
    // Frames of 1/60 s add up to a hair less than the 15th beat; that beat ends the move.
    if (!(t < SECONDS - FRAME_SLACK))
        return 1.0;
    const double u = std::max(0.0, t) / SECONDS;
    return 1.0 - std::pow(1.0 - u, 3);
}

int RevealBox::shown_height(double reveal, int full, int gap)
{
    // The layout adds the gap as soon as the box shows: the box's own share starts after it.
    return std::max(0, int(std::lround(std::clamp(reveal, 0.0, 1.0) * (full + gap))) - gap);
}

void RevealBox::set_open(bool open, bool at_once)
{
    // Keeps going the same way; asked at once, it ends the move now.
    if (open == open_ && !(at_once && is_moving()))
        return;
    open_ = open;
    // Closing, it takes no presses: the answer was given.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    const bool on_show = parentWidget() && parentWidget()->isVisible();
    if (at_once || !on_show || !ui_.frames || (ui_.prefs && ui_.prefs->reduce_motion())) {
        stop();
        reveal_ = open ? 1.0 : 0.0;
    } else {
        // A move that turns back starts from where the element is now.
        from_ = reveal_;
        elapsed_ = 0;
        if (!frame_connection_)
            frame_connection_ = connect(ui_.frames, &FrameDriver::frame, this, &RevealBox::advance);
    }
    apply();
}

void RevealBox::advance(double delta)
{
    elapsed_ += std::max(0.0, delta);
    const double target = open_ ? 1.0 : 0.0;
    reveal_ = from_ + (target - from_) * eased(elapsed_);
    if (reveal_ == target) {
        reveal_ = target;
        stop();
    }
    apply();
}

void RevealBox::stop()
{
    disconnect(frame_connection_);
    frame_connection_ = {};
}

int RevealBox::full_height(int width) const
{
    if (content_->hasHeightForWidth())
        return content_->heightForWidth(width);
    return std::max(content_->sizeHint().height(), content_->minimumHeight());
}

void RevealBox::apply()
{
    // Opening shows the box at once, so the element is on show from the first frame.
    setVisible(open_ || shown_height(reveal_, full_height(width()), gap_) > 0);
    updateGeometry();
    place_content();
}

QSize RevealBox::sizeHint() const
{
    const QSize full = content_->sizeHint();
    return {full.width(), shown_height(reveal_, full.height(), gap_)};
}

QSize RevealBox::minimumSizeHint() const
{
    return {content_->minimumSizeHint().width(), shown_height(reveal_, full_height(width()), gap_)};
}

int RevealBox::heightForWidth(int width) const { return shown_height(reveal_, full_height(width), gap_); }

bool RevealBox::eventFilter(QObject* watched, QEvent* event)
{
    // The element's content changed its height (a new event's texts).
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place_content();
    }
    return false;
}

void RevealBox::resizeEvent(QResizeEvent*) { place_content(); }

void RevealBox::place_content()
{
    // The element keeps its full height; its bottom edge shows first.
    const int full = full_height(width());
    content_->setGeometry(0, height() - full, width(), full);
}
