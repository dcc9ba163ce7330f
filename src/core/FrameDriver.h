#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The one source of game time: it measures the real seconds between displayed frames and hands
// them out through `frame`. Everything that moves (the simulation, later the online sync, the
// shell's toasts and the visible animations) listens to it; nothing else keeps time.
class FrameDriver : public QObject {
    Q_OBJECT

public:
    explicit FrameDriver(QObject* parent = nullptr);

    void start();
    void stop();
    bool is_running() const { return timer_.isActive(); }

signals:
    void frame(double delta_seconds);

private:
    void on_timeout();

    QTimer timer_;
    QElapsedTimer clock_;
};
