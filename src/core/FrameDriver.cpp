#include "core/FrameDriver.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <algorithm>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {
constexpr qint64 kMaxFrameNs = qint64(FrameDriver::MAX_FRAME_SECONDS * 1e9);
constexpr qint64 kAwayNs = qint64(FrameDriver::AWAY_SECONDS * 1e9);
constexpr qint64 kNsPerS = 1'000'000'000;
constexpr qint64 kNsPerMs = 1'000'000;

FrameDriver::SteadyClock monotonic_clock()
{
#ifdef Q_OS_LINUX
    // The plain monotonic clock stands still while the machine sleeps, so a night in a closed
    // laptop would look like one short frame and earn nothing.
    // Counted from the driver's creation, as the portable clock below is.
    timespec origin{};
    if (clock_gettime(CLOCK_BOOTTIME, &origin) == 0) {
        const qint64 origin_ns = qint64(origin.tv_sec) * kNsPerS + origin.tv_nsec;
        return [origin_ns] {
            timespec now{};
            clock_gettime(CLOCK_BOOTTIME, &now);
            return qint64(now.tv_sec) * kNsPerS + now.tv_nsec - origin_ns;
        };
    }
#endif
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->nsecsElapsed(); };
}
} // namespace

FrameDriver::FrameDriver(QObject* parent, SteadyClock clock)
    : QObject(parent), clock_(clock ? std::move(clock) : monotonic_clock())
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FrameDriver::on_timer);
#ifdef Q_OS_LINUX
    beat_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (beat_fd_ >= 0) {
        beat_notifier_ = std::make_unique<QSocketNotifier>(beat_fd_, QSocketNotifier::Read);
        connect(beat_notifier_.get(), &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            if (::read(beat_fd_, &expirations, sizeof expirations) == qint64(sizeof expirations))
                on_timer();
        });
    }
#endif
}

FrameDriver::~FrameDriver()
{
#ifdef Q_OS_LINUX
    beat_notifier_.reset();
    if (beat_fd_ >= 0)
        ::close(beat_fd_);
#endif
}

void FrameDriver::start()
{
    last_ns_ = clock_();
    measured_ = true;
    next_beat_ns_ = last_ns_;
    running_ = true;
    wait_for_next_beat(last_ns_);
}

void FrameDriver::stop()
{
    running_ = false;
    timer_.stop();
#ifdef Q_OS_LINUX
    if (beat_fd_ >= 0) {
        const itimerspec disarmed{};
        timerfd_settime(beat_fd_, 0, &disarmed, nullptr);
    }
#endif
}

void FrameDriver::tick()
{
    // Each frame measures from the previous one, so after a step of the clock, either way, the
    // next frames are of normal length again: nothing waits for the clock to catch up.
    const qint64 now = clock_();
    const qint64 gap = now - last_ns_;
    // Before the first start or frame there is nothing to be away from.
    const bool away_gap = measured_ && gap > kAwayNs;
    const qint64 elapsed = away_gap ? 0 : std::clamp(gap, qint64(0), kMaxFrameNs);
    last_ns_ = now;
    measured_ = true;
    ++frame_count_;
    in_frame_ = true;
    if (away_gap)
        emit away(gap / kNsPerS);
    emit frame(double(elapsed) / 1e9);
    in_frame_ = false;
}

void FrameDriver::catch_up()
{
    if (running_ && !in_frame_)
        tick();
}

void FrameDriver::on_timer()
{
    // A beat that came due as the driver stopped brings no frame.
    if (!running_)
        return;
    // Armed before the frame goes out, so a listener that stops the driver stops this one too.
    wait_for_next_beat(clock_());
    tick();
}

qint64 FrameDriver::next_beat(qint64 previous_beat, qint64 now)
{
    const qint64 beat = previous_beat + FRAME_PERIOD_NS;
    if (beat <= now)
        return beat + ((now - beat) / FRAME_PERIOD_NS + 1) * FRAME_PERIOD_NS;
    if (beat - now > FRAME_PERIOD_NS)
        return now + FRAME_PERIOD_NS;
    return beat;
}

void FrameDriver::wait_for_next_beat(qint64 now)
{
    next_beat_ns_ = next_beat(next_beat_ns_, now);
    const qint64 wait_ns = next_beat_ns_ - now; // within one period, above 0
#ifdef Q_OS_LINUX
    if (beat_fd_ >= 0) {
        itimerspec expiry{};
        expiry.it_value.tv_sec = time_t(wait_ns / kNsPerS);
        expiry.it_value.tv_nsec = long(wait_ns % kNsPerS);
        if (timerfd_settime(beat_fd_, 0, &expiry, nullptr) == 0)
            return;
    }
#endif
    // Rounded up: a timer never fires early, so the frame lands on or just past its beat.
    timer_.start(int((wait_ns + kNsPerMs - 1) / kNsPerMs));
}
