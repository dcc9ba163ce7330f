/*
 * Exercises the dated copies of the save, first through SaveBackups alone and then through a
 * running game. Time comes from the fixture's now, which moves when a test changes it, so
 * intervals are exact and a copy's file name can be predicted. Several tests place files in the
 * folder before start(), because leftovers are cleared and a damaged save is noticed there. Failed
 * writes are provoked by putting a folder where the next copy would go.
 */
#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/SaveBackups.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPoint>
#include <QtTest>

namespace {

void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed check in this helper is recorded but returns from the helper alone; the calling
    // test runs on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    // A missing file and an empty one both give an empty array, so compare with content that is
    // not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The name carries the time of the copy in Unix seconds: kept at 1000, it is
// backups/save-1000.json.
QString backup_path(const GameFixture& f, qint64 kept_unix)
{
    return f.path(QStringLiteral("backups/save-%1.json").arg(kept_unix));
}

QList<qint64> kept_times(const SaveBackups& backups)
{
    QList<qint64> times;
    for (const SaveBackups::Entry& entry : backups.list())
        times << entry.kept_unix;
    return times;
}

// Earnings follow from the day, so day 12 gives 30000. The same arguments give the same bytes,
// which lets tests compare files directly.
QByteArray backup_of(const QString& shop, int day)
{
    return QJsonDocument(QJsonObject{{"shop_name", shop}, {"day_count", day}, {"lifetime_earnings", 2500.0 * day}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Copies of the save under backups/: when they are kept, how many stay, and the offer of one when
// the save file is damaged.
class TestBackups : public QObject {
    Q_OBJECT

private slots:
    void kept_once_a_day_at_most_every_ten_minutes_data();
    void kept_once_a_day_at_most_every_ten_minutes();
    void a_day_of_play_keeps_one();
    void only_the_newest_ten_stay();
    void a_failed_write_leaves_the_older_copies();
    void a_copy_cut_short_is_cleared_at_start();
    void damaged_save_offers_the_newest_readable_backup_data();
    void damaged_save_offers_the_newest_readable_backup();
    void replacing_keeps_the_running_game_and_loads_over_a_new_game();
    void replacing_is_refused_when_the_running_game_cannot_be_kept();
};

void TestBackups::kept_once_a_day_at_most_every_ten_minutes_data()
{
    // Each step: x seconds later and y game days later, then a save.
    QTest::addColumn<QList<QPoint>>("steps");
    QTest::addColumn<QList<qint64>>("kept"); // seconds after the start, newest first

    QTest::newRow("the first save") << QList<QPoint>{{0, 0}} << QList<qint64>{0};
    QTest::newRow("same day, an hour later") << QList<QPoint>{{0, 0}, {3600, 0}} << QList<qint64>{0};
    // 599 seconds is one short of the ten-minute floor; the next row has exactly 600 and is kept.
    QTest::newRow("next day, within ten minutes") << QList<QPoint>{{0, 0}, {599, 1}} << QList<qint64>{0};
    QTest::newRow("next day, ten minutes later") << QList<QPoint>{{0, 0}, {600, 1}} << QList<qint64>{600, 0};
    // The saves fall at 0, 300, 500 and 600 seconds. The new day comes at 300, too early, and is
    // still owed a copy when the floor is reached at 600.
    QTest::newRow("a day that came early waits for the floor")
        << QList<QPoint>{{0, 0}, {300, 1}, {200, 0}, {100, 0}} << QList<qint64>{600, 0};
    // The saves fall at 0, 100, 200, 300, 600 and 610 seconds. The one at 600 is kept; the one at
    // 610 has a new day again but comes 10 seconds after the last copy.
    QTest::newRow("many days within ten minutes keep one")
        << QList<QPoint>{{0, 0}, {100, 1}, {100, 1}, {100, 1}, {300, 1}, {10, 1}} << QList<qint64>{600, 0};
}

void TestBackups::kept_once_a_day_at_most_every_ten_minutes()
{
    QFETCH(QList<QPoint>, steps);
    QFETCH(QList<qint64>, kept);
    GameFixture f;
    GameState& game = f.start();
    const qint64 start = f.now;

    for (const QPoint& step : steps) {
        f.now += step.x();
        game.day_count += step.y();
        game.save_local();
    }

    QList<qint64> expected;
    for (qint64 offset : kept)
        expected << start + offset;
    QCOMPARE(kept_times(game.backups()), expected);
}

// Through the clock, as the game plays: a new day saves, and the save keeps a copy.
void TestBackups::a_day_of_play_keeps_one()
{
    GameFixture f;
    // This copy is exactly one minimum interval old, so the floor does not hold back the copy of
    // the new day.
    write_file(backup_path(f, f.now - SaveBackups::MIN_INTERVAL_SECONDS), backup_of("Bizim Manav", 1));
    GameState& game = f.start();
    QCOMPARE(game.backups().list().size(), 1);

    // The frames advance the game's day but not f.now, so the new copy is expected at the
    // unchanged time.
    for (double t = 0; t < GameState::DAY_LENGTH; t += 0.25)
        game.process_frame(0.25);

    QCOMPARE(game.day_count, 2);
    QCOMPARE(kept_times(game.backups()), (QList<qint64>{f.now, f.now - SaveBackups::MIN_INTERVAL_SECONDS}));
}

void TestBackups::only_the_newest_ten_stay()
{
    GameFixture f;
    SaveBackups backups(f.dir.path(), [&f] { return f.now; });
    QList<qint64> expected;
    // Makes 13 copies, for days 1 to 13. The newest ten are days 4 to 13, hence the 4 expected at
    // the back of the list.
    for (int i = 0; i < SaveBackups::KEEP + 3; ++i) {
        f.now += SaveBackups::MIN_INTERVAL_SECONDS;
        QVERIFY(backups.keep({{"day_count", i + 1}}));
        expected.prepend(f.now);
    }

    // The newest time was put in front each round, so cutting the tail drops the three oldest.
    expected.resize(SaveBackups::KEEP);
    QCOMPARE(kept_times(backups), expected);
    // Counts the files themselves, since a list cut to ten could hide old copies left on disk.
    QCOMPARE(QDir(backups.dir()).entryList(QDir::Files).size(), SaveBackups::KEEP);
    QCOMPARE(backups.list().back().summary.day, 4);
}

// A full disk, a read-only folder or, as here, something else in the copy's place.
void TestBackups::a_failed_write_leaves_the_older_copies()
{
    GameFixture f;
    QMap<QString, QByteArray> before;
    // The folder starts out full. If old copies were cleared before the new one was written, the
    // failure below would cost one of them.
    for (int i = 0; i < SaveBackups::KEEP; ++i) {
        const QString path = backup_path(f, f.now - 1000 * (i + 1));
        write_file(path, backup_of(QStringLiteral("Manav %1").arg(i), i + 1));
        before.insert(path, read_file(path));
    }
    // A folder with the name of the next copy makes the write fail whatever rights the user
    // running the test has.
    QVERIFY(QDir().mkpath(backup_path(f, f.now)));
    SaveBackups backups(f.dir.path(), [&f] { return f.now; });

    QVERIFY(!backups.keep({{"day_count", 40}}));

    QCOMPARE(backups.list().size(), SaveBackups::KEEP);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(read_file(it.key()), it.value());
}

void TestBackups::a_copy_cut_short_is_cleared_at_start()
{
    GameFixture f;
    const QString whole = backup_path(f, f.now - 3600);
    write_file(whole, backup_of("Bizim Manav", 4));
    // A copy's name with a dot and six more characters is how QSaveFile names its temporary file,
    // which stays behind when the process dies during a write.
    write_file(whole + ".a1B2c3", "{\"shop_na");
    write_file(f.path("backups/notes.txt"), "the player's own file");

    f.start();

    // Hidden files are listed too, so no leftover goes unnoticed. The list is sorted by name,
    // which puts notes.txt first.
    QCOMPARE(QDir(f.path("backups")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"notes.txt", QFileInfo(whole).fileName()}));
    QCOMPARE(read_file(whole), backup_of("Bizim Manav", 4));
}

void TestBackups::damaged_save_offers_the_newest_readable_backup_data()
{
    QTest::addColumn<QByteArray>("save");
    QTest::addColumn<QList<QByteArray>>("backups"); // newest first, an hour apart
    QTest::addColumn<int>("offered");                // index into backups; -1: none

    const QByteArray damaged = R"({"shop_name": "Bizim Ma)";
    const QByteArray newest = backup_of("Bizim Manav", 12);
    const QByteArray older = backup_of("Bizim Manav", 9);
    QTest::newRow("newest readable") << damaged << QList<QByteArray>{newest, older} << 0;
    QTest::newRow("newest damaged too, an older readable") << damaged << QList<QByteArray>{damaged, "", older} << 2;
    // "[]" is valid JSON but not an object, so it cannot be a save.
    QTest::newRow("every backup damaged") << damaged << QList<QByteArray>{damaged, "[]"} << -1;
    QTest::newRow("no backups") << damaged << QList<QByteArray>{} << -1;
    QTest::newRow("a sound save needs none") << older << QList<QByteArray>{newest} << -1;
}

void TestBackups::damaged_save_offers_the_newest_readable_backup()
{
    QFETCH(QByteArray, save);
    QFETCH(QList<QByteArray>, backups);
    QFETCH(int, offered);
    GameFixture f;
    // The save must be on disk before start(), where the damage is found and the offer is made.
    write_file(f.game->save_path(), save);
    for (int i = 0; i < backups.size(); ++i)
        write_file(backup_path(f, f.now - 3600 * (i + 1)), backups[i]);
    GameState& game = f.start();

    const std::optional<SaveBackups::Entry>& offer = game.damaged_save_offer();
    QCOMPARE(offer.has_value(), offered >= 0);
    if (!offer)
        return;
    QCOMPARE(offer->kept_unix, f.now - 3600 * (offered + 1));
    QCOMPARE(offer->summary.shop_name, QStringLiteral("Bizim Manav"));
    // The backup at index 0 is of day 12, which is 9 + 3; the older one at index 2 is of day 9.
    QCOMPARE(offer->summary.day, 9 + 3 * (offered == 0 ? 1 : 0));

    // The new game that waits for the answer pushes no backup out.
    f.now += 3600;
    // One frame as long as the autosave interval brings on a save. An hour has passed, so the
    // ten-minute floor is not what keeps a copy from being made.
    game.process_frame(GameState::AUTOSAVE_INTERVAL);
    QCOMPARE(game.backups().list().size(), backups.size());

    const std::optional<QJsonObject> chosen = SaveBackups::read(offer->path);
    QVERIFY(chosen);
    QVERIFY(game.replace_save(*chosen, false));
    QVERIFY(!game.damaged_save_offer());
    QCOMPARE(game.shop_name, QStringLiteral("Bizim Manav"));
    QCOMPARE(game.day_count, offer->summary.day);
    // The restored game is the backup's own day: no second copy of it.
    QCOMPARE(game.backups().list().size(), backups.size());
    const std::optional<QJsonObject> written = AtomicFile::read_object(game.save_path());
    QVERIFY(written);
    QCOMPARE(written->value("shop_name").toString(), QStringLiteral("Bizim Manav"));
}

void TestBackups::replacing_keeps_the_running_game_and_loads_over_a_new_game()
{
    GameFixture f;
    GameState& game = f.start();
    // Fills parts of the state that the new save does not mention. Whatever replace_save left in
    // place would show up in the comparison with a fresh game.
    game.shop_name = QStringLiteral("Eski Manav");
    game.cash = 9000;
    game.day_count = 30;
    game.find_branch("carsi")->unlocked = true;
    game.find_branch("mahalle")->upgrades.set("kasa1", 9);
    game.equipped_cosmetics.insert("hat", "hat_fez");
    game.veresiye_ledger = {{"Nuri", 100, 138, 12.5}};
    game.load_save({{"pets", "Tekir"}});
    // A minute and a half of play leaves takings, rate samples and income sources in the history.
    for (int i = 0; i < 360; ++i)
        game.process_frame(0.25);
    const QJsonObject running = game.serialize_save();
    f.now += 60;
    const QJsonObject save{{"shop_name", "Yeni Manav"}, {"cash", 40.0}, {"day_count", 3}};

    QVERIFY(game.replace_save(save));

    GameFixture other;
    // Both games need the same time before loading, or fields that depend on the clock would
    // differ.
    other.now = f.now;
    other.start().load_save(save);
    QCOMPARE(game.serialize_save(), other.game->serialize_save());
    const QList<SaveBackups::Entry> kept = game.backups().list();
    QCOMPARE(kept.front().kept_unix, f.now);
    QJsonObject backup = *SaveBackups::read(kept.front().path);
    QJsonObject expected = running;
    // The snapshot was taken 60 seconds before the replacement, so the save time is checked by
    // itself and removed from both sides before the rest is compared.
    QCOMPARE(backup.take("last_saved_unix").toInteger(), f.now);
    expected.remove("last_saved_unix");
    QCOMPARE(backup, expected);
    QCOMPARE(AtomicFile::read_object(game.save_path())->value("shop_name").toString(), QStringLiteral("Yeni Manav"));
}

void TestBackups::replacing_is_refused_when_the_running_game_cannot_be_kept()
{
    GameFixture f;
    GameState& game = f.start();
    game.shop_name = QStringLiteral("Eski Manav");
    const QJsonObject running = game.serialize_save();
    // The clock must stand still from here on, because the folder blocks the copy of this very
    // second and no other.
    QVERIFY(QDir().mkpath(backup_path(f, f.now)));

    QVERIFY(!game.replace_save({{"shop_name", "Yeni Manav"}}));

    // The refusal has to come before anything is loaded: the whole state is compared, so a
    // half-replaced game would fail too.
    QCOMPARE(game.serialize_save(), running);
}

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
