#include "core/Assets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Assets {
namespace {

QString& overlay()
{
    static QString dir;
    return dir;
}

// Asset paths are relative and stay inside the asset tree: a path that climbs out is no asset.
bool is_safe(const QString& asset_path)
{
    if (asset_path.isEmpty() || QDir::isAbsolutePath(asset_path) || asset_path.startsWith(QLatin1Char(':')))
        return false;
    const QString clean = QDir::cleanPath(asset_path);
    return !clean.startsWith(QLatin1String("..")) && !clean.contains(QLatin1String("/../"));
}

} // namespace

void set_overlay_dir(const QString& dir) { overlay() = dir; }

QString overlay_dir() { return overlay(); }

QString resolve(const QString& asset_path)
{
    if (!is_safe(asset_path))
        return {};
    const QString clean = QDir::cleanPath(asset_path);
    if (!overlay().isEmpty()) {
        const QString patched = QDir(overlay()).filePath(clean);
        if (QFileInfo(patched).isFile())
            return patched;
    }
    const QString packaged = QStringLiteral(":/") + clean;
    if (QFileInfo(packaged).isFile())
        return packaged;
    return {};
}

bool exists(const QString& asset_path) { return !resolve(asset_path).isEmpty(); }

std::optional<QByteArray> read(const QString& asset_path)
{
    const QString path = resolve(asset_path);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace Assets
