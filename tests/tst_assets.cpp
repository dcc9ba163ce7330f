/*
 * Checks which file an asset path leads to, with and without a patch pack mounted, and that broken
 * packs are turned away. The tests build real packs in a temporary directory, mount them through
 * Assets and compare what its lookups answer. The mounted pack is state shared by the whole
 * process, so it is unmounted after every test. For the damage tests, PackLayout finds single
 * fields in a built pack and overwrites them; the result goes to a second file, which must be
 * refused unless it was left intact.
 */
#include "core/Assets.h"

#include "TestPack.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtEndian>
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
    void a_damaged_pack_is_refused_data();
    void a_damaged_pack_is_refused();
    void tool_packs_a_folder_as_it_is_laid_out();
    void tool_refuses_an_empty_folder();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }

    // Replaced in init before each test function and each data row, which also deletes the
    // previous directory with its packs.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestAssets::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Qt Test calls this after a failed test too, so a pack left mounted does not leak into the next
// one.
void TestAssets::cleanup() { Assets::unmount_pack(); }

// An empty second column means the path must lead nowhere. Redundant parts cancel out:
// "assets/audio/./../audio//coin.wav" shrinks to "assets/audio/coin.wav". In "assets/../../assets"
// the first ".." uses up the one folder and the second leaves the root, so that path is refused
// although it comes back to a real name.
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
    // The three calls must agree in every row, so a path that resolve turns down cannot be reached
    // through exists or read.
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
    // The pack has no click.wav, so the lookup falls through to the packaged file. A pack overlays
    // single files, not whole folders.
    QCOMPARE(Assets::resolve("assets/audio/click.wav"), QStringLiteral(":/assets/audio/click.wav"));

    Assets::unmount_pack();
    QCOMPARE(Assets::mounted_pack(), QString());
    QCOMPARE(Assets::resolve("assets/audio/coin.wav"), QStringLiteral(":/assets/audio/coin.wav"));
    QVERIFY(!Assets::exists("assets/images/new.png"));
}

void TestAssets::mounting_replaces_the_previous_pack()
{
    // only_a.txt is in the first pack alone, so it tells a pack that was replaced from one that
    // still lies beneath the second.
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
    // Tells a file that is not there from one that is there with no bytes; the content column is
    // empty for both.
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
    // A good pack is mounted first to show that a refused mount also drops the pack before it:
    // mounted_pack() must be empty afterwards, and coin.wav the packaged one.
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

namespace {

// Just enough of the resource file layout to damage one field of a real pack: the header's three
// offsets, then nodes of 22 bytes (name offset, flags, then two more words) from the tree offset.
struct PackLayout {
    QByteArray bytes;
    qint64 tree = 0, names = 0;

    explicit PackLayout(QByteArray pack) : bytes(std::move(pack))
    {
        // The header fields used by these tests are the format version at byte 4, the tree at 8,
        // the data at 12 and the names at 16.
        tree = word(8);
        names = word(16);
    }
    // Numbers in the file are big-endian. The position is not checked against the size, so callers
    // must stay inside a complete pack.
    qint32 word(qint64 at) const { return qFromBigEndian<qint32>(bytes.constData() + at); }
    void set_word(qint64 at, qint32 value) { qToBigEndian(value, bytes.data() + at); }
    // Nodes have a fixed size, so node 2 starts 44 bytes after the tree offset.
    qint64 node(int index) const { return tree + 22 * qint64(index); }
    bool is_directory(int index) const { return qFromBigEndian<quint16>(bytes.constData() + node(index) + 4) & 0x02; }
    quint16 flags(int index) const { return qFromBigEndian<quint16>(bytes.constData() + node(index) + 4); }
    // The first node below the root that is a file, or a directory, or a zlib-compressed file.
    int first(bool directory, bool compressed = false) const
    {
        // Node 0 is the root, so the search starts at 1. It ends where a whole node of 22 bytes no
        // longer fits into the file, and the result is then -1.
        for (int i = 1; node(i) + 22 <= bytes.size(); ++i)
            if (is_directory(i) == directory && (!compressed || (flags(i) & 0x01)))
                return i;
        return -1;
    }
};

} // namespace

// Qt's reader follows every offset in a pack without checking it; a pack damaged on the server
// (and published with the digest of the damaged file) must be refused, not crash the game.
void TestAssets::a_damaged_pack_is_refused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("intact") << "none";
    QTest::newRow("tree past the end") << "tree";
    QTest::newRow("children past the last node") << "children";
    QTest::newRow("negative child count") << "count";
    QTest::newRow("directory holds the root again") << "loop";
    QTest::newRow("name past the end") << "name";
    QTest::newRow("directory named ..") << "dots";
    QTest::newRow("data longer than the file") << "data";
    QTest::newRow("compressed file claims gigabytes") << "inflated";
    QTest::newRow("cut short") << "truncated";
    QTest::newRow("unknown format version") << "version";
}

