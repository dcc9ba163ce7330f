/*
 * Turns command-line options into one painted scene saved as a PNG. Values pass from the parser
 * through request_from into a Request, which render checks, then uses to build a throwaway game,
 * step the scene's animation and capture it. The order matters: prepare_platform must act before
 * the application object picks its platform, and render needs that object to exist. Bad input is
 * not reported while parsing; it is carried in the Request until render refuses it, so the checks
 * sit in one place.
 */
#include "app/Preview.h"

#include "ui/kit/Fonts.h"
#include "core/AtomicFile.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Services.h"
#include "core/ThemeManager.h"
#include "visuals/BranchesMap.h"
#include "visuals/ShopDiorama.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstring>

namespace Preview {

namespace {

// Length of one animation step in seconds. With MAX_TIME this bounds the stepping loop in render:
// 3600 s at 60 steps a second is 216000 steps at most.
constexpr double FRAME = 1.0 / 60.0;
constexpr double MAX_TIME = 3600.0;
// Limit for each side in widget units, checked before the device pixel ratio enlarges the image.
constexpr int MAX_SIDE = 4096;
const QSize DIORAMA_SIZE(540, 310);
const QSize MAP_SIZE(540, 260);

// Returns the failing exit code itself, so a check in render can report and leave in one
// statement.
int fail(const QString& message)
{
    QTextStream(stderr) << "preview: " << message << Qt::endl;
    return 1;
}

// The event as the game would raise it, with its title in the preview's language.
ActiveEvent preview_event(const QString& type, const I18n& i18n, const GameConfig& config)
{
    // A type that matches no branch below, or "veresiye" when the config lists no regulars, still
    // gives an event, with only its type filled in.
    ActiveEvent event;
    event.type = type;
    if (type == QLatin1String("tahsildar")) {
        event.title = i18n.t(QStringLiteral("event_tahsildar_title"));
        event.npc_name = QStringLiteral("Tahsildar Tahsin");
    } else if (type == QLatin1String("veresiye") && !config.REGULARS().isEmpty()) {
        // The first regular supplies name and id alike, so the title and the event's regular_id
        // speak of the same person.
        const RegularDef& regular = config.REGULARS().first();
        event.title = i18n.t(QStringLiteral("event_regular_title"), {{"name", regular.name}});
        event.npc_name = regular.name;
        event.regular_id = regular.id;
    } else if (type == QLatin1String("rival")) {
        event.title = i18n.t(QStringLiteral("event_rival_title"));
    }
    return event;
}

// At the widget's device pixel ratio, so --scale gives a sharper, larger image of the same frame.
QImage grab(QWidget& widget)
{
    // At ratio 2 a 540x310 widget gives a 1080x620 image. Setting the ratio on the image as well
    // keeps painting in widget coordinates, so the scene fills it instead of one quarter.
    const qreal dpr = widget.devicePixelRatioF();
    QImage image(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // The render flags leave out the window background, so whatever the scene does not paint stays
    // white rather than uninitialised memory.
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool write_png(const QImage& image, const QString& path)
{
    // The PNG is encoded in memory first: if encoding fails, the output path is not touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") && AtomicFile::write(path, bytes);
}

} // namespace

void prepare_platform(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        // Compares only the prefix, so both "--preview" and "--preview=map" match; the parser does
        // not exist yet at this point.
        if (std::strncmp(argv[i], "--preview", std::strlen("--preview")) == 0) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
    }
}

QList<QCommandLineOption> options()
{
    // An option given a value name expects a value; without one it is a plain switch, as "dark"
    // is.
    const auto option = [](const char* name, const char* help, const char* value = nullptr) {
        return value ? QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value))
                     : QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help));
    };
    return {
        option("preview", "Render one frame of <scene> (diorama or map) to --out and quit.", "scene"),
        option("branch", "Preview: the diorama's branch (mahalle, carsi, istasyon, sahil).", "id"),
        option("weather", "Preview: the weather (sunny, cloudy, rainy, snowy).", "weather"),
        option("season", "Preview: the season (spring, summer, autumn, winter).", "season"),
        option("event", "Preview: the waiting event (tahsildar, veresiye, rival or none).", "type"),
        option("time", "Preview: seconds of animation before the frame is taken.", "seconds"),
        option("width", "Preview: image width in pixels.", "px"),
        option("height", "Preview: image height in pixels.", "px"),
        option("lang", "Preview: the language (tr or en).", "code"),
        option("dark", "Preview: the dark theme."),
        option("out", "Preview: the PNG file to write.", "file"),
    };
}

