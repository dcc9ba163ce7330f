/*
 * Checks the modal for visiting another player's shop, from its placeholder to the server's record
 * and the gift button. The modal opens at once from a payload with player id and name, showing
 * "..."; the online client's shop_visited signal later brings the record that fills the info line,
 * the gift button and the diorama. A local test server supplies the answers, so tests register a
 * route before the request and then wait on a signal spy. Much of the code covers timing: records
 * that fail, come after the modal has gone, or arrive after a gift was pressed.
 */
#include "ui/kit/Fonts.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/Services.h"
#include "core/ThemeManager.h"
#include "ui/screens/Modals.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "visuals/ShopDiorama.h"

#include "ModalTestSupport.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The online client signed in as player 7.
struct VisitFixture : ModalHostFixture {
    // Starts the host with the online parts, then signs in by setting token and player id
    // directly, with no login request.
    explicit VisitFixture(const QString& lang = QStringLiteral("tr"))
    {
        start_host(
            {.parts = ONLINE_GAME_PARTS, .lang = lang, .seed = 3, .device_id = QStringLiteral("visit-test-device")});
        // Shorter than the 3000 ms the tests wait on their spies, so a request that times out ends
        // within that wait.
        online().set_request_timeout_ms(2000);
        online().auth_token = QStringLiteral("tok-visit");
        online().player_id = 7;
    }

    OnlineManager& online() const { return *services->online(); }

    // As the online hall does it: the modal first, then the request for the same player.
    void visit(qint64 player_id, const QString& name)
    {
        host->open_modal(QStringLiteral("visit_shop"),
                         {{QStringLiteral("player_id"), player_id}, {QStringLiteral("shop_name"), name}});
        online().visit_shop(player_id);
    }
    // Register the answer before calling visit(). The route matches the path alone, so it answers
    // for whichever player is asked for, and a status other than 200 also sets "ok" to false.
    void answer_visit(const QJsonObject& shop, int status = 200)
    {
        server.route("GET", QStringLiteral("/api/shop/visit"),
                     TestHttpServer::json({{"ok", status == 200}, {"shop", shop}}, status));
    }
    // These three look the widget up anew at each call, so they find the modal now open, not one
    // it replaced. diorama() gives null when no visit modal is there, which a test below relies
    // on.
    UiLabel* info() const { return named<UiLabel>("visit_info"); }
    UiButton* gift() const { return named<UiButton>("visit_gift"); }
    ShopDiorama* diorama() const { return named<ShopDiorama>("visit_diorama"); }
};

// The fractions exercise rounding: 12.5 shows as +13 and 37.6 as 38. The gift flag is left out on
// purpose for the rows that need it missing; others add it through with().
const QJsonObject BAZAAR_SHOP{
    {"shop_name", "Bostan Manav"},
    {"net_rate", 12.5},
    {"popularity", 37.6},
    {"active_branch", "carsi"},
    {"mascots", QJsonArray{"kedi"}},
};

// Takes the object by value, so the shared constant stays unchanged. An existing key is replaced,
// a new one added.
QJsonObject with(QJsonObject shop, const QString& key, const QJsonValue& value)
{
    shop.insert(key, value);
    return shop;
}

} // namespace

class TestVisitModal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::install_application_font(); }

    void opens_at_once_data();
    void opens_at_once();
    void record_fills_in_data();
    void record_fills_in();
    void failed_visit_keeps_the_placeholder();
    void record_after_close_or_replace_changes_nothing_data();
    void record_after_close_or_replace_changes_nothing();
    void gift_press_data();
    void gift_press();
    void one_gift_per_opening();

    void gallery();
};

void TestVisitModal::opens_at_once_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QVariantMap>("payload");
    QTest::addColumn<QString>("banner");

    QTest::newRow("tr") << "tr" << QVariantMap{{"player_id", 42}, {"shop_name", "Bostan Manav"}}
                        << "Ziyaret: Bostan Manav";
    QTest::newRow("en") << "en" << QVariantMap{{"player_id", 42}, {"shop_name", "Bostan Manav"}}
                        << "Visiting: Bostan Manav";
    // Without a name the banner falls back to this one, in English too.
    QTest::newRow("no name") << "en" << QVariantMap{{"player_id", 42}} << "Visiting: Komşu Manav";
}

