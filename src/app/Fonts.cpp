#include "app/Fonts.h"

#include "core/Assets.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QList>
#include <QStringList>
#include <QtDebug>

namespace {
// Looked up like every other asset, so a mounted patch pack can replace them.
const char* const kFontFiles[] = {"assets/fonts/AppFont.ttf", "assets/fonts/AppFont-Bold.ttf"};

// The faces this process registered, replaced when an update reload installs the fonts again.
QList<int>& installed_ids()
{
    static QList<int> ids;
    return ids;
}
}

namespace Fonts {

void install_application_font()
{
    // The interface font is embedded so that Turkish letters and the lira sign render the same on
    // every machine, whatever fonts the system has.
    for (const int id : installed_ids())
        QFontDatabase::removeApplicationFont(id);
    installed_ids().clear();

    QString family;
    for (const char* file : kFontFiles) {
        const std::optional<QByteArray> data = Assets::read(QString::fromLatin1(file));
        const int id = data ? QFontDatabase::addApplicationFontFromData(*data) : -1;
        if (id >= 0)
            installed_ids().append(id);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qWarning("Fonts: could not load %s", file);
            continue;
        }
        if (family.isEmpty())
            family = families.first();
    }
    if (family.isEmpty())
        return;

    QFont font = QGuiApplication::font();
    font.setFamilies({family});
    font.setStyleStrategy(QFont::PreferAntialias);
    QGuiApplication::setFont(font);
}

} // namespace Fonts
