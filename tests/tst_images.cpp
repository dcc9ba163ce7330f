#include "TestPack.h"

#include "core/Assets.h"
#include "core/GameConfig.h"
#include "ui/kit/AssetImages.h"
#include "ui/kit/BakedImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QResource>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// The packaged pictures: every one the game shows is in the resources and decodes at its size with
// a transparent background (avatars are drawn over a coloured circle). The game reads them from
// pixels decoded at build time, which must be exactly what decoding the file gives.
class TestImages : public QObject {
    Q_OBJECT

private slots:
    void packaged_image_data();
    void packaged_image();
    void a_pack_picture_replaces_the_packaged_one();
    void damaged_baked_pixels_are_refused_data();
    void damaged_baked_pixels_are_refused();
};

namespace {

QImage decoded_from_file(const QString& asset)
{
    std::optional<QByteArray> data = Assets::read(asset);
    if (!data)
        return {};
    QBuffer buffer(&*data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "png").read();
}

QByteArray png_of(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void TestImages::packaged_image_data()
{
    QTest::addColumn<QString>("asset");
    QTest::addColumn<int>("size");
    QTest::newRow("app icon") << "assets/images/app_icon.png" << 256;
    QTest::newRow("player") << "assets/images/avatar_player.png" << 168;
    QTest::newRow("tax collector") << "assets/images/npc_tahsin.png" << 168;
    // The staff rows come from the roster itself, so a portrait path without a file is caught.
    const GameConfig config;
    for (const StaffDef& staff : config.STAFF_ROSTER())
        QTest::newRow(qPrintable(staff.id)) << staff.portrait_path << 168;
}

void TestImages::packaged_image()
{
    QFETCH(QString, asset);
    QFETCH(int, size);
    QVERIFY(Assets::exists(asset));
    const QImage image = AssetImages::load(asset);
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);

    // A picture without its baked pixels would still show, only decoded at every start.
    QVERIFY(QResource(AssetImages::baked_path(asset)).isValid());
    const QImage decoded = decoded_from_file(asset);
    QCOMPARE(image.format(), decoded.format());
    QVERIFY(image == decoded);
}

void TestImages::a_pack_picture_replaces_the_packaged_one()
{
    QTemporaryDir dir;
    QImage red(4, 3, QImage::Format_ARGB32);
    red.fill(QColor(200, 10, 10));
    const QString pack = dir.filePath(QStringLiteral("patch.pck"));
    QVERIFY(!TestPack::build(dir.filePath(QStringLiteral("pack")), {{"assets/images/avatar_player.png", png_of(red)}}, pack)
                 .isEmpty());
    QVERIFY(Assets::mount_pack(pack));
    const QImage patched = AssetImages::load(QStringLiteral("assets/images/avatar_player.png"));
    Assets::unmount_pack();
    QCOMPARE(patched.size(), QSize(4, 3));
    QCOMPARE(patched.pixelColor(1, 1), QColor(200, 10, 10));
    QCOMPARE(AssetImages::load(QStringLiteral("assets/images/avatar_player.png")).size(), QSize(168, 168));
}

void TestImages::damaged_baked_pixels_are_refused_data()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QByteArray good = BakedImage::encode(image);
    QVERIFY(BakedImage::decode(good) == image);

    auto with_field = [&good](int index, qint32 value) {
        QByteArray bytes = good;
        qToLittleEndian(value, bytes.data() + 8 + 4 * index);
        return bytes;
    };
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no magic") << QByteArray(good).replace(0, 4, "PNG!");
    QTest::newRow("rows cut short") << good.left(good.size() - 1);
    QTest::newRow("bytes beyond the rows") << good + "x";
    QTest::newRow("zero width") << with_field(0, 0);
    QTest::newRow("negative height") << with_field(1, -2);
    QTest::newRow("huge sides") << with_field(0, 1 << 20);
    QTest::newRow("indexed format") << with_field(2, QImage::Format_Indexed8);
    QTest::newRow("short rows") << with_field(3, 8);
}

void TestImages::damaged_baked_pixels_are_refused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(BakedImage::decode(bytes).isNull());
}

QTEST_GUILESS_MAIN(TestImages)
#include "tst_images.moc"
