#include "core/Assets.h"

#include "core/PackFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>

namespace Assets {
namespace {

const QString PACK_ROOT = QStringLiteral("/pack");

QString& mounted()
{
    static QString path;
    return path;
}

// Asset paths are relative and stay inside the asset tree: a path that climbs out is no asset.
bool is_safe(const QString& asset_path)
{
    if (asset_path.isEmpty() || QDir::isAbsolutePath(asset_path) || asset_path.startsWith(QLatin1Char(':')))
        return false;
    const QString clean = QDir::cleanPath(asset_path);
    return clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"));
}

// Qt follows the offsets inside a resource file blindly, so the layout is checked first: a pack
// that was published damaged must not crash every start.
bool is_mountable(const QString& path)
{
    QFile file(path);
    // Empty or missing files are no packs; Qt would also leak its read buffer refusing an empty one.
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    const uchar* bytes = file.map(0, file.size());
    if (!bytes)
        return false;
    const bool well_formed = PackFormat::is_well_formed(QByteArrayView(bytes, file.size()));
    file.unmap(const_cast<uchar*>(bytes));
    return well_formed;
}

} // namespace

bool mount_pack(const QString& path)
{
    unmount_pack();
    if (!is_mountable(path) || !QResource::registerResource(path, PACK_ROOT))
        return false;
    mounted() = path;
    return true;
}

void unmount_pack()
{
    if (mounted().isEmpty())
        return;
    QResource::unregisterResource(mounted(), PACK_ROOT);
    mounted().clear();
}

QString mounted_pack() { return mounted(); }

QString resolve(const QString& asset_path)
{
    if (!is_safe(asset_path))
        return {};
    const QString clean = QDir::cleanPath(asset_path);
    if (!mounted().isEmpty()) {
        const QString patched = QLatin1Char(':') + PACK_ROOT + QLatin1Char('/') + clean;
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
