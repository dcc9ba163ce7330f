#include "app/Fonts.h"

#include "core/Assets.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QStringList>
#include <QtDebug>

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
