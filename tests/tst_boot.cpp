#include "TestHttpServer.h"
#include "TestPack.h"
#include "TestSupport.h"

#include "ui/kit/Fonts.h"
#include "boot/Boot.h"
#include "boot/BootAwning.h"
#include "core/Assets.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/OtaManager.h"
#include "core/Services.h"
#include "ui/GameWindow.h"
#include "ui/MainUI.h"
#include "ui/screens/Modals.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFontMetrics>
#include <QRawFont>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QColor kBackground(0x1C, 0x57, 0x3A);
const QColor kGold(0xF2, 0xC9, 0x4C);
const QColor kStripeEven(0xFF, 0xFF, 0xFF);
const QColor kStripeOdd(0x15, 0x44, 0x2D);

// A local port where nothing listens: the update check fails in the background.
const QString kNoServer = QStringLiteral("http://127.0.0.1:9");

// The services of a game in their own temporary directory. `prepare` writes files into the data
// directory before the services start (a save, an installed pack).
struct BootFixture : ServicesFixture {
    explicit BootFixture(const QString& server_url = kNoServer, const QString& lang = QStringLiteral("tr"),
                         const std::function<void(const QDir&)>& prepare = {})
    {
        if (prepare)
            prepare(QDir(dir.path()));
        start({.parts = Services::All,
               .lang = lang,
               .seed = 7,
               .server_url = server_url,
               .device_id = QStringLiteral("boot-test-device"),
               .unix_now = [] { return qint64(1'800'000'000); }});
    }

    void frame(double seconds) const { emit services->frames()->frame(seconds); }
};

QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

// Runs posted deletions, so the screens a switch let go are really gone.
void flush_deletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

class TestBoot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void first_frame_shows_ready_data();
    void first_frame_shows_ready();
    void hands_over_at_delay_data();
    void hands_over_at_delay();
    void session_only_for_returning_player_without_token_data();
    void session_only_for_returning_player_without_token();
    void corrupt_pack_is_discarded();
    void awning_covers_the_width_data();
    void awning_covers_the_width();

    void window_switches_from_splash_to_main_screen();
    void reload_returns_to_splash_and_game_keeps_running();
    void main_screen_is_prepared_behind_the_splash();
    void a_reload_discards_the_prepared_main_screen();
    void a_screenshot_run_builds_its_main_screen_at_the_hand_over();
    void a_pack_font_replaces_the_interface_font();
    void characters_the_face_lacks_come_from_a_system_face();
};

void TestBoot::initTestCase() { Fonts::install_application_font(); }

void TestBoot::first_frame_shows_ready_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("ready");
    QTest::newRow("tr") << "tr" << QStringLiteral("Açılıyor!");
    QTest::newRow("en") << "en" << QStringLiteral("Ready!");
}

void TestBoot::first_frame_shows_ready()
{
    QFETCH(QString, lang);
    QFETCH(QString, ready);
    BootFixture fx(kNoServer, lang);
    Boot boot{UiServices::of(Services::current())};
    boot.resize(540, 960);

    // The four steps ran before anything was painted.
    QCOMPARE(boot.status_label()->text(), ready);
    QCOMPARE(boot.progress_bar()->value(), 100.0);

    const QImage image = render(boot);
    const QRect bar(boot.progress_bar()->mapTo(&boot, QPoint(0, 0)), boot.progress_bar()->size());
    QCOMPARE(bar.size(), QSize(300, 14));
    QVERIFY(near(image.pixelColor(bar.right() - 8, bar.center().y()), kGold));
    QVERIFY(near(image.pixelColor(4, 900), kBackground));
}

void TestBoot::hands_over_at_delay_data()
{
    QTest::addColumn<QList<double>>("deltas");
    QTest::addColumn<int>("coming_frame");   // -1: no frame announces the hand-over
    QTest::addColumn<int>("handover_frame"); // -1: no hand-over in these frames

    // Announced on the frame after which one more frame of 1/60 s would reach 0.35 s.
    QTest::newRow("one long frame") << QList<double>{0.35, 0.016} << -1 << 0;
    QTest::newRow("just short, then past") << QList<double>{0.349, 0.001, 0.016} << 0 << 1;
    QTest::newRow("60 Hz") << QList<double>(30, 1.0 / 60.0) << 19 << 20;
    QTest::newRow("steps summing to 0.35") << QList<double>(8, 0.05) << -1 << 6;
    QTest::newRow("steps passing 0.35") << QList<double>{0.1, 0.1, 0.1, 0.1, 0.1} << -1 << 3;
    QTest::newRow("never reaching it") << QList<double>{0.2, 0.149999} << 1 << -1;
    QTest::newRow("a stalled first frame") << QList<double>{0.0, 0.0, 2.5} << -1 << 2;
}

void TestBoot::hands_over_at_delay()
{
    QFETCH(QList<double>, deltas);
    QFETCH(int, coming_frame);
    QFETCH(int, handover_frame);
    BootFixture fx; // no server: the hand-over does not wait for the network
    Boot boot{UiServices::of(Services::current())};
    QSignalSpy coming(&boot, &Boot::handover_coming);
    QSignalSpy handover(&boot, &Boot::handover_requested);

    for (int i = 0; i < deltas.size(); ++i) {
        fx.frame(deltas[i]);
        QCOMPARE(coming.count(), coming_frame >= 0 && i >= coming_frame ? 1 : 0);
        const bool due = handover_frame >= 0 && i >= handover_frame;
        QCOMPARE(boot.handover_made(), due);
        QCOMPARE(handover.count(), due ? 1 : 0);
    }
    QCOMPARE(boot.status_label()->text(), QStringLiteral("Açılıyor!"));
}

void TestBoot::session_only_for_returning_player_without_token_data()
{
    QTest::addColumn<bool>("welcome_done");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("guest_call");

    QTest::newRow("returning player with a token") << true << "tok-1" << false;
    QTest::newRow("new player") << false << "" << false;
    QTest::newRow("new player with a token") << false << "tok-1" << false;
    QTest::newRow("returning player without a token") << true << "" << true;
}

void TestBoot::session_only_for_returning_player_without_token()
{
    QFETCH(bool, welcome_done);
    QFETCH(QString, token);
    QFETCH(bool, guest_call);
    TestHttpServer server;
    QVERIFY(server.is_listening());
    server.route("POST", "/api/auth/guest",
                 TestHttpServer::json({{"ok", true}, {"token", "tok-new"}, {"player_id", 11}}));
    BootFixture fx(server.base_url());
    GameState* game = fx.services->game();
    OnlineManager* online = fx.services->online();
    game->has_completed_welcome = welcome_done;
    game->shop_name = QStringLiteral("Manav Cemil");
    online->auth_token = token;

    Boot boot{UiServices::of(Services::current())};
    QCOMPARE(online->guest_auth_in_flight(), guest_call);
    // The update check always goes out; it shows the requests have had their time.
    QVERIFY(QTest::qWaitFor([&] { return server.count(QStringLiteral("/ota/manifest.json")) == 1; }, 3000));
    if (guest_call)
        QVERIFY(QTest::qWaitFor([&] { return server.count(QStringLiteral("/api/auth/guest")) == 1; }, 3000));
    QTest::qWait(150);

    QStringList api_calls;
    for (const TestHttpServer::Request& r : server.requests())
        if (r.path.startsWith(QLatin1String("/api/")))
            api_calls << r.path;
    if (!guest_call) {
        QCOMPARE(api_calls, QStringList());
        return;
    }
    // The sign-in comes first; what the new session does next is the online client's business.
    QCOMPARE(api_calls.value(0), QStringLiteral("/api/auth/guest"));
    QCOMPARE(api_calls.count(QStringLiteral("/api/auth/guest")), 1);
    QCOMPARE(server.requests_to(QStringLiteral("/api/auth/guest")).first().json().value("shop_name").toString(),
             QStringLiteral("Manav Cemil"));
}

void TestBoot::corrupt_pack_is_discarded()
{
    BootFixture fx(kNoServer, QStringLiteral("en"), [](const QDir& data) {
        write_file(data.filePath("ota/patch.pck"), QByteArray("qres") + QByteArray(200, '\x7f'));
        write_file(data.filePath("ota/state.json"),
                   QJsonDocument(QJsonObject{{"pck_version", "1.0.4"}, {"pck_sha256", QString(64, 'a')},
                                             {"config_version", "1.0.2"}})
                       .toJson(QJsonDocument::Compact));
    });
    OtaManager* ota = fx.services->ota();

    QTest::ignoreMessage(QtWarningMsg, "OTA PCK SHA-256 mismatch, clearing corrupt pack.");
    Boot boot{UiServices::of(Services::current())};
    QSignalSpy handover(&boot, &Boot::handover_requested);

    QVERIFY(!QFile::exists(ota->pck_path()));
    QVERIFY(Assets::mounted_pack().isEmpty());
    QCOMPARE(ota->installed_pck_version, QStringLiteral("1.0.0"));
    QFile state(ota->state_path());
    QVERIFY(state.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(state.readAll()).object();
    QCOMPARE(saved.value("pck_version").toString(), QStringLiteral("1.0.0"));
    QCOMPARE(saved.value("pck_sha256").toString(), QString());
    QCOMPARE(saved.value("config_version").toString(), QStringLiteral("1.0.2"));

    // The splash carries on as usual.
    QCOMPARE(boot.status_label()->text(), QStringLiteral("Ready!"));
    QCOMPARE(boot.progress_bar()->value(), 100.0);
    fx.frame(0.35);
    QCOMPARE(handover.count(), 1);
}

void TestBoot::awning_covers_the_width_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("stripes");

    QTest::newRow("canvas width") << 540 << 15;
    QTest::newRow("one pixel past a stripe") << 541 << 16;
    QTest::newRow("very wide") << 3001 << 84;
}

void TestBoot::awning_covers_the_width()
{
    QFETCH(int, width);
    QFETCH(int, stripes);
    BootFixture fx;
    Boot boot{UiServices::of(Services::current())};
    boot.resize(width, 700);
    const QImage image = render(boot);

    QCOMPARE(boot.awning()->width(), width);
    QCOMPARE(boot.awning()->stripe_count(), stripes);
    // The rightmost pixel column is covered by the last stripe, even when that stripe is cut.
    const int last = (width - 1) / 36;
    QVERIFY(near(image.pixelColor(width - 1, 10), last % 2 == 0 ? kStripeEven : kStripeOdd));
    // The hem: the lowest point of a stripe's disc, and the background between two discs.
    QVERIFY(near(image.pixelColor(18, 44), kStripeEven));
    QVERIFY(near(image.pixelColor(36, 42), kBackground));
}

void TestBoot::window_switches_from_splash_to_main_screen()
{
    BootFixture fx;
    GameWindow window;
    QCOMPARE(window.sizeHint(), QSize(540, 960));
    QVERIFY(window.boot());
    QVERIFY(!window.main_ui());
    // The icon comes from the assets after the splash has mounted the installed pack.
    QVERIFY(!window.windowIcon().isNull());

    QPointer<Boot> boot = window.boot();
    fx.frame(0.2);
    QVERIFY(window.boot());
    fx.frame(0.2);
    QVERIFY(!window.boot());
    QVERIFY(window.main_ui());
    QCOMPARE(window.main_ui()->parentWidget(), &window);
    flush_deletions();
    QVERIFY(!boot);
}

void TestBoot::reload_returns_to_splash_and_game_keeps_running()
{
    BootFixture fx;
    GameState* game = fx.services->game();
    game->has_completed_welcome = true;
    GameWindow window;
    fx.frame(0.35);
    QPointer<MainUI> first = window.main_ui();
    QVERIFY(first);

    fx.services->ota()->reload_to_apply_ota();
    QVERIFY(window.boot());
    QVERIFY(!window.main_ui());
    flush_deletions();
    QVERIFY(!first);

    // The game ticks on behind the splash and then behind the new main screen.
    QSignalSpy ticks(game, &GameState::state_changed);
    const double earned = game->lifetime_earnings;
    fx.frame(0.3);
    QVERIFY(window.boot());
    fx.frame(0.3);
    QPointer<MainUI> second = window.main_ui();
    QVERIFY(second);
    fx.frame(0.3);
    QCOMPARE(fx.services->game(), game);
    QVERIFY(ticks.count() >= 3);
    QVERIFY(game->lifetime_earnings > earned);
    QCOMPARE(window.main_ui(), second.data());
}

// Shows the window and runs events until the splash has painted and the window has had its turn.
bool show_splash(GameWindow& window)
{
    window.resize(540, 960);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QTest::qWait(50);
    return true;
}

void TestBoot::main_screen_is_prepared_behind_the_splash()
{
    BootFixture fx;
    GameWindow window;
    QSignalSpy prepared(&window, &GameWindow::main_ui_prepared);
    QVERIFY(show_splash(window));
    QTRY_COMPARE(prepared.count(), 1);

    // Built and already greeting the new player, but behind the splash until the hand-over.
    QPointer<MainUI> waiting = window.prepared_main_ui();
    QVERIFY(waiting);
    QVERIFY(window.boot());
    QVERIFY(window.boot()->isVisible());
    QVERIFY(!window.main_ui());
    QVERIFY(!waiting->isVisible());
    QVERIFY(waiting->modals()->is_open());
    QCOMPARE(waiting->modals()->active_id(), ModalId::Welcome);
    // Showing the window again does not bring it up early.
    window.hide();
    window.show();
    QVERIFY(!waiting->isVisible());

    // Painted off screen once more on the frame before the hand-over, still hidden.
    PaintCounter paints(waiting);
    fx.frame(0.30);
    QCOMPARE(paints.count, 0);
    fx.frame(0.04);
    QCOMPARE(paints.count, 1);
    QVERIFY(!waiting->isVisible());

    fx.frame(0.01);
    QCOMPARE(window.main_ui(), waiting.data());
    QVERIFY(!window.prepared_main_ui());
    QVERIFY(waiting->isVisible());
    flush_deletions();
    QCOMPARE(window.findChildren<MainUI*>().size(), 1);
    QVERIFY(waiting->modals()->is_open());
}

void TestBoot::a_reload_discards_the_prepared_main_screen()
{
    BootFixture fx;
    GameWindow window;
    QSignalSpy prepared(&window, &GameWindow::main_ui_prepared);
    QVERIFY(show_splash(window));
    QTRY_COMPARE(prepared.count(), 1);
    QPointer<MainUI> stale = window.prepared_main_ui();

    // The new splash prepares a screen of its own, with the assets the reload brought.
    fx.services->ota()->reload_to_apply_ota();
    flush_deletions();
    QVERIFY(!stale);
    QTRY_COMPARE(prepared.count(), 2);
    fx.frame(0.35);
    QVERIFY(window.main_ui());
    flush_deletions();
    QCOMPARE(window.findChildren<MainUI*>().size(), 1);
}

void TestBoot::a_screenshot_run_builds_its_main_screen_at_the_hand_over()
{
    BootFixture fx;
    QTemporaryDir shots;
    GameWindow window(shots.path());
    QVERIFY(show_splash(window));
    // The tour starts with its main screen and would photograph the splash from behind it.
    QVERIFY(!window.prepared_main_ui());
    QVERIFY(window.findChildren<MainUI*>().isEmpty());
    fx.frame(0.35);
    QVERIFY(window.main_ui());
}

void TestBoot::a_pack_font_replaces_the_interface_font()
{
    QFile mono(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    if (!mono.open(QIODevice::ReadOnly))
        QSKIP("fonts-dejavu-core has no monospaced face here");
    QTemporaryDir dir;
    const QString pack = dir.filePath(QStringLiteral("patch.pck"));
    QVERIFY(!TestPack::build(dir.filePath(QStringLiteral("pack")), {{"assets/fonts/AppFont.ttf", mono.readAll()}}, pack)
                 .isEmpty());
    auto family = [] { return QFontInfo(QGuiApplication::font()).family(); };
    // The game's own face, not a system font of the same glyphs, and without hinting programs.
    QCOMPARE(family(), QStringLiteral("Zerbostan Sans"));
    QVERIFY(QRawFont::fromFont(QGuiApplication::font()).fontTable("fpgm").isEmpty());

    // A reload with the same files keeps the face; a pack with another font file brings it in.
    Fonts::install_application_font();
    QCOMPARE(family(), QStringLiteral("Zerbostan Sans"));
    QVERIFY(Assets::mount_pack(pack));
    Fonts::install_application_font();
    QCOMPARE(family(), QStringLiteral("DejaVu Sans Mono"));
    Fonts::install_application_font();
    QCOMPARE(family(), QStringLiteral("DejaVu Sans Mono"));

    // Without the pack the packaged face is back.
    Assets::unmount_pack();
    Fonts::install_application_font();
    QCOMPARE(family(), QStringLiteral("Zerbostan Sans"));
}

void TestBoot::characters_the_face_lacks_come_from_a_system_face()
{
    // Mathematical bold capitals: not in the game's face, but in DejaVu Serif Bold of fonts-dejavu-core.
    constexpr char32_t kBoldA = 0x1D400;
    if (!QFile::exists(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf")))
        QSKIP("fonts-dejavu-core has no bold serif face here");
    Fonts::install_application_font();
    // A widget's font, as the labels set theirs: the face and its fallbacks come from the application.
    QWidget widget;
    auto font = [&widget] {
        QFont f = widget.font();
        f.setPixelSize(20);
        return f;
    };
    QVERIFY(!QRawFont::fromFont(font()).supportsCharacter(kBoldA));
    QVERIFY(!QFontMetrics(font()).inFontUcs4(kBoldA));

    // Text the face covers changes nothing; a character it lacks brings in a face that has it.
    const QStringList families = QGuiApplication::font().families();
    Fonts::cover(QStringLiteral("Kasa ₺ 1.234 • İyi günler"));
    QCOMPARE(QGuiApplication::font().families(), families);
    Fonts::cover(QStringLiteral("Bold ") + QString::fromUcs4(&kBoldA, 1));
    // Widgets take up the application font's new list of faces with the next events.
    QCoreApplication::processEvents();
    QVERIFY(QFontMetrics(font()).inFontUcs4(kBoldA));
    QCOMPARE(QFontInfo(font()).family(), QStringLiteral("Zerbostan Sans"));
}

QTEST_MAIN(TestBoot)
#include "tst_boot.moc"
