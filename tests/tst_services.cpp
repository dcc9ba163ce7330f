/*
 * Builds Services in a temporary directory and checks how its lifetime, its options and its frame
 * signal affect what service<T>() returns. A test prepares the directory, constructs Services from
 * options_in and asks for services by type; a null answer means that one was not built. The first
 * test expects no current Services when it starts, so no such object may outlive its test.
 */
#include "core/FrameDriver.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/OtaManager.h"
#include "core/Services.h"
#include "core/SoundManager.h"
#include "core/ThemeManager.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The owner of the services: start-up order, subsets, the checked accessor and the frame driver.
class TestServices : public QObject {
    Q_OBJECT

private slots:
    void builds_every_service_in_order();
    void subsets_leave_the_rest_absent_data();
    void subsets_leave_the_rest_absent();
    void frame_driver_feeds_the_game();
};

namespace {

// Fixes the clock, seed and device id and turns audio output off, so results don't depend on the
// machine. Only the path is passed on, so dir must outlive the Services built from it; declaring
// dir first ensures that, as locals are destroyed in reverse order.
Services::Options options_in(const QTemporaryDir& dir, unsigned parts = Services::All)
{
    Services::Options options;
    options.data_dir = dir.path();
    options.unix_now = [] { return qint64(1'800'000'000); };
    options.seed = 3;
    options.audio_output = false;
    options.parts = parts;
    options.platform_device_id = [] { return QStringLiteral("test-machine"); };
    return options;
}

} // namespace

void TestServices::builds_every_service_in_order()
{
    QTemporaryDir dir;
    // The game state starts from the save that is already there, in the saved language.
    QFile save(dir.filePath("save.json"));
    QVERIFY(save.open(QIODevice::WriteOnly));
    save.write(R"({"shop_name":"Bereket Manavı","cash":777})");
    // Closing flushes the buffered bytes, so the services find complete files when they start.
    save.close();
    QFile settings(dir.filePath("settings.json"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"lang":"en","is_dark":true})");
    settings.close();

    QVERIFY(!Services::current());
    {
        Services services(options_in(dir));
        QCOMPARE(Services::current(), &services);
        QVERIFY(service<FrameDriver>());
        QVERIFY(service<GameConfig>());
        QCOMPARE(service<I18n>()->lang(), QStringLiteral("en"));
        QVERIFY(service<ThemeManager>()->is_dark());
        QVERIFY(service<SoundManager>());
        QCOMPARE(service<GameState>()->shop_name, QStringLiteral("Bereket Manavı"));
        QCOMPARE(service<GameState>()->cash, 777.0);
        QVERIFY(service<GameState>()->is_initialized());
        // The line is compared with text in the saved language, so I18n has to have read
        // settings.json before the game writes it.
        QCOMPARE(service<GameState>()->gossip_log.front(), service<I18n>()->t("gossip_welcome"));
        QCOMPARE(service<OnlineManager>()->base_url, QString::fromLatin1(OnlineManager::DEFAULT_BASE_URL));
        QVERIFY(service<OnlineManager>()->device_id.startsWith("dv_"));
        QCOMPARE(service<OnlineManager>()->cached_borsa.size(), service<GameConfig>()->COMMODITIES().size());
        QVERIFY(service<OtaManager>());
        QVERIFY(QFileInfo(dir.filePath("ota")).isDir());
    }
    // The inner scope has destroyed services, so the accessor must give null instead of a dangling
    // pointer.
    QVERIFY(!Services::current());
    QVERIFY(!service<GameState>());
}

void TestServices::subsets_leave_the_rest_absent_data()
{
    QTest::addColumn<unsigned>("parts");
    QTest::addColumn<bool>("game");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("text");

    QTest::newRow("catalogue only") << unsigned(Services::Config) << false << false << false;
    QTest::newRow("game without text or sound") << unsigned(Services::Config | Services::Game) << true << false << false;
    // Game is asked for but left out because Config is missing, while Text is still built.
    QTest::newRow("game needs the catalogue") << unsigned(Services::Game | Services::Text) << false << false << true;
    QTest::newRow("online without a game") << unsigned(Services::Config | Services::Online) << false << true << false;
}

void TestServices::subsets_leave_the_rest_absent()
{
    QFETCH(unsigned, parts);
    QFETCH(bool, game);
    QFETCH(bool, online);
    QFETCH(bool, text);
    QTemporaryDir dir;
    Services services(options_in(dir, parts));
    QCOMPARE(service<GameState>() != nullptr, game);
    QCOMPARE(service<OnlineManager>() != nullptr, online);
    QCOMPARE(service<I18n>() != nullptr, text);
    QVERIFY(!service<ThemeManager>());
    QVERIFY(!service<SoundManager>());
    QVERIFY(!service<OtaManager>());
}

void TestServices::frame_driver_feeds_the_game()
{
    QTemporaryDir dir;
    Services services(options_in(dir));
    // Connected after start-up, so signals sent during construction are not counted.
    QSignalSpy changed(service<GameState>(), &GameState::state_changed);
    emit services.frames()->frame(0.25);
    QCOMPARE(changed.count(), 1);
    // With no save on disk the game begins at 250; a quarter of the 6.54885 rate adds 1.6372125,
    // which makes 251.6372125.
    QCOMPARE(service<GameState>()->cash, 250.0 + 6.54885 * 0.25);
}

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