void TestAssets::a_damaged_pack_is_refused()
{
    QFETCH(QString, damage);
    // rcc compresses the long, repetitive file and stores the short one as it is.
    QVERIFY(!TestPack::build(path("pack"), {{"assets/audio/coin.wav", "patched coin"}, {"assets/audio/long.wav", QByteArray(4000, 'a')}},
                             path("built.pck")).isEmpty());
    QFile built(path("built.pck"));
    QVERIFY(built.open(QIODevice::ReadOnly));
    PackLayout pack(built.readAll());
    const int file_node = pack.first(false);
    const int dir_node = pack.first(true);
    const int compressed_node = pack.first(false, true);
    // Neither the root (0) nor "not found" (-1) will do. This also stops the test if rcc did not
    // compress the long file, since the "inflated" row needs such an entry.
    QVERIFY(file_node > 0 && dir_node > 0 && compressed_node > 0);

    // Each branch breaks one field and leaves the others as rcc wrote them. Here the tree offset
    // still lies inside the file, but the 4 bytes after it cannot hold a node of 22.
    if (damage == QLatin1String("tree"))
        pack.set_word(8, qint32(pack.bytes.size() - 4));
    else if (damage == QLatin1String("children"))
        pack.set_word(pack.node(0) + 10, 1000);
    else if (damage == QLatin1String("count"))
        pack.set_word(pack.node(0) + 6, -2);
    else if (damage == QLatin1String("loop"))
        pack.set_word(pack.node(dir_node) + 10, 0);
    else if (damage == QLatin1String("name"))
        pack.set_word(pack.node(file_node), qint32(pack.bytes.size()));
    else if (damage == QLatin1String("dots")) {
        // A name entry is a two-byte length, a four-byte hash and then UTF-16 characters, which is
        // why the two dots go to bytes 6 and 8. The hash keeps its old value.
        const qint64 name = pack.names + pack.word(pack.node(dir_node));
        qToBigEndian(quint16(2), pack.bytes.data() + name);
        qToBigEndian(quint16('.'), pack.bytes.data() + name + 6);
        qToBigEndian(quint16('.'), pack.bytes.data() + name + 8);
    } else if (damage == QLatin1String("data")) {
        // A file's data begins with its length in four bytes. The whole file's size is too much
        // there, because the data starts well after the first byte.
        const qint64 data = pack.word(12) + pack.word(pack.node(file_node) + 10);
        pack.set_word(data, qint32(pack.bytes.size()));
    } else if (damage == QLatin1String("inflated")) {
        // Qt allocates the size a zlib entry states before it inflates anything.
        const qint64 data = pack.word(12) + pack.word(pack.node(compressed_node) + 10);
        // The stated size follows the four-byte length of the entry. 0x7fffffff is 2147483647
        // bytes, while the real content has 4000.
        pack.set_word(data + 4, 0x7fffffff);
    } else if (damage == QLatin1String("truncated"))
        pack.bytes.truncate(pack.node(file_node) + 10);
    else if (damage == QLatin1String("version"))
        pack.set_word(4, 4);

    QFile damaged(path("damaged.pck"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(pack.bytes);
    // Closing writes out the buffered bytes; without it mount_pack could read a shorter file than
    // the one meant.
    damaged.close();

    const bool intact = damage == QLatin1String("none");
    QCOMPARE(Assets::mount_pack(path("damaged.pck")), intact);
    // After a refusal the packaged coin.wav answers, so "patched coin" may be read in the intact
    // row alone. That row also shows that rewriting the file is not what gets the others refused.
    QCOMPARE(Assets::read("assets/audio/coin.wav").value_or("") == "patched coin", intact);
}

void TestAssets::tool_packs_a_folder_as_it_is_laid_out()
{
    const QString pack = path("odd.pck");
    // The first name holds characters with a meaning in XML, the format of rcc's input lists, so
    // it must be escaped on the way in and come out unchanged.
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
    // Asked of Qt's resource tree directly, where the mounted pack appears under :/pack, so the
    // answer does not depend on the Assets lookup.
    QVERIFY(!QFileInfo(":/pack/assets/audio/.cache").exists());
    QVERIFY(!QFileInfo(":/pack/.git").exists());
}

void TestAssets::tool_refuses_an_empty_folder()
{
    // The folder holds a hidden subfolder, which the tool leaves out, so there is still nothing to
    // pack.
    QVERIFY(QDir().mkpath(path("empty/.hidden")));
    const TestPack::Built built = TestPack::run_tool(path("empty"), path("empty.pck"));
    QVERIFY(built.exit_code > 0);
    QVERIFY(!QFileInfo::exists(path("empty.pck")));
}

QTEST_GUILESS_MAIN(TestAssets)
#include "tst_assets.moc"