std::optional<Request> request_from(const QCommandLineParser& parser)
{
    if (!parser.isSet(QStringLiteral("preview")))
        return std::nullopt;
    const auto text = [&](const char* name) { return parser.value(QString::fromLatin1(name)).trimmed(); };
    Request request;
    request.scene = text("preview").toLower();
    request.branch = text("branch");
    request.weather = text("weather");
    request.season = text("season");
    // Guarded because an absent option reads as an empty string, which would overwrite the default
    // "none".
    if (parser.isSet(QStringLiteral("event")))
        request.event = text("event");
    request.lang = text("lang").toLower();
    request.dark = parser.isSet(QStringLiteral("dark"));
    request.out = text("out");
    // Malformed numbers become -1 and are refused by render.
    const auto number = [&](const char* name, double fallback) {
        // Tells an absent option from a malformed one: no --width gives 0, the scene's default,
        // while --width=abc gives -1. "inf" and "nan" parse as numbers, hence the finite check.
        if (!parser.isSet(QString::fromLatin1(name)))
            return fallback;
        bool ok = false;
        const double v = text(name).toDouble(&ok);
        return ok && std::isfinite(v) ? v : -1.0;
    };
    request.time = number("time", 0);
    request.width = int(number("width", 0));
    request.height = int(number("height", 0));
    return request;
}

int render(const Request& request)
{
    const bool diorama = request.scene == QLatin1String("diorama");
    if (!diorama && request.scene != QLatin1String("map"))
        return fail(QStringLiteral("unknown scene \"%1\": expected diorama or map").arg(request.scene));
    if (request.out.isEmpty())
        return fail(QStringLiteral("--out=FILE.png is required"));
    if (request.time < 0 || request.time > MAX_TIME)
        return fail(QStringLiteral("--time must be from 0 to %1 seconds").arg(MAX_TIME));
    if (request.width < 0 || request.height < 0 || request.width > MAX_SIDE || request.height > MAX_SIDE)
        return fail(QStringLiteral("--width and --height must be from 1 to %1").arg(MAX_SIDE));
    if (!request.lang.isEmpty() && request.lang != QLatin1String("tr") && request.lang != QLatin1String("en"))
        return fail(QStringLiteral("--lang must be tr or en"));

    // A fresh game in a directory of its own: the player's save and settings stay untouched.
    QTemporaryDir dir;
    // Declared before the services, so the directory is removed only after they are destroyed.
    if (!dir.isValid())
        return fail(QStringLiteral("no temporary directory"));
    Services::Options options;
    options.data_dir = dir.path();
    options.seed = 1;
    options.audio_output = false;
    options.parts = Services::Config | Services::Text | Services::Theme | Services::Game;
    Services services(options);
    // Language comes before the event, because preview_event looks its title up at once and stores
    // the finished text.
    if (!request.lang.isEmpty())
        services.i18n()->set_language(request.lang);
    services.theme()->set_dark(request.dark);
    Fonts::install_application_font();

    GameState& game = *services.game();
    if (!request.weather.isEmpty())
        game.weather = request.weather;
    if (!request.season.isEmpty())
        game.season = request.season;
    if (request.event.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0 && !request.event.isEmpty())
        game.active_event = preview_event(request.event, *services.i18n(), *services.config());

    // Each side falls back on its own: --width=800 alone gives a diorama of 800x310.
    const QSize fallback = diorama ? DIORAMA_SIZE : MAP_SIZE;
    const QSize size(request.width > 0 ? request.width : fallback.width(),
                     request.height > 0 ? request.height : fallback.height());

    // The scene is shown (on the offscreen platform) so that it animates as it would on screen;
    // the game itself stands still.
    QImage image;
    if (diorama) {
        ShopDiorama scene{UiServices::of(&services)};
        scene.set_branch(request.branch.isEmpty() ? game.current_branch_id : request.branch);
        scene.setFixedSize(size);
        scene.show();
        // The half-frame margin absorbs rounding in the summed t and drops a tiny last step. For
        // 0.03 s the steps are 0.0167 and 0.0133; for 0.02 s there is a single step of 0.0167.
        // Time 0 takes none.
        for (double t = 0; t + FRAME / 2 < request.time; t += FRAME)
            scene.process_frame(std::min(FRAME, request.time - t));
        // Captured inside the block, while the scene still exists; the scene in turn is gone
        // before the services it uses.
        image = grab(scene);
    } else {
        BranchesMap scene{UiServices::of(&services)};
        scene.setFixedSize(size);
        scene.show();
        // The map is refreshed once it has its final size and before any time passes, so the
        // frames step the refreshed map.
        scene.refresh_map();
        for (double t = 0; t + FRAME / 2 < request.time; t += FRAME)
            scene.process_frame(std::min(FRAME, request.time - t));
        image = grab(scene);
    }
    if (!write_png(image, request.out))
        return fail(QStringLiteral("could not write %1").arg(request.out));
    return 0;
}

} // namespace Preview
