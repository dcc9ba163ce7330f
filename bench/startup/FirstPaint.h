#pragma once

// What the start-up probe and the bare window program share: the clock both sides of a spawn
// read, and the report of the first painted frame.

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>

namespace FirstPaint {

inline qint64 monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline QString option(const QStringList& args, const QString& name, const QString& fallback)
{
    const QString prefix = QStringLiteral("--%1=").arg(name);
    for (const QString& arg : args) {
        if (arg.startsWith(prefix))
            return arg.mid(prefix.size());
    }
    return fallback;
}

// When the parent spawned this process: "--spawned=NS" on the command line, else `started_ns`.
inline qint64 spawned_ns(const QStringList& args, qint64 started_ns)
{
    return option(args, QStringLiteral("spawned"), QString::number(started_ns)).toLongLong();
}

// Prints the milliseconds since the spawn when `target` has painted for the first time, then
// leaves at once: tearing down is not part of starting.
class Reporter : public QObject {
public:
    Reporter(qint64 spawned_ns, std::function<QWidget*()> target)
        : spawned_ns_(spawned_ns), target_(std::move(target))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == target_()) {
            // The paint itself is part of the frame; report once it is done.
            QTimer::singleShot(0, [this] {
                std::printf("%.3f\n", double(monotonic_ns() - spawned_ns_) / 1e6);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    qint64 spawned_ns_;
    std::function<QWidget*()> target_;
};

} // namespace FirstPaint
