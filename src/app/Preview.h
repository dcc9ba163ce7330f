#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <optional>

class QCommandLineParser;

// Renders one frame of a painted scene to a PNG without a window and quits, for development and
// for looking at the scenes outside the game:
//   --preview=diorama [--branch=ID --weather=W --season=S --event=TYPE --time=SECONDS]
//   --preview=map [--dark]
// both with [--lang=tr|en --width=W --height=H] --out=FILE.png. Options left out take the values
// of a new game; the preview plays in a temporary data directory and never touches a save.
namespace Preview {

struct Request {
    QString scene;   // "diorama" or "map"
    QString branch;  // empty: the new game's current branch
    QString weather; // empty: the new game's weather
    QString season;
    QString event = QStringLiteral("none"); // an event type, or "none"
    double time = 0; // seconds of visible animation before the frame is taken
    int width = 0;   // 0: the scene's default size
    int height = 0;
    QString lang; // empty: the new game's language
    bool dark = false;
    QString out;
};

// A preview is always headless: called before the application object exists, it picks the
// offscreen platform when --preview is among the arguments and no platform was chosen.
void prepare_platform(int argc, char* argv[]);

// The options to register with the game's command-line parser.
QList<QCommandLineOption> options();

// The request on the parsed command line; nothing when --preview was not given.
std::optional<Request> request_from(const QCommandLineParser& parser);

// Renders and writes the image; the process exit code (0 on success, 1 with a message on stderr).
int render(const Request& request);

} // namespace Preview
