// Measures what the in-process benchmarks cannot: the start-up of the game to the first painted
// frame of its main screen, against a bare Qt Widgets window of the same size (a program of its own,
// zerbostan-bare-window, that links Qt Widgets only), each in a fresh process; and the processor
// time the game takes while nothing on screen moves.
//
//   zerbostan-startup-probe compare [--runs=N]               medians of N fresh starts of each
//   zerbostan-startup-probe game [--data-dir=D] [--no-wait]  one start, printing its milliseconds
//   zerbostan-startup-probe prepare --data-dir=D             leaves a returning player's files in D
//   zerbostan-startup-probe idle [--seconds=S]               CPU use of the game on the upgrades tab
//   zerbostan-startup-probe phases [--data-dir=D] [--no-wait] where one start spends its time
//                                  [--profiled]              ... handing over once the main screen
//                                                            is prepared, for a run in a profiler
//
// The game starts either as a first start (a new player, who gets the welcome dialog) or as a
// returning player's start: a save and a session file from an earlier run, two hours ago, so the
// offline earnings dialog shows.
//
// A start runs as the game runs: the splash lasts its fixed 0.35 s, counted from the moment it is
// built, while the main screen is prepared behind it, and the figure is the time to the main
// screen's first frame less those 0.35 s. With --no-wait the probe hands the splash its 0.35 s in
// one frame before anything is painted, so the main screen is built and painted with nothing
// hidden behind the splash: the figure is then all the work of starting.

#include "FirstPaint.h"

#include "boot/Boot.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/Services.h"
#include "ui/GameWindow.h"
#include "ui/MainUI.h"
#include "ui/screens/Modals.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

constexpr qint64 kAwaySeconds = 2 * 3600;

Services::Options game_options(const QString& data_dir)
{
    Services::Options options;
    options.data_dir = data_dir;
    options.audio_output = false;
    // Nothing listens there: requests fail at once instead of waiting for a resolver.
    options.server_url = QStringLiteral("http://127.0.0.1:9");
    options.write_behind = true;
    return options;
}

// A player who finished the welcome and left the game a while ago.
int run_prepare(const QStringList& args)
{
    const QString data_dir = FirstPaint::option(args, QStringLiteral("data-dir"), QString());
    if (data_dir.isEmpty())
        return 2;
    Services::Options options = game_options(data_dir);
    options.unix_now = [] { return QDateTime::currentSecsSinceEpoch() - kAwaySeconds; };
    Services services(options);
    services.game()->has_completed_welcome = true;
    services.game()->save_local();
    return 0;
}

constexpr double kWaitMs = Boot::HANDOVER_DELAY * 1000;

bool no_wait(const QStringList& args) { return args.contains(QStringLiteral("--no-wait")); }

// Shows the window, whose frames have started with its splash, as the game does; with `no_wait`
// the splash hands over at once.
void show_window(GameWindow& window, FrameDriver& frames, bool no_wait)
{
    window.resize(kWidth, kHeight);
    window.show();
    if (no_wait)
        emit frames.frame(Boot::HANDOVER_DELAY);
}

int run_game(QApplication& app, const QStringList& args, qint64 spawned_ns)
{
    QTemporaryDir fresh;
    const QString data_dir = FirstPaint::option(args, QStringLiteral("data-dir"), fresh.path());
    Services services(game_options(data_dir));
    GameWindow::start_frames(*services.frames());
    GameWindow window;
    // The splash's wait is left out of the figure, not out of the run.
    const double wait_ms = no_wait(args) ? 0.0 : kWaitMs;
    FirstPaint::Reporter reporter(spawned_ns + qint64(wait_ms * 1e6),
                                  [&window]() -> QWidget* { return window.main_ui(); });
    app.installEventFilter(&reporter);
    show_window(window, *services.frames(), no_wait(args));
    return app.exec();
}

// One start of the game, timed from main() (the loader's work before it is left out): when each
// stage of the start ends, and the paint time per widget class of the main screen's first frame on
// screen. Widgets paint one after another, so the time from one paint event to the next belongs to
// the first; the last one also carries the flush.
class PaintClock : public QObject {
public:
    using Target = std::function<QWidget*()>;

    PaintClock(Target target, std::function<void()> on_target_painted)
        : target_(std::move(target)), on_target_painted_(std::move(on_target_painted))
    {
    }

    // Paints before this (the splash's, the main screen's off screen) are not the frame's.
    void restart()
    {
        span_start_ = 0;
        per_class_.clear();
    }

    void close_span()
    {
        if (span_start_)
            per_class_[span_class_] += double(FirstPaint::monotonic_ns() - span_start_) / 1e6;
        span_start_ = 0;
    }

