#include "app/Fonts.h"

#include "core/Assets.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QStringList>
#include <QtDebug>

#include <fontconfig/fontconfig.h>

namespace {
// Looked up like every other asset, so a mounted patch pack can replace it. The interface draws
// every weight from this one face: the bold look is an outline, never a bold font.
const QString kFontFile = QStringLiteral("assets/fonts/AppFont.ttf");

// The face this process registered and the file it came from: an update reload installs the font
// again, which changes nothing unless the new pack brought another file.
struct Installed {
    int id = -1;
    QString path;
    QByteArray data;
};
Installed& installed()
{
    static Installed face;
    return face;
}

// The game shows its own face only, so the desktop's font configuration (dozens of rule files,
// parsed at start and run again for every font size the screens use) has nothing to decide. A
// short configuration of our own keeps the system's font folders and caches, for glyphs our face
// lacks, and turns hinting off: a scaled screen (a phone, or --scale) draws text unhinted anyway,
// so the text looks the same at every scale and on every desktop, and no glyph runs the font's
// hinting program. Fontconfig reads its configuration when Qt first lays out text; this one must
// be in place before.
const char kFontConfig[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <match target="pattern"><edit name="hintstyle" mode="append"><const>hintnone</const></edit></match>
  <match target="pattern"><edit name="lcdfilter" mode="append"><const>lcddefault</const></edit></match>
</fontconfig>
)";

void use_own_font_config()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    FcConfig* config = FcConfigCreate();
    if (!config)
        return;
    // Without it fontconfig falls back on the desktop's configuration, which works, only slower.
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontConfig), FcTrue)
        || !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
    }
}

// The font file's bytes. A packaged file is read in place from the program image, where it stays
// for the whole run; a pack's file is copied, since the pack may be unmounted while Qt holds it.
QByteArray font_data(const QString& path)
{
    if (!path.startsWith(QLatin1String(":/pack"))) {
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
            return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    }
    return Assets::read(kFontFile).value_or(QByteArray());
}
}

namespace Fonts {

void install_application_font()
{
    use_own_font_config();
    // The interface font is embedded so that Turkish letters and the lira sign render the same on
    // every machine, whatever fonts the system has.
    const QString path = Assets::resolve(kFontFile);
    Installed& face = installed();
    const bool from_pack = path.startsWith(QLatin1String(":/pack"));
    if (face.id >= 0 && path == face.path && !from_pack)
        return;
    const QByteArray data = path.isEmpty() ? QByteArray() : font_data(path);
    if (face.id >= 0 && path == face.path && data == face.data)
        return;

    if (face.id >= 0)
        QFontDatabase::removeApplicationFont(face.id);
    face = Installed{};
    const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qWarning("Fonts: could not load %s", qPrintable(kFontFile));
        return;
    }
    face = Installed{id, path, data};

    QFont font = QGuiApplication::font();
    font.setFamilies({families.first()});
    font.setStyleStrategy(QFont::PreferAntialias);
    QGuiApplication::setFont(font);
}

} // namespace Fonts
