#include "ui/kit/AssetImages.h"

#include "core/Assets.h"
#include "ui/kit/BakedImage.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QResource>

#include <optional>

namespace {

QImage decode_file(const QString& asset_path)
{
    std::optional<QByteArray> data = Assets::read(asset_path);
    if (!data)
        return {};
    QBuffer buffer(&*data);
    buffer.open(QIODevice::ReadOnly);
    // With the format named and probing off, the reader goes straight to the built-in decoder;
    // otherwise it loads every image plugin to ask whether one of them claims the format.
    QImageReader reader(&buffer, QFileInfo(asset_path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (!image.isNull())
        return image;
    // A pack may bring a picture whose contents do not match its suffix.
    buffer.seek(0);
    QImageReader probing(&buffer);
    return probing.read();
}

} // namespace

QString AssetImages::baked_path(const QString& asset_path)
{
    return QStringLiteral(":/baked/") + QDir::cleanPath(asset_path) + QStringLiteral(".pixels");
}

QImage AssetImages::load(const QString& asset_path)
{
    const QString file = Assets::resolve(asset_path);
    if (file.isEmpty())
        return {};
    if (file == QStringLiteral(":/") + QDir::cleanPath(asset_path)) {
        const QResource baked(baked_path(asset_path));
        if (baked.isValid() && baked.compressionAlgorithm() == QResource::NoCompression) {
            QImage image = BakedImage::decode(
                QByteArrayView(reinterpret_cast<const char*>(baked.data()), qsizetype(baked.size())));
            if (!image.isNull())
                return image;
        }
    }
    return decode_file(asset_path);
}