    void report() const
    {
        std::vector<std::pair<double, QString>> rows;
        for (auto it = per_class_.begin(); it != per_class_.end(); ++it)
            rows.emplace_back(it.value(), it.key());
        std::sort(rows.rbegin(), rows.rend());
        for (const auto& [ms, name] : rows)
            std::printf("  paint %-22s %7.2f ms\n", qPrintable(name), ms);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        close_span();
        span_start_ = FirstPaint::monotonic_ns();
        span_class_ = QString::fromLatin1(watched->metaObject()->className());
        if (watched == target_() && !reported_) {
            reported_ = true;
            QTimer::singleShot(0, on_target_painted_);
        }
        return false;
    }

private:
    Target target_;
    std::function<void()> on_target_painted_;
    QHash<QString, double> per_class_;
    qint64 span_start_ = 0;
    QString span_class_;
    bool reported_ = false;
};

int run_phases(QApplication& app, const QStringList& args, qint64 main_ns)
{
    auto mark = [main_ns](const char* stage) {
        std::printf("%-40s %7.2f ms\n", stage, double(FirstPaint::monotonic_ns() - main_ns) / 1e6);
    };
    mark("application created");
    QTemporaryDir fresh;
    Services services(game_options(FirstPaint::option(args, QStringLiteral("data-dir"), fresh.path())));
    mark("services started");
    GameWindow::start_frames(*services.frames());
    mark("font installed, frames started");
    GameWindow window;
    mark("splash built");

    PaintClock clock([&window]() -> QWidget* { return window.main_ui(); },
                     [&] {
                         clock.close_span();
                         mark("main screen painted");
                         if (!no_wait(args))
                             std::printf("%-40s %7.2f ms\n", "  less the splash's wait",
                                         double(FirstPaint::monotonic_ns() - main_ns) / 1e6 - kWaitMs);
                         clock.report();
                         if (const Modals* modals = window.main_ui()->modals(); modals && modals->is_open()) {
                             const std::optional<ModalId> id = modals->active_id();
                             std::printf("  with the \"%s\" dialog open\n",
                                         qPrintable(id ? modal_id_text(*id) : QString()));
                         }
                         std::fflush(stdout);
                         std::_Exit(0);
                     });
    app.installEventFilter(&clock);
    // The window switches screens first; the clock starts over for the main screen's frame.
    QObject::connect(window.boot(), &Boot::handover_requested, &window, [&] {
        clock.close_span();
        clock.restart();
        mark(no_wait(args) ? "main screen built" : "hand-over");
    });
    // Under a profiler the wait would run out long before the main screen is prepared.
    const bool profiled = args.contains(QStringLiteral("--profiled"));
    QObject::connect(&window, &GameWindow::main_ui_prepared, &window, [&] {
        mark("main screen prepared behind the splash");
        // A frame as the driver hands it out, once the splash's time is surely up.
        if (profiled) {
            QThread::usleep(qint64(Boot::HANDOVER_DELAY * 1e6));
            services.frames()->tick();
        }
    });
    show_window(window, *services.frames(), no_wait(args));
    if (profiled)
        services.frames()->stop();
    QTimer::singleShot(0, [&] { mark("first events handled"); });
    return app.exec();
}

