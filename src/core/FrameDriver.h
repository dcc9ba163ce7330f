#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QSocketNotifier;

// The one source of game time: it measures the real seconds between displayed frames and hands
// them out through `frame`. Everything that moves (the simulation, the online sync, the updater's
// progress, the shell's toasts and the visible animations) listens to it; nothing else keeps time.
//
// Frames are measured on a steady clock, which setting the system date does not move and which
// counts the time the machine slept, and every frame lies between 0 and MAX_FRAME_SECONDS: a clock
// that steps back never runs time backwards, and a long gap never arrives as one huge frame. A gap
// of more than AWAY_SECONDS is time away instead, handed out once through `away`.
class FrameDriver : public QObject {
    Q_OBJECT

public:
    // Nanoseconds on a clock that only moves forwards in normal use.
    using SteadyClock = std::function<qint64()>;

    // A longer gap between frames (a main thread blocked, a virtual machine paused for a moment) is
    // no play time. Handed out whole, it would credit minutes of income at once and queue up game
    // days that then advance four per second.
    static constexpr double MAX_FRAME_SECONDS = 1.0;
    // A gap longer than this (a night in a suspended laptop, a stopped process) is time the game was
    // not played, as if it had been closed: its frame carries no time, and `away` hands the gap to
    // the offline earnings. A shorter one is a stall and brings one frame of MAX_FRAME_SECONDS.
    static constexpr double AWAY_SECONDS = 60.0;

    // Without `clock`, the system's monotonic clock, on Linux the one that goes on while suspended.
    explicit FrameDriver(QObject* parent = nullptr, SteadyClock clock = {});
    ~FrameDriver() override;

    // Frames fall on a 60 Hz beat counted from the start, as on a display: the 21st frame comes at
    // 0.35 s, not one timer interval after it. A late frame skips the beats it missed.
    static constexpr qint64 FRAME_PERIOD_NS = 16'666'667;

    void start();
    void stop();
    bool is_running() const { return running_; }

    // Hands out one frame: the time since the previous frame (or since start), kept within 0 and
    // MAX_FRAME_SECONDS, or a gap of more than AWAY_SECONDS through `away` and a frame of 0. The
    // timer calls it on every beat.
    void tick();

    // Hands out the time since the last frame at once, so that a gap the driver has not seen yet
    // (the process stopped and asked to quit as it went on) is credited before the game saves.
    // Nothing while stopped or from inside a frame.
    void catch_up();

    // Frames handed out by tick() so far; during a frame, the number of that frame.
    quint64 frame_count() const { return frame_count_; }
    // Whether a frame is being handed out now, that is, whether the caller runs inside a listener.
    bool in_frame() const { return in_frame_; }

    // The beat to wait for after `previous_beat`, seen at `now`: the next one, or the first one after
    // `now` when late; within one period of `now` even when the clock stepped back.
    static qint64 next_beat(qint64 previous_beat, qint64 now);

signals:
    // A time away comes just before the frame that found it.
    void away(qint64 seconds);
    void frame(double delta_seconds);

private:
    void on_timer();
    void wait_for_next_beat(qint64 now);

    // Where the system has one, a kernel timer wakes the loop on the beat to the microsecond;
    // Qt's timers count whole milliseconds, which would put each frame up to a millisecond late.
    int beat_fd_ = -1;
    std::unique_ptr<QSocketNotifier> beat_notifier_;
    QTimer timer_;
    SteadyClock clock_;
    qint64 last_ns_ = 0;
    bool measured_ = false; // last_ns_ holds a start or a frame
    qint64 next_beat_ns_ = 0;
    bool running_ = false;
    quint64 frame_count_ = 0;
    bool in_frame_ = false;
};
