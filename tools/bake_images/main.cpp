// Decodes the packaged pictures at build time, so the game copies their pixels instead of
// decoding PNG files while it starts.
//
//   zerbostan-bake-images SOURCE_DIR OUT_DIR RELATIVE_PATH...
//
// Each SOURCE_DIR/RELATIVE_PATH is written as OUT_DIR/RELATIVE_PATH.pixels.

#include "ui/kit/BakedImage.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR OUT_DIR RELATIVE_PATH...\n", argv[0]);
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const QString relative = QString::fromLocal8Bit(argv[i]);
        // The same reader settings as the game's own decoding, so the pixels are those it would get.
        QImageReader reader(source.filePath(relative), QFileInfo(relative).suffix().toLatin1());
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(relative), qPrintable(reader.errorString()));
            return 1;
        }
        const QString target = out.filePath(relative + QStringLiteral(".pixels"));
        QDir().mkpath(QFileInfo(target).path());
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(BakedImage::encode(image)) < 0 || !file.commit()) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