void TestVisitModal::opens_at_once()
{
    QFETCH(QString, lang);
    QFETCH(QVariantMap, payload);
    QFETCH(QString, banner);

    VisitFixture f(lang);
    // Opened without a request, so what shows comes from the payload alone.
    f.host->open_modal(QStringLiteral("visit_shop"), payload);
    QVERIFY(f.host->is_open());
    QVERIFY(f.label(banner));
    QCOMPARE(f.info()->text(), QStringLiteral("..."));
    QCOMPARE(f.gift()->text(), f.text("hal_visit_gift"));
    QVERIFY(f.gift()->isEnabled());
    QVERIFY(f.diorama()->visiting_mode());
    // The payload reaches the diorama as given: the banner's fallback name is not added to it.
    QCOMPARE(f.diorama()->visiting_data(), payload);
    QVERIFY(f.diorama()->height() >= 260);
}

void TestVisitModal::record_fills_in_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QJsonObject>("shop");
    QTest::addColumn<QString>("info");
    QTest::addColumn<bool>("gift_enabled");

    // A missing flag counts as permission; only an explicit false in the record disables the gift.
    QTest::newRow("tr, no gift flag") << "tr" << BAZAAR_SHOP << "Bostan Manav  •  +13 ₺/sn  •  Popülerlik: 38" << true;
    QTest::newRow("en, gift allowed") << "en" << with(BAZAAR_SHOP, "can_gift_today", true)
                                      << "Bostan Manav  •  +13 ₺/s  •  Popülerlik: 38" << true;
    QTest::newRow("gift given today") << "tr" << with(BAZAAR_SHOP, "can_gift_today", false)
                                      << "Bostan Manav  •  +13 ₺/sn  •  Popülerlik: 38" << false;
    // A loss keeps its own minus sign and gets no plus in front.
    QTest::newRow("losing money") << "tr" << with(BAZAAR_SHOP, "net_rate", -3.0)
                                  << "Bostan Manav  •  -3 ₺/sn  •  Popülerlik: 38" << true;
    // Missing fields become an empty name and zeros. The name from the payload is not kept, and
    // zero still gets a plus.
    QTest::newRow("bare record") << "tr" << QJsonObject{} << "  •  +0 ₺/sn  •  Popülerlik: 0" << true;
}

void TestVisitModal::record_fills_in()
{
    QFETCH(QString, lang);
    QFETCH(QJsonObject, shop);
    QFETCH(QString, info);
    QFETCH(bool, gift_enabled);

    VisitFixture f(lang);
    QSignalSpy visited(&f.online(), &OnlineManager::shop_visited);
    f.answer_visit(shop);
    f.visit(42, QStringLiteral("Bostan Manav"));
    // The answer can arrive only once the event loop runs, so starting to wait after the request
    // misses nothing.
    QVERIFY(visited.wait(3000));
    QCOMPARE(f.server.requests_to(QStringLiteral("/api/shop/visit")).first().query.queryItemValue("player_id"),
             QStringLiteral("42"));
    QCOMPARE(f.info()->text(), info);
    QCOMPARE(f.gift()->isEnabled(), gift_enabled);
    // The server's answer has no player_id; the record handed on has the id that was asked for.
    QCOMPARE(f.diorama()->visiting_data(), with(shop, "player_id", 42).toVariantMap());
    // A record without an active branch leaves the diorama in "mahalle".
    QCOMPARE(f.diorama()->branch_id(), shop.isEmpty() ? QStringLiteral("mahalle") : QStringLiteral("carsi"));
}