// Copies the files and folders under `from` into `to`.
bool copy_tree(const QString& from, const QString& to)
{
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = QDir(to).filePath(entry.fileName());
        const bool copied = entry.isDir() ? QDir().mkpath(target) && copy_tree(entry.filePath(), target)
                                          : QFile::copy(entry.filePath(), target);
        if (!copied)
            return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int run_compare(const QStringList& args)
{
    const int runs = std::max(1, FirstPaint::option(args, QStringLiteral("runs"), QStringLiteral("15")).toInt());
    const QString bare_window = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zerbostan-bare-window"));
    auto sample = [&bare_window](const QString& program, QStringList args) {
        // What the previous start left for the disk to write is written before this one begins:
        // else the durable write of a start waits for the last one's files.
        ::sync();
        QProcess child;
        args << QStringLiteral("--spawned=%1").arg(FirstPaint::monotonic_ns());
        child.start(program, args);
        child.waitForFinished(30'000);
        bool ok = false;
        const double ms = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
        return ok ? ms : -1.0;
    };
    const QString self = QCoreApplication::applicationFilePath();
    // Every returning start gets its own copy of the player's files: a start saves, and the next
    // one would find a player who left a moment ago, with no offline earnings to show.
    QTemporaryDir returning;
    if (QProcess::execute(self, {QStringLiteral("prepare"), QStringLiteral("--data-dir=") + returning.path()}) != 0) {
        std::fprintf(stderr, "could not prepare a returning player's files\n");
        return 1;
    }
    const QString game = QStringLiteral("game");
    const QString all_work = QStringLiteral("--no-wait");
    struct Series {
        const char* name;
        QStringList args;
        bool returning;
        std::vector<double> ms;
    };
    std::vector<Series> games{
        {"first start", {game}, false, {}},
        {"returning player", {game}, true, {}},
        {"first start", {game, all_work}, false, {}},
        {"returning player", {game, all_work}, true, {}},
    };
    // The copies are made and written to disk before any start: a player's files were written long
    // before the game starts, and the disk work of copying must not fall into a start.
    std::vector<std::unique_ptr<QTemporaryDir>> copies;
    for (int i = 0; i < runs * 2; ++i) {
        copies.push_back(std::make_unique<QTemporaryDir>());
        if (!copy_tree(returning.path(), copies.back()->path())) {
            std::fprintf(stderr, "could not copy a returning player's files\n");
            return 1;
        }
    }
    ::sync();
    size_t next_copy = 0;
    auto sample_game = [&](const Series& series) {
        if (!series.returning)
            return sample(self, series.args);
        const QString data_dir = copies[next_copy++]->path();
        return sample(self, series.args + QStringList{QStringLiteral("--data-dir=") + data_dir});
    };
    std::vector<double> bare;
    std::vector<double> text;
    // Interleaved, so a busy moment of the machine weighs on all alike.
    for (int i = 0; i < runs; ++i) {
        bare.push_back(sample(bare_window, {}));
        text.push_back(sample(bare_window, {QStringLiteral("text")}));
        for (Series& series : games)
            series.ms.push_back(sample_game(series));
    }
    auto failed = [](const std::vector<double>& ms) { return std::count(ms.begin(), ms.end(), -1.0) > 0; };
    if (failed(bare) || failed(text) || std::any_of(games.begin(), games.end(), [&](const Series& series) {
            return failed(series.ms);
        })) {
        std::fprintf(stderr, "a start-up run failed to report its first frame\n");
        return 1;
    }
    const double b = median(bare);
    const double t = median(text);
    std::printf("first frame, median of %d fresh processes each\n", runs);
    std::printf("  bare Qt Widgets window: empty %.1f ms, with a label %.1f ms\n", b, t);
    for (size_t i = 0; i < games.size(); ++i) {
        if (i == 0)
            std::printf("  game, to its main screen, less the splash's %.2f s wait:\n", Boot::HANDOVER_DELAY);
        if (i == 2)
            std::printf("  game, with the splash handing over at once (--no-wait):\n");
        const double g = median(games[i].ms);
        std::printf("    %-16s %5.1f ms: %.2f x the empty window, %.2f x the window with a label\n", games[i].name,
                    g, g / b, g / t);
    }
    return 0;
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The game keeps simulating (four ticks a second, each refreshing the header and the tab) while
// the upgrades tab shows nothing that animates.
int run_idle(QApplication& app, const QStringList& args)
{
    const double seconds = std::max(1.0, FirstPaint::option(args, QStringLiteral("seconds"), QStringLiteral("30")).toDouble());
    constexpr int kWarmUpMs = 2000;
    QTemporaryDir dir;
    Services services(game_options(dir.path()));
    services.game()->has_completed_welcome = true;
    GameWindow window;
    window.resize(kWidth, kHeight);
    window.show();
    services.frames()->start();

    double cpu_start = 0;
    QElapsedTimer wall;
    QTimer::singleShot(kWarmUpMs, [&] {
        if (MainUI* ui = window.main_ui())
            ui->switch_tab(1);
        cpu_start = cpu_seconds();
        wall.start();
        QTimer::singleShot(int(seconds * 1000), [&] {
            const double cpu = cpu_seconds() - cpu_start;
            const double elapsed = double(wall.nsecsElapsed()) / 1e9;
            std::printf("idle for %.1f s: %.3f s of CPU, %.2f %% of one core\n", elapsed, cpu, 100.0 * cpu / elapsed);
            app.quit();
        });
    });
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    const qint64 started_ns = FirstPaint::monotonic_ns();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("game"))
        return run_game(app, args, FirstPaint::spawned_ns(args, started_ns));
    if (mode == QLatin1String("prepare"))
        return run_prepare(args);
    if (mode == QLatin1String("compare"))
        return run_compare(args);
    if (mode == QLatin1String("idle"))
        return run_idle(app, args);
    if (mode == QLatin1String("phases"))
        return run_phases(app, args, started_ns);
    std::fprintf(stderr,
                 "usage: %s compare [--runs=N] | game [--data-dir=D] [--no-wait] | prepare --data-dir=D | "
                 "idle [--seconds=S] | phases [--data-dir=D] [--no-wait] [--profiled]\n",
                 argv[0]);
    return 2;
}
