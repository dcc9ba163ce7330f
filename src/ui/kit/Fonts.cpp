#include "ui/kit/Fonts.h"

#include "core/Assets.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QResource>
#include <QSet>
#include <QStringList>
#include <QtDebug>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

// The game draws with its own face, so the desktop's font configuration (dozens of rule files, and
// every installed font, matched again for every font size the screens use) has nothing to decide: a
// short configuration of our own knows the game's face only. A character the face lacks brings in a
// system face on demand (see cover()). It also turns hinting off: a scaled screen (a phone, or
// --scale) draws text unhinted anyway, so the text looks the same at every scale and on every
// desktop, and no glyph runs the font's hinting program. Fontconfig reads its configuration when Qt
// first lays out text; this one must be in place before.
const char kFontConfig[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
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

// The desktop's own font lookup with every installed font, loaded the first time a character needs
// a system face; null when the desktop has none.
FcConfig* system_config()
{
    static FcConfig* const config = FcInitLoadConfigAndFonts();
    return config;
}

// What cover() knows: the characters of the installed face, those already looked up elsewhere and
// the system faces brought in.
struct Coverage {
    QRawFont face;
    QSet<char32_t> looked_up;
    QSet<QString> added_files;
    QStringList added_families; // tried in this order after the game's face
};
Coverage& coverage()
{
    static Coverage known;
    return known;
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

namespace {
double g_text_scale = 1.0;
}

void set_text_scale(double scale) { g_text_scale = std::isfinite(scale) && scale > 0 ? scale : 1.0; }

double text_scale() { return g_text_scale; }

int scaled_px(int design_px)
{
    // At the design's size every text keeps its exact pixel size.
    if (g_text_scale == 1.0)
        return design_px;
    return std::max(1, int(std::lround(design_px * g_text_scale)));
}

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
    coverage().face = QRawFont();
    coverage().looked_up.clear();

    QFont font = QGuiApplication::font();
    font.setFamilies(QStringList{families.first()} + coverage().added_families);
    font.setStyleStrategy(QFont::PreferAntialias);
    QGuiApplication::setFont(font);
}

void cover(const QString& text)
{
    Coverage& known = coverage();
    std::vector<char32_t> missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // Plain ASCII is in every face.
        if (c < 0x80)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // Controls and spaces draw nothing.
        if (!QChar::isPrint(c) || QChar::isSpace(c))
            continue;
        if (!known.face.isValid()) {
            if (installed().data.isEmpty())
                return;
            known.face = QRawFont(installed().data, 16);
        }
        if (known.face.supportsCharacter(c))
            continue;
        if (!known.looked_up.contains(c)) {
            known.looked_up.insert(c);
            missing.push_back(c);
        }
    }
    if (missing.empty())
        return;
    FcConfig* system = system_config();
    if (!system)
        return;

    // The system's faces in the desktop's order of preference for these characters; for each
    // character the first face that has it.
    FcCharSet* wanted = FcCharSetCreate();
    for (const char32_t c : missing)
        FcCharSetAddChar(wanted, c);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcConfigSubstitute(system, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(system, pattern, FcFalse, nullptr, &result);
    QStringList files;
    for (const char32_t c : missing) {
        for (int i = 0; sorted && i < sorted->nfont; ++i) {
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, c)
                || FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            const QString path = QString::fromUtf8(reinterpret_cast<const char*>(file));
            if (!files.contains(path))
                files << path;
            break;
        }
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);

    // Qt draws a character the game's face lacks from the faces listed after it in the font.
    for (const QString& path : std::as_const(files)) {
        if (known.added_files.contains(path))
            continue;
        known.added_files.insert(path);
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            qWarning("Fonts: could not load %s", qPrintable(path));
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!known.added_families.contains(family))
                known.added_families << family;
        }
    }
    // Every widget's font follows the application font's list of faces.
    QFont font = QGuiApplication::font();
    const QStringList families = QStringList{font.families().value(0)} + known.added_families;
    if (font.families() != families) {
        font.setFamilies(families);
        QGuiApplication::setFont(font);
    }
}

} // namespace Fonts
