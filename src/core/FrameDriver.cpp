#include "core/FrameDriver.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace {
// About 60 frames per second; the measured time, not the interval, is what gets handed out.
constexpr int kFrameIntervalMs = 16;
constexpr qint64 kMaxFrameNs = qint64(FrameDriver::MAX_FRAME_SECONDS * 1e9);

FrameDriver::SteadyClock monotonic_clock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->nsecsElapsed(); };
}
} // namespace

FrameDriver::FrameDriver(QObject* parent, SteadyClock clock)
    : QObject(parent), clock_(clock ? std::move(clock) : monotonic_clock())
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &FrameDriver::tick);
}

void FrameDriver::start()
{
    last_ns_ = clock_();
    timer_.start();
}

void FrameDriver::stop() { timer_.stop(); }

void FrameDriver::tick()
{
    // Each frame measures from the previous one, so after a step of the clock, either way, the
    // next frames are of normal length again: nothing waits for the clock to catch up.
    const qint64 now = clock_();
    const qint64 elapsed = std::clamp(now - last_ns_, qint64(0), kMaxFrameNs);
    last_ns_ = now;
    emit frame(double(elapsed) / 1e9);
}
