#include "core/FrameDriver.h"

namespace {
// About 60 frames per second; the measured time, not the interval, is what gets handed out.
constexpr int kFrameIntervalMs = 16;
}

FrameDriver::FrameDriver(QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &FrameDriver::on_timeout);
}

void FrameDriver::start()
{
    clock_.start();
    timer_.start();
}

void FrameDriver::stop() { timer_.stop(); }

void FrameDriver::on_timeout()
{
    const qint64 elapsed_ns = clock_.nsecsElapsed();
    clock_.restart();
    emit frame(double(elapsed_ns) / 1e9);
}