void TestVisitModal::failed_visit_keeps_the_placeholder()
{
    VisitFixture f;
    QSignalSpy feedback(&f.online(), &OnlineManager::action_feedback);
    f.answer_visit(BAZAAR_SHOP, 500);
    f.visit(42, QStringLiteral("Bostan Manav"));
    // A failed visit is reported through this signal, so it marks the moment when the modal could
    // have changed.
    QVERIFY(feedback.wait(3000));
    QCOMPARE(f.info()->text(), QStringLiteral("..."));
    QVERIFY(f.gift()->isEnabled());
    // The diorama keeps the payload's name, and its starting branch since no record named another.
    QCOMPARE(f.diorama()->visiting_data().value("shop_name").toString(), QStringLiteral("Bostan Manav"));
    QCOMPARE(f.diorama()->branch_id(), QStringLiteral("mahalle"));
}

void TestVisitModal::record_after_close_or_replace_changes_nothing_data()
{
    QTest::addColumn<QString>("then"); // what happens before the record arrives

    QTest::newRow("closed") << "close";
    QTest::newRow("replaced by the gift modal") << "gift";
    QTest::newRow("replaced by the settings modal") << "settings";
    QTest::newRow("replaced by the visit of another shop") << "visit";
}

void TestVisitModal::record_after_close_or_replace_changes_nothing()
{
    QFETCH(QString, then);

    VisitFixture f;
    QSignalSpy visited(&f.online(), &OnlineManager::shop_visited);
    // The flag is false so that a record reaching the wrong modal would show as a disabled gift
    // button.
    f.answer_visit(with(BAZAAR_SHOP, "can_gift_today", false));
    f.visit(42, QStringLiteral("Bostan Manav"));
    // No events are processed between the request and this step, so the modal has changed before
    // the answer is handled.
    if (then == QLatin1String("close"))
        f.host->close_modal();
    else if (then == QLatin1String("visit"))
        f.host->open_modal(QStringLiteral("visit_shop"), {{"player_id", 43}, {"shop_name", "Köşe Bakkal"}});
    else
        f.host->open_modal(then);
    // The record still arrives and is announced; the test is about the modal ignoring it, not
    // about a cancelled request.
    QVERIFY(visited.wait(3000));
    QCOMPARE(visited.first().first().toJsonObject().value("player_id").toInteger(), 42);
    // Widgets released with deleteLater() stay findable until this event is delivered, so flush it
    // before looking for the diorama.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(f.host->is_open(), then != QLatin1String("close"));
    if (then == QLatin1String("visit")) {
        // The other shop's modal still waits for its own record.
        QCOMPARE(f.info()->text(), QStringLiteral("..."));
        QVERIFY(f.gift()->isEnabled());
        return;
    }
    QCOMPARE(f.host->active_id(), then == QLatin1String("close") ? std::nullopt : modal_id_from_text(then));
    QVERIFY(!f.diorama());

    // A visit opened afterwards starts from its payload alone.
    f.host->open_modal(QStringLiteral("visit_shop"), {{"player_id", 44}, {"shop_name", "Köşe Bakkal"}});
    // Had the earlier record been kept, the info line would be filled and the gift disabled.
    QCOMPARE(f.info()->text(), QStringLiteral("..."));
    QVERIFY(f.gift()->isEnabled());
    QCOMPARE(f.diorama()->visiting_data().value("shop_name").toString(), QStringLiteral("Köşe Bakkal"));
}

void TestVisitModal::gift_press_data()
{
    QTest::addColumn<qint64>("player_id");
    QTest::addColumn<bool>("sent");

    // A press with id 0 sends nothing and leaves the button enabled.
    QTest::newRow("a neighbour") << qint64(42) << true;
    QTest::newRow("no id") << qint64(0) << false;
}

