#include "core/Assets.h"

#include "TestPack.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The asset lookup with patch packs mounted over the packaged files, and the tool that builds packs.
class TestAssets : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void resolve_data();
    void resolve();
    void pack_files_win_over_packaged_ones();
    void mounting_replaces_the_previous_pack();
    void a_file_that_is_no_pack_is_refused_data();
    void a_file_that_is_no_pack_is_refused();
    void tool_packs_a_folder_as_it_is_laid_out();
    void tool_refuses_an_empty_folder();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestAssets::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestAssets::cleanup() { Assets::unmount_pack(); }

void TestAssets::resolve_data()
{
    QTest::addColumn<QString>("asset");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("packaged") << "assets/audio/coin.wav" << ":/assets/audio/coin.wav";
    QTest::newRow("redundant parts") << "assets/audio/./../audio//coin.wav" << ":/assets/audio/coin.wav";
    QTest::newRow("missing") << "assets/audio/nothing.wav" << "";
    QTest::newRow("folder") << "assets/audio" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("absolute") << "/etc/passwd" << "";
    QTest::newRow("resource path") << ":/assets/audio/coin.wav" << "";
    QTest::newRow("climbs out") << "../assets/audio/coin.wav" << "";
    QTest::newRow("climbs out halfway") << "assets/../../assets/audio/coin.wav" << "";
}

void TestAssets::resolve()
{
    QFETCH(QString, asset);
    QFETCH(QString, resolved);
    QCOMPARE(Assets::resolve(asset), resolved);
    QCOMPARE(Assets::exists(asset), !resolved.isEmpty());
    QCOMPARE(Assets::read(asset).has_value(), !resolved.isEmpty());
}

void TestAssets::pack_files_win_over_packaged_ones()
{
    const QString pack = path("patch.pck");
    QVERIFY(!TestPack::build(path("pack"), {{"assets/audio/coin.wav", "patched coin"}, {"assets/images/new.png", "new"}},
                             pack).isEmpty());
    QVERIFY(Assets::mount_pack(pack));
    QCOMPARE(Assets::mounted_pack(), pack);

    QCOMPARE(Assets::read("assets/audio/coin.wav").value_or(""), QByteArray("patched coin"));
    QCOMPARE(Assets::read("assets/images/new.png").value_or(""), QByteArray("new"));
    QCOMPARE(Assets::resolve("assets/audio/click.wav"), QStringLiteral(":/assets/audio/click.wav"));

    Assets::unmount_pack();
    QCOMPARE(Assets::mounted_pack(), QString());
    QCOMPARE(Assets::resolve("assets/audio/coin.wav"), QStringLiteral(":/assets/audio/coin.wav"));
    QVERIFY(!Assets::exists("assets/images/new.png"));
}

void TestAssets::mounting_replaces_the_previous_pack()
{
    QVERIFY(!TestPack::build(path("a"), {{"assets/audio/coin.wav", "A"}, {"assets/only_a.txt", "a"}}, path("a.pck")).isEmpty());
    QVERIFY(!TestPack::build(path("b"), {{"assets/audio/coin.wav", "B"}}, path("b.pck")).isEmpty());
    QVERIFY(Assets::mount_pack(path("a.pck")));
    QVERIFY(Assets::mount_pack(path("b.pck")));

    QCOMPARE(Assets::mounted_pack(), path("b.pck"));
    QCOMPARE(Assets::read("assets/audio/coin.wav").value_or(""), QByteArray("B"));
    QVERIFY(!Assets::exists("assets/only_a.txt"));
}

void TestAssets::a_file_that_is_no_pack_is_refused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("text") << QByteArray("not a resource file at all") << true;
}

void TestAssets::a_file_that_is_no_pack_is_refused()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QVERIFY(!TestPack::build(path("good"), {{"assets/audio/coin.wav", "good"}}, path("good.pck")).isEmpty());
    QVERIFY(Assets::mount_pack(path("good.pck")));
    if (create) {
        QFile file(path("bad.pck"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QVERIFY(!Assets::mount_pack(path("bad.pck")));
    QCOMPARE(Assets::mounted_pack(), QString());
    QCOMPARE(Assets::resolve("assets/audio/coin.wav"), QStringLiteral(":/assets/audio/coin.wav"));
}

void TestAssets::tool_packs_a_folder_as_it_is_laid_out()
{
    const QString pack = path("odd.pck");
    const QString digest = TestPack::build(path("odd"),
                                           {{"assets/images/a b&c<d>\"e'f.png", "odd name"},
                                            {"assets/audio/.cache", "hidden"},
                                            {".git/config", "hidden folder"},
                                            {"assets/audio/click.wav", "click"}},
                                           pack);
    QFile file(pack);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(digest, QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));

    QVERIFY(Assets::mount_pack(pack));
    QCOMPARE(Assets::read("assets/images/a b&c<d>\"e'f.png").value_or(""), QByteArray("odd name"));
    QCOMPARE(Assets::read("assets/audio/click.wav").value_or(""), QByteArray("click"));
    QVERIFY(!QFileInfo(":/pack/assets/audio/.cache").exists());
    QVERIFY(!QFileInfo(":/pack/.git").exists());
}

void TestAssets::tool_refuses_an_empty_folder()
{
    QVERIFY(QDir().mkpath(path("empty/.hidden")));
    const TestPack::Built built = TestPack::run_tool(path("empty"), path("empty.pck"));
    QVERIFY(built.exit_code > 0);
    QVERIFY(!QFileInfo::exists(path("empty.pck")));
}

QTEST_GUILESS_MAIN(TestAssets)
#include "tst_assets.moc"
