#include "app/Preview.h"
#include "core/FrameDriver.h"
#include "core/Services.h"
#include "ui/GameWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QtDebug>

#include <cmath>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// Room left for the title bar and a panel when the default height does not fit the screen.
constexpr int kWindowFrameAllowance = 48;
// Beyond these factors the window is unusable on any real screen.
constexpr double kMinScale = 0.25;
constexpr double kMaxScale = 8.0;

struct LaunchOptions {
    QString data_dir;
    QString screenshot_dir; // empty: screenshot mode is off
    QString server_url;     // empty: the address of server_url.txt or the default
    std::optional<Preview::Request> preview; // set: render one frame of a scene and quit
};

// The desktop scale factor has to be known before the application object exists, so --scale is
// read from the raw arguments; the parser later only accepts it.
std::optional<QByteArray> scale_argument(int argc, char* argv[])
{
    const char* const prefix = "--scale=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0)
            return QByteArray(argv[i] + std::strlen(prefix)).trimmed();
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
            return QByteArray(argv[i + 1]).trimmed();
    }
    return std::nullopt;
}

void apply_scale_factor(int argc, char* argv[])
{
    const std::optional<QByteArray> text = scale_argument(argc, argv);
    if (!text)
        return;
    bool ok = false;
    const double factor = text->toDouble(&ok);
    if (!ok || !std::isfinite(factor) || factor < kMinScale || factor > kMaxScale) {
        qWarning("Ignoring --scale=%s: expected a number from %g to %g", text->constData(), kMinScale, kMaxScale);
        return;
    }
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
}

LaunchOptions parse_arguments(const QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A greengrocer's stall that keeps selling while you are away."));
    parser.addHelpOption();
    const QCommandLineOption data_dir_option(QStringLiteral("data-dir"),
        QStringLiteral("Keep the save and settings in <dir> instead of the user's data directory."),
        QStringLiteral("dir"));
    const QCommandLineOption screenshots_option(QStringLiteral("test-screenshots"),
        QStringLiteral("Take the screenshot tour into <dir> and quit."), QStringLiteral("dir"));
    const QCommandLineOption server_option(QStringLiteral("server"),
        QStringLiteral("Talk to the game server at <url> for this run only."), QStringLiteral("url"));
    const QCommandLineOption scale_option(QStringLiteral("scale"),
        QStringLiteral("Scale the whole interface by <factor> (for example 1.5)."), QStringLiteral("factor"));
    parser.addOptions({data_dir_option, screenshots_option, server_option, scale_option});
    parser.addOptions(Preview::options());
    parser.process(app);

    LaunchOptions options;
    options.data_dir = parser.value(data_dir_option).trimmed();
    if (options.data_dir.isEmpty())
        options.data_dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    options.data_dir = QFileInfo(options.data_dir).absoluteFilePath();
    // The first occurrence decides, and a blank directory leaves the mode off.
    const QStringList screenshot_dirs = parser.values(screenshots_option);
    if (!screenshot_dirs.isEmpty())
        options.screenshot_dir = screenshot_dirs.first().trimmed();
    options.server_url = parser.value(server_option).trimmed();
    options.preview = Preview::request_from(parser);
    return options;
}

// The portrait default, shortened to the screen when it does not fit.
QSize initial_window_size()
{
    QSize size(GameWindow::DEFAULT_WIDTH, GameWindow::DEFAULT_HEIGHT);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size() - QSize(0, kWindowFrameAllowance);
        size = size.boundedTo(room).expandedTo(QSize(GameWindow::MIN_WIDTH, GameWindow::MIN_HEIGHT));
    }
    return size;
}

#ifdef Q_OS_UNIX
// The pipe through which a signal handler wakes the event loop: read end, write end.
int g_quit_pipe[2] = {-1, -1};

void on_quit_signal(int)
{
    // Only what a signal handler may do: one byte into the pipe, errno left as it was.
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_quit_pipe[1], &byte, 1);
    errno = saved_errno;
}

// SIGTERM (a session ending, a service manager stopping the game), SIGINT (Ctrl+C) and SIGHUP (its
// terminal closed) end the game through the ordinary quit, which saves it. A second signal, should
// the quit hang, ends the process at once; a signal the game was started to ignore stays ignored.
void quit_on_signals(QCoreApplication& app)
{
    if (::pipe(g_quit_pipe) != 0)
        return;
    for (int fd : g_quit_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto* notifier = new QSocketNotifier(g_quit_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char bytes[16];
        while (::read(g_quit_pipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction previous = {};
        if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
}
#endif

} // namespace

int main(int argc, char* argv[])
{
    apply_scale_factor(argc, argv);
    Preview::prepare_platform(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zerbostan Online"));
    QApplication::setOrganizationName(QStringLiteral("Zerbostan"));
    // Lets the desktop match the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zerbostan.ZerbostanOnline"));

    const LaunchOptions launch = parse_arguments(app);
    if (launch.preview)
        return Preview::render(*launch.preview);
#ifdef Q_OS_UNIX
    quit_on_signals(app);
#endif

    Services::Options options;
    options.data_dir = launch.data_dir;
    options.server_url = launch.server_url;
    // A screenshot run is unattended, often on a machine without speakers.
    options.audio_output = launch.screenshot_dir.isEmpty();
    options.write_behind = true;
    Services services(options);

    GameWindow::start_frames(*services.frames());
    // The splash mounts the installed patch pack, then the window loads the font and icon from it.
    GameWindow window(launch.screenshot_dir);
    window.setWindowTitle(QApplication::applicationName());
    // Screenshots keep the canvas size whatever the screen, so every tour's images compare.
    window.resize(launch.screenshot_dir.isEmpty() ? initial_window_size() : window.sizeHint());
    window.show();
    return app.exec();
}
