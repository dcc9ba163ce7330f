#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/mount.h>

namespace {

constexpr qint64 kPage = 4096;

// A 64 KiB tmpfs over a temporary directory, unmounted however the test ends. Mounting needs root.
class SmallDisk {
public:
    SmallDisk()
    {
        mounted_ = dir_.isValid()
            && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=64k,mode=0700")
                == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Takes all the space, or all but `room` bytes, with one file.
    bool fill(qint64 room = 0)
    {
        QFile filler(path(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray chunk(kPage, 'x');
        while (filler.write(chunk) == chunk.size()) {
        }
        return filler.resize(std::max<qint64>(0, filler.size() - room)) && filler.size() > 0;
    }

    void free() { QFile::remove(path(QStringLiteral("filler"))); }

    // The files in the directory, the filler aside.
    QStringList files() const
    {
        QStringList names = QDir(path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

constexpr const char* kNoMount = "mounting a small tmpfs needs root; the full-disk checks run as root (as CI does)";

} // namespace

// Writes on a full disk: every file the game writes keeps its last good content, and the player
// hears once that the save could not be written.
class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    void save_survives_a_full_disk_data();
    void save_survives_a_full_disk();
    void other_files_survive_a_full_disk_data();
    void other_files_survive_a_full_disk();
    void later_save_is_copied_aside_before_it_is_written_over();
};

void TestFullDisk::save_survives_a_full_disk_data()
{
    QTest::addColumn<bool>("behind"); // the saves go to a writer thread
    QTest::addColumn<qint64>("room"); // bytes left free: a save longer than that is cut short

    QTest::newRow("no room") << false << qint64(0);
    QTest::newRow("no room, on the writer") << true << qint64(0);
    QTest::newRow("room for part of the save") << false << kPage;
    QTest::newRow("room for part of the save, on the writer") << true << kPage;
}

void TestFullDisk::save_survives_a_full_disk()
{
    QFETCH(bool, behind);
    QFETCH(qint64, room);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP(kNoMount);

    // Longer than the room left, so a write that fits part of it is cut short.
    const QByteArray good = R"({"version":1,"day_count":25,"cash":9000,"shop_name":")" + QByteArray(2 * kPage, 'a') + "\"}";
    const QString save = disk.path("save.json");
    QVERIFY(write_file(save, good));

    GameFixture f;
    auto writer = behind ? std::make_unique<AtomicFile::Writer>() : nullptr;
    GameState game(f.config, f.i18n.get(), nullptr, disk.path(), [&f] { return f.now; }, f.random);
    QSignalSpy toasts(&game, &GameState::toast_requested);
    game.initialize();
    QCOMPARE(game.day_count, 25);
    // Each autosave is waited for, so the writer's outcome is there for the next one.
    const auto autosave = [&] {
        game.process_frame(GameState::AUTOSAVE_INTERVAL);
        AtomicFile::read(save);
    };

    QVERIFY(disk.fill(room));
    for (int i = 0; i < 3; ++i) {
        autosave();
        QCOMPARE(read_file(save), good);
    }
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), f.i18n->t("toast_save_disk_full"));
    QCOMPARE(toasts.at(0).at(1).toBool(), true);
    QCOMPARE(disk.files(), QStringList{"save.json"});

    disk.free();
    autosave();
    const QJsonObject saved = QJsonDocument::fromJson(read_file(save)).object();
    QCOMPARE(saved.value("day_count").toInt(), game.day_count);
    QCOMPARE(saved.value("cash").toDouble(), game.cash);

    // A save landed in between, so the next full disk is told of again.
    QVERIFY(disk.fill(room));
    const QByteArray landed = read_file(save);
    for (int i = 0; i < 3; ++i)
        autosave();
    QCOMPARE(read_file(save), landed);
    QCOMPARE(toasts.count(), 2);
    writer.reset();
    QCOMPARE(read_file(save), landed);
}

void TestFullDisk::other_files_survive_a_full_disk_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("how");

    QTest::newRow("settings, through their file") << "settings.json" << "settings";
    QTest::newRow("session, on the writer") << "auth.json" << "writer";
    QTest::newRow("session, without a writer") << "auth.json" << "behind";
    QTest::newRow("updater state") << "ota/state.json" << "object";
    QTest::newRow("kept copy of a damaged save") << "save.json.corrupt" << "write";
}

void TestFullDisk::other_files_survive_a_full_disk()
{
    QFETCH(QString, name);
    QFETCH(QString, how);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP(kNoMount);

    const QString path = disk.path(name);
    const QByteArray good = R"({"lang":"en","token":"tok-123","pck_version":"7"})";
    QVERIFY(write_file(path, good));
    const QJsonObject next{{"lang", "tr"}, {"padding", QString(kPage, 'p')}};
    const QByteArray next_bytes = QJsonDocument(next).toJson(QJsonDocument::Compact);
    const auto owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QVERIFY(disk.fill());

    if (how == QLatin1String("settings")) {
        QVERIFY(!SettingsFile(disk.path()).write_key("lang", "tr"));
    } else if (how == QLatin1String("object")) {
        QVERIFY(!AtomicFile::write_object(path, next));
    } else if (how == QLatin1String("write")) {
        QVERIFY(!AtomicFile::write(path, next_bytes));
    } else {
        auto report = std::make_shared<AtomicFile::Report>();
        {
            auto writer = how == QLatin1String("writer") ? std::make_unique<AtomicFile::Writer>() : nullptr;
            AtomicFile::write_behind(path, next_bytes, owner_only, report);
        }
        QCOMPARE(report->take(), std::optional(AtomicFile::Outcome::DiskFull));
    }
    QCOMPARE(read_file(path), good);
    QStringList left = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList{QFileInfo(path).fileName()});
}

// The copy of a later version's save cannot be made while the disk is full; the save is not
// written over before it is.
void TestFullDisk::later_save_is_copied_aside_before_it_is_written_over()
{
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP(kNoMount);
    const QByteArray later = R"({"version":99,"cash":500,"pets":{"cat":"Tekir"}})";
    const QString save = disk.path("save.json");
    QVERIFY(write_file(save, later));
    QVERIFY(disk.fill());

    GameFixture f;
    GameState game(f.config, f.i18n.get(), nullptr, disk.path(), [&f] { return f.now; }, f.random);
    game.initialize();
    QCOMPARE(game.cash, 500.0);
    game.save_local();
    QCOMPARE(disk.files(), QStringList{"save.json"});

    disk.free();
    game.save_local();
    QCOMPARE(read_file(disk.path("save.json.v99")), later);
    const QJsonObject written = QJsonDocument::fromJson(read_file(save)).object();
    QCOMPARE(written.value("version").toInt(), GameState::SAVE_VERSION);
    QCOMPARE(written.value("pets"), QJsonValue(QJsonObject{{"cat", "Tekir"}}));
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