void TestVisitModal::gift_press()
{
    QFETCH(qint64, player_id);
    QFETCH(bool, sent);

    VisitFixture f;
    QSignalSpy feedback(&f.online(), &OnlineManager::action_feedback);
    f.server.route("POST", QStringLiteral("/api/shop/visit_gift"), TestHttpServer::json({{"ok", true}}));
    // Read before the press, as the reward is checked as a difference.
    const int apples = f.game().golden_apples;
    f.host->open_modal(QStringLiteral("visit_shop"), {{"player_id", player_id}, {"shop_name", "Bostan Manav"}});
    f.press(f.gift());

    // Checked before waiting: the button is disabled by the press itself, not by the server's
    // answer.
    QCOMPARE(f.gift()->isEnabled(), !sent);
    if (sent) {
        QVERIFY(feedback.wait(3000));
        QCOMPARE(f.server.requests_to(QStringLiteral("/api/shop/visit_gift")).size(), 1);
        QCOMPARE(f.server.requests_to(QStringLiteral("/api/shop/visit_gift")).first().json(),
                 (QJsonObject{{"target_player_id", 42}}));
        // The giver gains one golden apple, though the server's answer says nothing but "ok".
        QCOMPARE(f.game().golden_apples, apples + 1);
    } else {
        // No signal tells that nothing was sent, so give a mistaken request time to reach the
        // server before counting.
        QTest::qWait(150);
        QCOMPARE(f.server.count(QStringLiteral("/api/shop/visit_gift")), 0);
        QCOMPARE(feedback.size(), 0);
        QCOMPARE(f.game().golden_apples, apples);
    }
}

void TestVisitModal::one_gift_per_opening()
{
    VisitFixture f;
    QSignalSpy visited(&f.online(), &OnlineManager::shop_visited);
    f.server.route("POST", QStringLiteral("/api/shop/visit_gift"), TestHttpServer::json({{"ok", true}}));
    f.answer_visit(with(BAZAAR_SHOP, "can_gift_today", true));
    // Opened without a request, so the gift is pressed while the modal still waits for its record.
    f.host->open_modal(QStringLiteral("visit_shop"), {{"player_id", 42}, {"shop_name", "Bostan Manav"}});
    f.press(f.gift());
    QVERIFY(!f.gift()->isEnabled());

    // The record, sent before the server knew of the gift, still allows one.
    f.online().visit_shop(42);
    QVERIFY(visited.wait(3000));
    // The press outranks the record: can_gift_today is true in it, yet the button stays disabled.
    QVERIFY(!f.gift()->isEnabled());
    // Shows that the record was applied, so the button did not stay disabled merely because the
    // record was ignored.
    QVERIFY(f.info()->text().startsWith(QStringLiteral("Bostan Manav")));
}

// Writes pictures for a person to look at and compares nothing. Two languages in light and dark
// give four files, such as visit_tr_dark.png; without the environment variable the test is
// skipped.
void TestVisitModal::gallery()
{
    const QString out = qEnvironmentVariable("ZERBOSTAN_GALLERY");
    if (out.isEmpty())
        QSKIP("set ZERBOSTAN_GALLERY to a directory to render the visit modal");
    QDir().mkpath(out);
    for (const char* lang : {"tr", "en"}) {
        for (bool dark : {false, true}) {
            VisitFixture f(QString::fromLatin1(lang));
            // Set before the modal opens, so its widgets are built with the palette being
            // pictured.
            f.services->theme()->set_dark(dark);
            f.host->open_modal(QStringLiteral("visit_shop"),
                               {{"player_id", 42}, {"shop_name", "Bostan Manav ve Oğulları Taze Meyve"}});
            // Emits the client's signal directly, so the pictures need no server answer.
            emit f.online().shop_visited(with(with(BAZAAR_SHOP, "shop_name", "Bostan Manav ve Oğulları Taze Meyve"),
                                              "can_gift_today", true));
            // Lets pending layout and paint events run before the picture is taken.
            QTest::qWait(30);
            QImage image(f.screen.size(), QImage::Format_ARGB32);
            // A new QImage holds uninitialised pixels, and render() below draws the children
            // without the window background, so the theme's background is painted first.
            image.fill(QColor::fromRgba(f.services->theme()->get_color(QStringLiteral("bg"))));
            f.screen.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            image.save(QDir(out).filePath(QStringLiteral("visit_%1_%2.png")
                                              .arg(QLatin1String(lang), dark ? QLatin1String("dark") : QLatin1String("light"))));
        }
    }
}

QTEST_MAIN(TestVisitModal)
#include "tst_visit_modal.moc"
