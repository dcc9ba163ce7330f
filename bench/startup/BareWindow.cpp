// The yardstick of the game's start: a program that links Qt Widgets and nothing else and shows an
// empty 540 x 960 window, or with `text` the same window with one label, so the font system starts
// up too, as it must in any window that shows words. It prints the milliseconds from its spawn to
// its first painted frame.
//
//   zerbostan-bare-window [text] [--spawned=NS]

#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    const qint64 started_ns = FirstPaint::monotonic_ns();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QWidget window;
    if (args.contains(QStringLiteral("text")))
        new QLabel(QStringLiteral("Zerbostan Online"), &window);
    FirstPaint::Reporter reporter(FirstPaint::spawned_ns(args, started_ns), [&window] { return &window; });
    app.installEventFilter(&reporter);
    window.resize(540, 960);
    window.show();
    return app.exec();
}
