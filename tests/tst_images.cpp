#include "core/Assets.h"
#include "core/GameConfig.h"

#include <QImage>
#include <QtTest>

// The packaged pictures: every one the game shows is in the resources and decodes at its size with
// a transparent background (avatars are drawn over a coloured circle).
class TestImages : public QObject {
    Q_OBJECT

private slots:
    void packaged_image_data();
    void packaged_image();
};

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
    const std::optional<QByteArray> data = Assets::read(asset);
    QVERIFY(data.has_value());
    QImage image;
    QVERIFY(image.loadFromData(*data, "PNG"));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

QTEST_GUILESS_MAIN(TestImages)
#include "tst_images.moc"
