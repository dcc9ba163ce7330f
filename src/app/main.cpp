#include "app/Fonts.h"
#include "app/StatusWindow.h"

#include "core/Assets.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/Services.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QtDebug>

namespace {

// Frames to let pass before the status screenshot, so that the first tick has been painted.
constexpr int kScreenshotFrames = 4;

struct LaunchOptions {
    QString data_dir;
    QString screenshot_dir; // empty: screenshot mode is off
};

LaunchOptions parse_arguments(const QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A greengrocer's stall that keeps selling while you are away."));
    parser.addHelpOption();
    const QCommandLineOption data_dir_option(QStringLiteral("data-dir"),
        QStringLiteral("Keep the save and settings in <dir> instead of the user's data directory."),
        QStringLiteral("dir"));
    const QCommandLineOption screenshots_option(QStringLiteral("test-screenshots"),
        QStringLiteral("Render the window into <dir> and quit."), QStringLiteral("dir"));
    parser.addOption(data_dir_option);
    parser.addOption(screenshots_option);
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
    return options;
}

void save_screenshot(QWidget& window, const QString& dir)
{
    if (!QDir().mkpath(dir)) {
        qWarning("Screenshot: cannot create %s", qPrintable(dir));
        return;
    }
    const QString path = QDir(dir).filePath(QStringLiteral("status.png"));
    if (!window.grab().save(path, "PNG"))
        qWarning("Screenshot: cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zerbostan Online"));
    QApplication::setOrganizationName(QStringLiteral("Zerbostan"));
    Fonts::install_application_font();

    const LaunchOptions launch = parse_arguments(app);
    const bool screenshot_mode = !launch.screenshot_dir.isEmpty();

    Services::Options options;
    options.data_dir = launch.data_dir;
    // A screenshot run is unattended, often on a machine without speakers.
    options.audio_output = !screenshot_mode;
    Services services(options);
    GameState* game = services.game();

    StatusWindow window;
    window.setWindowTitle(QApplication::applicationName());
    if (const QString icon = Assets::resolve(QStringLiteral("assets/images/app_icon.png")); !icon.isEmpty())
        window.setWindowIcon(QIcon(icon));
    window.resize(window.sizeHint());

    FrameDriver frames;
    if (game)
        QObject::connect(&frames, &FrameDriver::frame, game, &GameState::process_frame);
    if (screenshot_mode) {
        int frames_left = kScreenshotFrames;
        QObject::connect(&frames, &FrameDriver::frame, &window, [&, frames_left](double) mutable {
            if (--frames_left != 0)
                return;
            frames.stop();
            save_screenshot(window, launch.screenshot_dir);
            QCoreApplication::quit();
        });
    }

    window.show();
    frames.start();
    return app.exec();
}
