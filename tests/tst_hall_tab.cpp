/*
 * Drives the hall tab inside a real main window against a scripted HTTP server on the local
 * machine, and checks what the tab draws, which requests its buttons send and what it says when
 * the server is gone. Tests build a fresh HallFixture, open the hall, pick a sub-view by pressing
 * its pill, then read widgets back by object name. Data reaches the screen through the online
 * client's cached arrays and its updated signals, so a test either scripts an answer and waits for
 * the fetch, or writes a cache and renders or emits the signal by hand. An answer has to be
 * scripted before the fetch that should receive it. The methods ending in _data supply the rows
 * that the test of the same name reads with QFETCH.
 */
#include "ui/kit/Fonts.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/Services.h"
#include "core/SoundManager.h"
#include "core/ThemeManager.h"
#include "ui/MainUI.h"
#include "ui/screens/Modals.h"
#include "ui/screens/OnlineHalTab.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/Sparkline.h"
#include "ui/screens/TabDefs.h"
#include "ui/screens/Toast.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiTextField.h"

#include "TestHttpServer.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Expected medal colours for ranks 1 to 3 and the dark text on gold and silver. They are literals
// rather than palette entries, so leaderboard_rows compares the pills with fixed values whatever
// the theme.
const QColor GOLD{0xF2, 0xC9, 0x4C};
const QColor SILVER{0xBD, 0xC3, 0xC7};
const QColor BRONZE{0xCD, 0x7F, 0x32};
const QColor DARK_TEXT{0x1A, 0x2B, 0x22};
// The fixture signs in as this player. The JSON literals below write the same id as a bare 7 in
// player_id and seller_id, so the own-row and own-listing cases stop matching if only this
// constant changes.
constexpr qint64 OWN_ID = 7;

// Text that does not parse, or whose top level is not an array, comes back as an empty array
// without an error. A typo in one of the raw strings therefore shows up as missing rows in a test.
QJsonArray json_array(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).array(); }

// The game's services with the online client pointed at a scripted server on 127.0.0.1, and the
// main screen in a 540 x 960 window with the real hall in its last slot. The player holds a session
// as player 7.
struct HallFixture : ServicesFixture {
    // The server is a member, so it already exists when the body asks for its base URL. Services
    // come up first, then the session and the game flags are set, and the main screen is built
    // last, so it is constructed over a state that is already complete.
    explicit HallFixture(const QString& lang = QStringLiteral("tr"), bool dark = false)
    {
        start({.parts = ONLINE_GAME_PARTS,
               .lang = lang,
               .dark = dark,
               .server_url = server.base_url(),
               .device_id = QStringLiteral("hall-test-device")});
        game().has_completed_welcome = true;
        // Shorter than the waits in the tests, such as the 3000 ms for feedback in
        // offline_actions_say_so, so a request that never gets an answer has time to fail while
        // the test is still waiting for the outcome.
        online().set_request_timeout_ms(2000);
        online().auth_token = QStringLiteral("tok-hall");
        online().player_id = OWN_ID;

        ui = std::make_unique<MainUI>(UiServices::of(services.get()), QString());
        // The size is set before the window is shown, and one turn of the event loop lets the
        // first layout and paint happen, so positions used by press and widths checked by the
        // tests refer to the 540 x 960 window.
        ui->resize(540, 960);
        ui->show();
        QCoreApplication::processEvents();
    }

    OnlineManager& online() const { return *services->online(); }
    // The cast is not checked at run time: it holds as long as the tab in slot TAB_HAL is the
    // OnlineHalTab.
    OnlineHalTab& hall() const { return *static_cast<OnlineHalTab*>(ui->tab(TAB_HAL)); }
    // Translates in the language set at the moment of the call, so after set_language the expected
    // texts change along with the screen. A string kept from before the change is still in the old
    // language.
    QString text(const char* key, const QVariantMap& args = {}) const
    {
        return services->i18n()->t(QString::fromLatin1(key), args);
    }
    // Reads the theme in force now, so the same check works in light and dark, and after set_dark
    // it yields the new colours, as full_rebuild_keeps_view_and_selection needs.
    QColor color(Palette colour) const { return QColor::fromRgba(services->theme()->color(colour)); }

    // Scripts one path with a JSON body. Tests call it again for the same method and path to
    // change the answer, and the later body is the one the next fetch receives.
    void answer(const QByteArray& method, const QString& path, const QJsonObject& body)
    {
        server.route(method, path, TestHttpServer::json(body));
    }

    // Selects the hall as the navigation does and waits for the four fetches it starts to be answered.
    void show_hall()
    {
        // The count is taken before the switch so that only new requests satisfy the wait. On a
        // second call in the same test the four requests of the first visit are already recorded
        // and would otherwise end the wait at once.
        const int before = int(server.requests().size());
        ui->switch_tab(TAB_HAL);
        // This only sees the requests arrive at the server. The answers still have to travel back
        // and be rendered, which is what the settling pause afterwards allows for.
        QVERIFY(QTest::qWaitFor([&] { return server.requests().size() >= before + 4; }, 3000));
        settle();
    }

    // Lets answers already sent be delivered.
    static void settle() { QTest::qWait(120); }

    // Looked up on each call instead of being stored, because a language or theme change builds
    // the tab anew and a kept pointer would refer to the old body.
    QWidget* body() const { return hall().findChild<QWidget*>(QStringLiteral("hal_body")); }
    // The body's cards in order, the offline notice included.
    QList<QWidget*> cards() const { return body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly); }
    bool has_offline_notice() const { return body()->findChild<QWidget*>(QStringLiteral("hal_offline_card")) != nullptr; }

    // Searches the whole subtree and returns null when nothing of that type has the name. Names
    // such as "buy_1", "visit" and "listing_action" repeat from card to card, so pass the card as
    // root to reach a particular one.
    template <typename T = UiButton> T* named(QWidget* root, const char* name) const
    {
        return root->findChild<T*>(QString::fromLatin1(name));
    }
    // The concatenated name is a temporary that lives until the whole expression ends, and named
    // copies it into a QString before that, so the raw pointer stays valid for the call.
    UiButton* pill(const char* sub_id) const
    {
        return named(&hall(), (QByteArray("hal_pill_") + sub_id).constData());
    }
    // A press where the finger lands: on whatever lies on top at the middle of the widget, once the
    // widget is on screen (a freshly rendered body shows at the next turn of the event loop).
    void press(QWidget* widget)
    {
        QVERIFY(QTest::qWaitFor([widget] { return widget->isVisible(); }));
        const QPoint at = widget->mapTo(ui.get(), widget->rect().center());
        // childAt gives the topmost visible child at that point, or null outside the window. A
        // widget that is scrolled away or lies under a modal therefore fails the next check
        // instead of receiving a click no finger could make.
        QWidget* target = ui->childAt(at);
        QVERIFY2(target == widget || widget->isAncestorOf(target), "covered by another element");
        // The click goes to the child actually hit, which may be a label inside the wanted widget,
        // so the point is converted from window coordinates into that child's own.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(ui.get(), at));
    }
    // Typing into a field (any characters, unlike key clicks).
    static void type(QLineEdit* edit, const QString& text)
    {
        // insert adds at the cursor and leaves other text in place, so a test that wants to
        // replace a prefilled value clears the field first, as listing_form_parsing does.
        edit->setFocus();
        edit->insert(text);
    }

    // Collects labels at any depth, hidden ones included. Comparing the result with a one-element
    // list thus also proves that the card holds no other label.
    QStringList label_texts(QWidget* root) const
    {
        QStringList out;
        for (const UiLabel* label : root->findChildren<UiLabel*>())
            out << label->text();
        return out;
    }

    // What the body shows, card by card in the order of its layout: names, fills, texts with their
    // colours, buttons with their looks. A card kept across a fresh cache must read as a fresh one.
    QStringList describe() const
    {
        // Builds one line per card so that two states can be compared as plain string lists, and a
        // mismatch prints as readable text. The colour names have the form #rrggbb without alpha;
        // a difference in transparency is left to body_picture.
        QStringList out;
        QLayout* column = body()->layout();
        for (int i = 0; i < column->count(); ++i) {
            QWidget* card = column->itemAt(i)->widget();
            QString line = card->objectName();
            // A card that is not a RoundedPanel has no look to read, so its line carries only the
            // object name and whatever labels and buttons it contains.
            if (const auto* panel = qobject_cast<RoundedPanel*>(card))
                line += QLatin1Char(' ') + panel->look().fill.name() + panel->look().border_col.name();
            for (const UiLabel* label : card->findChildren<UiLabel*>())
                line += QStringLiteral(" [%1 %2]").arg(label->text(), label->color().name());
            for (const UiButton* button : card->findChildren<UiButton*>())
                line += QStringLiteral(" <%1 %2 %3 %4>")
                            .arg(button->objectName(), button->text(), button->looks().normal.fill.name())
                            .arg(button->isEnabled());
            out << line;
        }
        return out;
    }

    // The body's children stand in the order of its layout: the accessibility tree reads them so.
    bool children_in_layout_order() const
    {
        QLayout* column = body()->layout();
        const QList<QWidget*> children = cards();
        // Compares the counts first. A discarded card that is still a child of the body but no
        // longer in the layout fails here, and the loop below can index both sequences with the
        // same number.
        if (children.size() != column->count())
            return false;
        for (int i = 0; i < column->count(); ++i) {
            if (column->itemAt(i)->widget() != children[i])
                return false;
        }
        return true;
    }

    // The body as it paints, with the pointer away from every button.
    QImage body_picture() const
    {
        // A pointer resting on a button would paint its hover look in one picture and perhaps not
        // in the other. Moving it to the corner and running the event loop lets the leave event
        // take effect before the grab, which matters because the pictures are compared pixel by
        // pixel.
        QTest::mouseMove(ui.get(), QPoint(1, 1));
        QCoreApplication::processEvents();
        return body()->grab().toImage();
    }

    QString last_sound() const
    {
        // The mixer hands out its voices in a ring and next_index is the one to be used next, so
        // the latest sound is one step back. Adding POOL_SIZE - 1 before the modulo avoids a
        // negative index: next_index 3 gives voice 2, and next_index 0 gives the last voice of the
        // pool. A voice without a sound yields an empty name.
        const SoundMixer& mixer = services->sound()->mixer();
        const SoundMixer::Voice voice = mixer.voice((mixer.next_index() + SoundManager::POOL_SIZE - 1)
                                                    % SoundManager::POOL_SIZE);
        return voice.sound ? voice.sound->name : QString();
    }

    // Order matters for teardown: members are destroyed in reverse, so the window goes first, then
    // the server, and the services in the base class last. The window is built over a raw pointer
    // to the services and must not outlive them.
    TestHttpServer server;
    std::unique_ptr<MainUI> ui;
};

} // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase once at the
// start, and runs a test once per row of its _data slot. A new test has to be declared in this
// section to be run at all.
class TestHallTab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void connection_badge_and_notice_data();
    void connection_badge_and_notice();
    void pill_press_data();
    void pill_press();
    void cache_notifications_render_active_visible_view();
    void full_rebuild_keeps_view_and_selection();

    void exchange_rows_data();
    void exchange_rows();
    void trade_buttons_data();
    void trade_buttons();
    void hostile_quotes_data();
    void hostile_quotes();

    void leaderboard_rows_data();
    void leaderboard_rows();
    void visit_press();
    void empty_leaderboard_while_online();

    void listing_form_parsing_data();
    void listing_form_parsing();
    void listing_form_reset_by_render();
    void listing_rows_data();
    void listing_rows();
    void kept_listing_rows_data();
    void kept_listing_rows();

    void chat_input_data();
    void chat_input();
    void chat_draft_survives_rerender();
    void chat_messages();
    void kept_chat_rows_data();
    void kept_chat_rows();
    void long_chat_word_stays_inside();

    void offline_actions_say_so_data();
    void offline_actions_say_so();

    void gallery();
};

// Installed before any window exists, so every fixture lays out and measures text with the
// application's font. Checks on width, wrapping and equal pictures depend on that font being the
// same throughout.
void TestHallTab::initTestCase() { Fonts::install_application_font(); }

// ---- Shell of the tab ---------------------------------------------------------------------------

void TestHallTab::connection_badge_and_notice_data()
{
    // The rows come from the tab's own list of sub-views, so a sub-view added there is covered
    // here without a change.
    QTest::addColumn<QString>("sub_id");
    for (const QString& sub : OnlineHalTab::SUB_VIEW_IDS())
        QTest::newRow(qPrintable(sub)) << sub;
}

void TestHallTab::connection_badge_and_notice()
{
    QFETCH(QString, sub_id);

    HallFixture f;
    // The badge is fetched once and read again after several renders and presses. That relies on a
    // sub-view render replacing only what is inside the body and leaving the badge in place.
    auto* badge = f.named<RoundedPanel>(&f.hall(), "hal_badge");
    const auto badge_shows = [&](bool online) {
        return badge->findChild<UiLabel*>()->text() == f.text(online ? "hal_connected" : "hal_offline_dot")
            && badge->look().fill == f.color(online ? Palette::AccentGreen : Palette::AccentCoral);
    };
    // Before any answer the game counts as offline.
    QVERIFY(badge_shows(false));

    f.show_hall();
    f.press(f.pill(qPrintable(sub_id)));
    QVERIFY(f.online().is_online);
    QVERIFY(badge_shows(true));
    QVERIFY(!f.has_offline_notice());

    // The server goes away: the badge follows at once, the notice heads the next render.
    f.server.close();
    // Closing the server does not by itself tell the client anything. It takes a request that
    // fails to turn is_online off, so one is sent and the flag is waited for.
    f.online().fetch_borsa();
    QVERIFY(QTest::qWaitFor([&] { return !f.online().is_online; }));
    QVERIFY(badge_shows(false));
    // The pill pressed is the one already active. The press still renders the sub-view again, and
    // that is what brings the notice in.
    f.press(f.pill(qPrintable(sub_id)));
    QWidget* notice = f.cards().first();
    QCOMPARE(notice->objectName(), QStringLiteral("hal_offline_card"));
    QCOMPARE(f.label_texts(notice), QStringList{f.text("hal_offline_notice")});
    QCOMPARE(static_cast<RoundedPanel*>(notice)->look().border_col, f.color(Palette::AccentCoral));
    // The notice says it once; the sub-view still follows under it, from the last data (the
    // neighbours were never fetched: nothing).
    QCOMPARE(f.label_texts(f.body()).count(f.text("hal_offline_notice")), 1);
    // An empty leaderboard uses the same sentence as its own empty text, as
    // empty_leaderboard_while_online shows, and the count above allows that sentence once. With no
    // neighbours fetched the notice may therefore be the only card, so this view is exempt.
    if (sub_id != QLatin1String("leaders"))
        QVERIFY(f.cards().size() >= 2);
}

void TestHallTab::pill_press_data()
{
    QTest::addColumn<QString>("sub_id");
    QTest::addColumn<QString>("fetch_path");
    QTest::addColumn<QString>("shown"); // an element of the sub-view, there before any answer

    QTest::newRow("exchange") << "borsa" << "/api/borsa" << "borsa_domates";
    // The leaderboard has no named element before its data arrives, so the last column is empty
    // and the test looks for the empty-list sentence instead.
    QTest::newRow("leaders") << "leaders" << "/api/leaderboard" << "";
    QTest::newRow("market") << "market" << "/api/market/listings" << "market_form";
    QTest::newRow("chat") << "chat" << "/api/chat/feed" << "chat_input";
}

void TestHallTab::pill_press()
{
    QFETCH(QString, sub_id);
    QFETCH(QString, fetch_path);
    QFETCH(QString, shown);

    HallFixture f;
    f.show_hall();
    // The exchange is the view shown at the start, so another view is selected first to make the
    // press a real change. The chat feed is expected twice, once from opening the hall and once
    // from the pill; waiting for the second keeps it from arriving after clear_requests and
    // spoiling the count of one further down.
    if (sub_id == QLatin1String("borsa")) {
        f.press(f.pill("chat"));
        QVERIFY(QTest::qWaitFor([&] { return f.server.count(QStringLiteral("/api/chat/feed")) == 2; }));
    }
    f.server.clear_requests();
    TestHttpServer::Response silence;
    // The server takes the request but stays silent, so whatever appears after the press cannot
    // come from the answer and has to be drawn from what the client already holds.
    silence.never_answer = true;
    f.server.route("GET", fetch_path, silence);

    f.press(f.pill(qPrintable(sub_id)));
    QCOMPARE(f.hall().active_sub(), sub_id);
    QCOMPARE(f.last_sound(), QStringLiteral("click"));
    // Rendered at once from the cache, while the fetch is still unanswered.
    if (shown.isEmpty())
        QVERIFY(f.label_texts(f.body()).contains(f.text("hal_offline_notice")));
    else
        QVERIFY(f.body()->findChild<QWidget*>(shown));
    QVERIFY(QTest::qWaitFor([&] { return f.server.count(fetch_path) == 1; }));
    // The total is checked as well as the path: a pill fetches its own sub-view and nothing else,
    // unlike opening the hall, which starts four fetches.
    QCOMPARE(f.server.requests().size(), 1);
    if (sub_id == QLatin1String("chat"))
        QCOMPARE(f.server.requests().first().query.queryItemValue(QStringLiteral("since_id")), QStringLiteral("0"));

    // One filled pill, the others outlined.
    for (const QString& other : OnlineHalTab::SUB_VIEW_IDS()) {
        const UiButton* p = f.pill(qPrintable(other));
        const bool active = other == sub_id;
        QCOMPARE(p->looks().normal.fill, f.color(active ? Palette::HeaderBg : Palette::Surface));
        QCOMPARE(p->looks().fg, active ? QColor(Qt::white) : f.color(Palette::TextMuted));
        // The active pill is filled and has no border, so its border colour means nothing and is
        // compared only for the outlined ones.
        QCOMPARE(p->looks().normal.border_w, active ? 0 : 1);
        if (!active)
            QCOMPARE(p->looks().normal.border_col, f.color(Palette::Border));
    }
}

void TestHallTab::cache_notifications_render_active_visible_view()
{
    HallFixture f;
    f.answer("GET", QStringLiteral("/api/borsa"),
             {{"ok", true}, {"commodities", json_array(R"([{"id":"muz","price":71,"change_pct":1.5}])")}});
    f.answer("GET", QStringLiteral("/api/leaderboard"),
             {{"ok", true}, {"entries", json_array(R"([{"player_id":3,"shop_name":"Bereket"}])")}});
    f.show_hall();
    QCOMPARE(f.hall().active_sub(), QStringLiteral("borsa"));
    QVERIFY(f.body()->findChild<QWidget*>(QStringLiteral("borsa_muz")));

    // Another sub-view's data: the exchange stays as it is.
    QPointer<QWidget> row = f.cards().first();
    // The spy is created before the fetch so the signal cannot be missed. The row is held in a
    // QPointer, which becomes null if the card is deleted, so finding it still under the body
    // afterwards proves that the leaderboard data did not redraw the exchange.
    QSignalSpy leaders(&f.online(), &OnlineManager::leaderboard_updated);
    f.online().fetch_leaderboard();
    QVERIFY(leaders.wait());
    QCOMPARE(row->parentWidget(), f.body());

    // The exchange's own data re-renders it.
    QSignalSpy borsa(&f.online(), &OnlineManager::borsa_updated);
    f.online().fetch_borsa();
    QVERIFY(borsa.wait());
    // Accepts both ways an old card can go: already deleted, which makes the pointer null, or
    // taken out of the body and still waiting for deletion.
    QVERIFY(!row || row->parentWidget() != f.body());

    // Hidden, the tab renders nothing; showing it again renders the fresh cache.
    f.ui->switch_tab(TAB_SHOP);
    // The row is taken again because the previous one was replaced by the render above. It stands
    // for the picture the hidden tab should keep while new data arrives.
    row = f.cards().first();
    f.answer("GET", QStringLiteral("/api/borsa"),
             {{"ok", true}, {"commodities", json_array(R"([{"id":"nar","price":55}])")}});
    f.online().fetch_borsa();
    // wait counts only emissions that happen during the call, so the signal of the earlier fetch
    // does not satisfy it.
    QVERIFY(borsa.wait());
    QCOMPARE(row->parentWidget(), f.body());
    QVERIFY(f.body()->findChild<QWidget*>(QStringLiteral("borsa_muz")));
    // The new cache has "nar" and no "muz". Seeing the first appear and the second vanish shows
    // that the hall draws the current cache when it is shown, not the cards it had when it was
    // hidden.
    f.show_hall();
    QVERIFY(f.body()->findChild<QWidget*>(QStringLiteral("borsa_nar")));
    QVERIFY(!f.body()->findChild<QWidget*>(QStringLiteral("borsa_muz")));
}

void TestHallTab::full_rebuild_keeps_view_and_selection()
{
    HallFixture f;
    f.show_hall();
    f.press(f.pill("market"));
    auto* picker = f.named<QComboBox>(f.body(), "market_commodity");
    QCOMPARE(picker->count(), f.services->config()->COMMODITIES().size());
    picker->setCurrentIndex(3);
    // The chosen index is held by the tab itself as well as by the combo box. That is what lets
    // the selection outlive the widget, which is thrown away by the rebuild below.
    QCOMPARE(f.hall().market_selection(), 3);

    // A language and a theme change rebuild every tab.
    f.services->i18n()->set_language(QStringLiteral("en"));
    f.services->theme()->set_dark(true);
    QCOMPARE(f.hall().active_sub(), QStringLiteral("market"));
    QCOMPARE(f.pill("market")->text(), QStringLiteral("P2P"));
    QCOMPARE(f.pill("market")->looks().normal.fill, f.color(Palette::HeaderBg));
    // The old combo box belongs to the discarded body, so it has to be looked up again. "Fig (0)"
    // is the fourth entry, index 3, in the new language with the player's stock in brackets.
    picker = f.named<QComboBox>(f.body(), "market_commodity");
    QCOMPARE(picker->currentIndex(), 3);
    QCOMPARE(picker->currentText(), QStringLiteral("Fig (0)"));
}

// ---- Exchange -----------------------------------------------------------------------------------

void TestHallTab::exchange_rows_data()
{
    QTest::addColumn<QByteArray>("borsa"); // empty: the client's seed stays
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("rising");
    QTest::addColumn<int>("points"); // a flat line of two copies of the price when there is no history

    // A null byte array and "[]" are different cases: the first leaves the cache as the client
    // seeded it, with six points of history, while the second sets an empty cache, for which the
    // tab lists the six catalogue entries itself with a flat two-point line.
    QTest::newRow("seed from the catalogue") << QByteArray() << 6 << "domates" << 42.0 << "+0.0%" << true << 6;
    QTest::newRow("empty cache lists the catalogue") << QByteArray("[]") << 6 << "incir" << 95.0 << "+0.0%" << true << 2;
    QTest::newRow("fetched quote")
        << QByteArray(R"([{"id":"muz","name_tr":"Muz","price":70.4,"change_pct":2.46,"history":[60,65,70.4]}])")
        << 1 << "muz" << 70.4 << "+2.5%" << true << 3;
    // The direction comes from the unrounded number. -0.04 prints as "-0.0%" with one decimal but
    // still counts as falling and is coral, while exactly 0.0 prints "+0.0%" and counts as rising.
    QTest::newRow("-0.04 falls") << QByteArray(R"([{"id":"nar","price":50,"change_pct":-0.04,"history":[51,50]}])")
                                 << 1 << "nar" << 50.0 << "-0.0%" << false << 2;
    QTest::newRow("0.0 rises") << QByteArray(R"([{"id":"nar","price":50,"change_pct":0.0}])") << 1 << "nar" << 50.0
                               << "+0.0%" << true << 2;
    // A quote without a price takes the catalogue's base price, 28 for karpuz. The next row has an
    // id outside the catalogue and text where the price should be, and there the expected price is
    // 40.
    QTest::newRow("no price: catalogue base") << QByteArray(R"([{"id":"karpuz","change_pct":-3}])") << 1 << "karpuz"
                                              << 28.0 << "-3.0%" << false << 2;
    QTest::newRow("unknown commodity, text price")
        << QByteArray(R"([{"id":"kivi","name_tr":"Kivi","price":"abc","history":"x"}])") << 1 << "kivi" << 40.0
        << "+0.0%" << true << 2;
    QTest::newRow("rows that are no objects are skipped") << QByteArray(R"([5,"x",{"id":"muz","price":68}])") << 1
                                                          << "muz" << 68.0 << "+0.0%" << true << 2;
}

void TestHallTab::exchange_rows()
{
    QFETCH(QByteArray, borsa);
    QFETCH(int, rows);
    QFETCH(QString, id);
    QFETCH(double, price);
    QFETCH(QString, change);
    QFETCH(bool, rising);
    QFETCH(int, points);

    HallFixture f;
    // With the server closed, the fetches started by opening the hall cannot replace the cache, so
    // the quotes written below are the ones drawn. They must be in place before switch_tab, which
    // renders them.
    f.server.close();
    if (!borsa.isEmpty())
        f.online().cached_borsa = QJsonDocument::fromJson(borsa).array();
    f.ui->switch_tab(TAB_HAL);

    // Cards are counted by name prefix because other cards may share the body, such as the offline
    // notice.
    int row_count = 0;
    for (QWidget* card : f.cards())
        row_count += card->objectName().startsWith(QLatin1String("borsa_")) ? 1 : 0;
    QCOMPARE(row_count, rows);
    QWidget* row = f.body()->findChild<QWidget*>(QStringLiteral("borsa_") + id);
    QVERIFY(row);
    QVERIFY(f.label_texts(row).contains(f.services->i18n()->format_money(price)));

    auto* pill = f.named<RoundedPanel>(row, "change");
    QCOMPARE(pill->findChild<UiLabel*>()->text(), change);
    QCOMPARE(pill->look().fill, f.color(rising ? Palette::AccentGreen : Palette::AccentCoral));
    auto* spark = row->findChild<Sparkline*>();
    QCOMPARE(spark->size(), QSize(92, 34));
    QCOMPARE(spark->points().size(), points);
    QCOMPARE(spark->line_color(), f.color(rising ? Palette::AccentGreen : Palette::AccentCoral));
    // Without a usable history the line repeats one price, so it must end where it began. The seed
    // row passes an empty byte array and is checked here too: its six points are expected to start
    // and end at the same value.
    if (!borsa.contains("history") || borsa.contains(R"("history":"x")"))
        QCOMPARE(spark->points().first(), spark->points().last());
}

void TestHallTab::trade_buttons_data()
{
    QTest::addColumn<int>("owned");
    QTest::newRow("none owned") << 0;
    QTest::newRow("3 owned: Sell 5 disabled") << 3;
    QTest::newRow("5 owned") << 5;
}

void TestHallTab::trade_buttons()
{
    QFETCH(int, owned);

    HallFixture f;
    // Stock and cash are set before the hall is shown so that the first render already reflects
    // them. At the seed price of 42 five pieces cost 210, so 1000 never limits the buy buttons and
    // only the stock decides which buttons are enabled.
    f.game().borsa_inventory[QStringLiteral("domates")] = owned;
    f.game().cash = 1000;
    // The server refuses each trade, so stock and cash stay as they were. The row pointer and the
    // expected enabled states then remain right for all four presses of the loop.
    f.answer("POST", QStringLiteral("/api/borsa/trade"), {{"ok", false}});
    f.show_hall();
    QWidget* row = f.body()->findChild<QWidget*>(QStringLiteral("borsa_domates"));
    QVERIFY(f.label_texts(row).contains(f.text("hal_owned_qty", {{"qty", owned}})));

    struct Press {
        const char* name;
        const char* side;
        int qty;
        bool enabled;
    };
    // A sell button needs at least its own quantity in stock. With 3 owned, "sell_1" is enabled
    // and "sell_5" is not; with 5 owned both are.
    const Press presses[] = {
        {"buy_1", "buy", 1, true},
        {"buy_5", "buy", 5, true},
        {"sell_1", "sell", 1, owned >= 1},
        {"sell_5", "sell", 5, owned >= 5},
    };
    for (const Press& p : presses) {
        UiButton* button = f.named(row, p.name);
        QCOMPARE(button->isEnabled(), p.enabled);
        QCOMPARE(button->text(), f.text(p.side == QByteArray("buy") ? "hal_buy_n" : "hal_sell_n", {{"n", p.qty}}));
        f.server.clear_requests();
        f.press(button);
        if (!p.enabled) {
            // Proving that nothing was sent needs some time to pass, since a request would reach
            // the server only after the event loop has run.
            HallFixture::settle();
            QCOMPARE(f.server.count(QStringLiteral("/api/borsa/trade")), 0);
            continue;
        }
        QVERIFY(QTest::qWaitFor([&] { return f.server.count(QStringLiteral("/api/borsa/trade")) == 1; }));
        const QJsonObject body = f.server.requests_to(QStringLiteral("/api/borsa/trade")).first().json();
        QCOMPARE(body, (QJsonObject{{"commodity_id", "domates"}, {"side", p.side}, {"qty", p.qty}}));
    }
}

// Quotes from a faulty server: a price that is no sound price shows as a dash and cannot be traded;
// no figure grows wider than the screen, and the hall paints as fast as with honest quotes.
void TestHallTab::hostile_quotes_data()
{
    QTest::addColumn<QByteArray>("quote");
    QTest::addColumn<QString>("price"); // empty: a dash
    QTest::addColumn<QString>("change");

    // The change is held between -100% and +1000%: -1e300 is expected as "-100.0%" and 1e300 as
    // "+1000.0%". It has its own limits, so a quote whose price is shown as a dash still shows a
    // change.
    QTest::newRow("negative price")
        << QByteArray(R"({"id":"domates","price":-1e300,"change_pct":-1e300,"history":[40,-1e300]})") << ""
        << "-100.0%";
    QTest::newRow("price past the largest")
        << QByteArray(R"({"id":"muz","price":1e308,"change_pct":1e300,"history":[-1e308,1e308]})") << "" << "+1000.0%";
    QTest::newRow("price of nothing") << QByteArray(R"({"id":"nar","price":0,"history":[0,0]})") << "" << "+0.0%";
    QTest::newRow("sound price, hostile history")
        << QByteArray(R"({"id":"incir","price":95,"change_pct":2,"history":[1e308,-1e308,1e308,95]})") << "95 ₺"
        << "+2.0%";
}

void TestHallTab::hostile_quotes()
{
    QFETCH(QByteArray, quote);
    QFETCH(QString, price);
    QFETCH(QString, change);

    HallFixture f;
    // Plenty of cash and ten pieces in stock remove the other reasons for a disabled button, since
    // five at 95 cost 475. Whether a button is enabled then depends on the price alone.
    f.game().cash = 1e6;
    const QJsonObject record = QJsonDocument::fromJson(quote).object();
    const QString id = record.value("id").toString();
    f.game().borsa_inventory[id] = 10;
    f.answer("GET", QStringLiteral("/api/borsa"), {{"ok", true}, {"commodities", QJsonArray{record}}});
    f.show_hall();
    QWidget* row = f.body()->findChild<QWidget*>(QStringLiteral("borsa_") + id);
    QVERIFY(row);

    auto* price_label = f.named<UiLabel>(row, "price");
    QVERIFY(price_label);
    QCOMPARE(price_label->text(), price.isEmpty() ? QStringLiteral("—") : price);
    QCOMPARE(f.named<RoundedPanel>(row, "change")->findChild<UiLabel*>()->text(), change);
    for (const char* name : {"buy_1", "buy_5", "sell_1", "sell_5"})
        QCOMPARE(f.named(row, name)->isEnabled(), !price.isEmpty());
    // A number like 1e308 written out in full has more than three hundred digits. The length limit
    // catches such a figure in any label of the row, and the next check makes sure the row is no
    // wider than the window.
    for (const QString& text : f.label_texts(row))
        QVERIFY2(text.size() < 40, qPrintable(text));
    QVERIFY(row->width() <= f.ui->width());
    // The range of a history with 1e308 and -1e308 would be 2e308, which is beyond the largest
    // double and becomes infinite. Each point handed to the sparkline has to be a finite number in
    // spite of that.
    for (double point : row->findChild<Sparkline*>()->points())
        QVERIFY(std::isfinite(point));

    // Grabbing paints the whole window, so three grabs measure the drawing itself. The limit is
    // generous and is there to catch a paint that takes seconds, not small differences in speed.
    QElapsedTimer timer;
    timer.start();
    for (int frame = 0; frame < 3; ++frame)
        f.ui->grab();
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
}

// ---- Leaderboard --------------------------------------------------------------------------------

void TestHallTab::leaderboard_rows_data()
{
    QTest::addColumn<int>("rank");
    // The rows are created before any fixture exists, so a theme colour cannot be looked up here.
    // An invalid QColor stands for it and is replaced by the header colour in the test.
    QTest::addColumn<QColor>("pill_fill"); // invalid: "header_bg"
    QTest::addColumn<QColor>("pill_text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("can_visit");
    QTest::addColumn<bool>("present");

    QTest::newRow("1 gold") << 1 << GOLD << DARK_TEXT << "Bereket" << false << true << true;
    // The player's own row cannot be visited, and neither can a record without a player id,
    // because a visit has no one to ask for. A record without a name is expected to be called
    // "Manav".
    QTest::newRow("2 silver, own row") << 2 << SILVER << DARK_TEXT << "Zerbostan" << true << false << false;
    QTest::newRow("3 bronze, no player id") << 3 << BRONZE << QColor(Qt::white) << "Misafir" << false << false << false;
    QTest::newRow("4 header colour, no name") << 4 << QColor() << QColor(Qt::white) << "Manav" << false << true << true;
}

void TestHallTab::leaderboard_rows()
{
    QFETCH(int, rank);
    QFETCH(QColor, pill_fill);
    QFETCH(QColor, pill_text);
    QFETCH(QString, name);
    QFETCH(bool, own);
    QFETCH(bool, can_visit);
    QFETCH(bool, present);

    HallFixture f;
    f.server.close();
    // Rank is the position in this array counted from 1, not a field of the record. The four
    // records match the four data rows in order, and each leaves out or varies something: the
    // branch count, the player id, the name, the online flag.
    f.online().cached_leaderboard = json_array(R"([
        {"player_id":21,"shop_name":"Bereket","net_rate":12.5,"lifetime_earnings":1500000,"branch_count":3,"is_online":true},
        {"player_id":7,"shop_name":"Zerbostan","net_rate":0,"lifetime_earnings":900,"is_online":false},
        {"shop_name":"Misafir","net_rate":-3,"lifetime_earnings":500,"branch_count":1},
        {"player_id":44,"net_rate":1,"lifetime_earnings":100,"branch_count":2,"is_online":true}
    ])");
    f.ui->switch_tab(TAB_HAL);
    f.press(f.pill("leaders"));

    auto* row = f.body()->findChild<RoundedPanel*>(QStringLiteral("leader_%1").arg(rank));
    QVERIFY(row);
    auto* pill = f.named<RoundedPanel>(row, "rank");
    QCOMPARE(pill->findChild<UiLabel*>()->text(), QStringLiteral("#%1").arg(rank));
    QCOMPARE(pill->look().fill, pill_fill.isValid() ? pill_fill : f.color(Palette::HeaderBg));
    QCOMPARE(pill->findChild<UiLabel*>()->color(), pill_text);
    QVERIFY(f.label_texts(row).contains(name));
    QCOMPARE(f.named<RoundedPanel>(row, "presence")->look().fill,
             f.color(present ? Palette::AccentGreen : Palette::TextMuted));
    QCOMPARE(row->look().fill, f.color(own ? Palette::SurfaceAlt : Palette::Surface));
    QCOMPARE(row->look().border_w, own ? 2 : 1);
    QCOMPARE(f.named(row, "visit")->isEnabled(), can_visit);

    // The figures: earnings, the rate with "+" unless negative, branches ("1" when absent).
    const I18n& i18n = *f.services->i18n();
    // A line for each of the four records, picked by rank - 1. A rate of 0 still gets the plus
    // sign, while -3 brings its own minus. The second record has no branch_count and is expected
    // to read "1 Şube".
    const QStringList figures{
        i18n.format_money(1500000) + "  •  +" + i18n.format_rate(12.5) + "  •  3 Şube",
        i18n.format_money(900) + "  •  +" + i18n.format_rate(0) + "  •  1 Şube",
        i18n.format_money(500) + "  •  " + i18n.format_rate(-3) + "  •  1 Şube",
        i18n.format_money(100) + "  •  +" + i18n.format_rate(1) + "  •  2 Şube",
    };
    QVERIFY2(f.label_texts(row).contains(figures.at(rank - 1)), qPrintable(f.label_texts(row).join(" | ")));
}

void TestHallTab::visit_press()
{
    HallFixture f;
    f.answer("GET", QStringLiteral("/api/leaderboard"),
             {{"ok", true}, {"entries", json_array(R"([{"player_id":21,"shop_name":"Kardeşler"}])")}});
    f.show_hall();
    f.press(f.pill("leaders"));
    // The pill draws what is cached and also starts a fetch, so the row is waited for rather than
    // expected at once. Only then are the recorded requests cleared, to leave the visit to be
    // counted.
    QVERIFY(QTest::qWaitFor([&] { return f.body()->findChild<QWidget*>(QStringLiteral("leader_1")); }));
    f.server.clear_requests();

    // The spy listens on the tab while the shell stays connected, so both halves are checked: the
    // signal with its payload, and the modal that the shell opens as a result.
    QSignalSpy opened(&f.hall(), &TabScreen::open_modal);
    f.press(f.named(f.body(), "visit"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).value<ModalId>(), ModalId::VisitShop);
    const QVariantMap payload = opened.first().at(1).toMap();
    QCOMPARE(payload.value(QStringLiteral("player_id")).toLongLong(), 21);
    QCOMPARE(payload.value(QStringLiteral("shop_name")).toString(), QStringLiteral("Kardeşler"));
    QCOMPARE(f.last_sound(), QStringLiteral("click"));
    // The shell hands it to the modal host at once; the record is asked for right after.
    QCOMPARE(f.ui->modals()->active_id(), ModalId::VisitShop);
    QVERIFY(QTest::qWaitFor([&] { return f.server.count(QStringLiteral("/api/shop/visit")) == 1; }));
    const TestHttpServer::Request request = f.server.requests_to(QStringLiteral("/api/shop/visit")).first();
    QCOMPARE(request.query.queryItemValue(QStringLiteral("player_id")), QStringLiteral("21"));
    QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-hall"));
}

void TestHallTab::empty_leaderboard_while_online()
{
    HallFixture f;
    f.answer("GET", QStringLiteral("/api/leaderboard"), {{"ok", true}, {"entries", QJsonArray()}});
    f.show_hall();
    f.press(f.pill("leaders"));
    HallFixture::settle();
    QVERIFY(f.online().is_online);
    QVERIFY(!f.has_offline_notice());
    // An empty list while online is one card with the same sentence the offline notice uses, but
    // not under the name of the notice card. The two cases have to be told apart by object name,
    // not by text.
    QCOMPARE(f.cards().size(), 1);
    QCOMPARE(f.label_texts(f.cards().first()), QStringList{f.text("hal_offline_notice")});
}

// ---- Player market ------------------------------------------------------------------------------

void TestHallTab::listing_form_parsing_data()
{
    QTest::addColumn<QString>("qty_text");
    QTest::addColumn<QString>("price_text");
    QTest::addColumn<int>("qty");
    QTest::addColumn<double>("price");

    QTest::newRow("as rendered") << "1" << "45" << 1 << 45.0;
    // Text that is not a number falls back to the smallest value. Quantities are whole, at least
    // 1, with fractions cut off, so "2.9" becomes 2. Prices are at least 1, so "0.5" and "-10"
    // both become 1, and a decimal comma is read like a point.
    QTest::newRow("abc posts 1") << "abc" << "45" << 1 << 45.0;
    QTest::newRow("0.5 posts a price of 1") << "2" << "0.5" << 2 << 1.0;
    QTest::newRow("fraction of a quantity dropped") << "2.9" << "30" << 2 << 30.0;
    QTest::newRow("decimal comma") << "3" << "12,5" << 3 << 12.5;
    QTest::newRow("blank and negative") << " " << "-10" << 1 << 1.0;
}

void TestHallTab::listing_form_parsing()
{
    QFETCH(QString, qty_text);
    QFETCH(QString, price_text);
    QFETCH(int, qty);
    QFETCH(double, price);

    HallFixture f;
    // Enough stock for the largest quantity in the data, which is 3, so the form is not held back
    // by a lack of goods. It is set before the render because the combo box shows it, as in
    // "Portakal (10)".
    f.game().borsa_inventory[QStringLiteral("portakal")] = 10;
    f.answer("POST", QStringLiteral("/api/market/create"), {{"ok", false}});
    f.show_hall();
    f.press(f.pill("market"));
    f.named<QComboBox>(f.body(), "market_commodity")->setCurrentIndex(2);
    QCOMPARE(f.named<QComboBox>(f.body(), "market_commodity")->currentText(), QStringLiteral("Portakal (10)"));

    // Both fields come filled by the render, and typing only inserts. Without clear, entering
    // "2.9" would be joined to the "1" already there.
    for (const auto& [name, text] : {std::pair{"market_qty", qty_text}, std::pair{"market_price", price_text}}) {
        QLineEdit* edit = f.named<UiTextField>(f.body(), name)->line_edit();
        edit->clear();
        HallFixture::type(edit, text);
    }
    f.server.clear_requests();
    f.press(f.named(f.body(), "market_post"));
    QVERIFY(QTest::qWaitFor([&] { return f.server.count(QStringLiteral("/api/market/create")) == 1; }));
    const QJsonObject body = f.server.requests_to(QStringLiteral("/api/market/create")).first().json();
    QCOMPARE(body.value("commodity_id").toString(), QStringLiteral("portakal"));
    QCOMPARE(body.value("qty").toInt(), qty);
    QCOMPARE(body.value("unit_price").toDouble(), price);
}

void TestHallTab::listing_form_reset_by_render()
{
    HallFixture f;
    f.answer("GET", QStringLiteral("/api/market/listings"), {{"ok", true}, {"listings", QJsonArray()}});
    f.show_hall();
    f.press(f.pill("market"));
    HallFixture::settle();
    // The three inputs are moved away from their defaults so the render below has something to
    // reset. Quantity and price return to 1 and 45, while the chosen commodity stays.
    f.named<QComboBox>(f.body(), "market_commodity")->setCurrentIndex(4);
    f.named<UiTextField>(f.body(), "market_qty")->set_text(QStringLiteral("7"));
    f.named<UiTextField>(f.body(), "market_price")->set_text(QStringLiteral("99"));

    // A cancelled listing brings its goods back before the listings come again.
    f.game().borsa_inventory[QStringLiteral("incir")] = 9;
    // Changing the inventory directly does not touch the combo box. It is the render after
    // market_updated that reads the new stock, which the test then sees as "İncir (9)".
    QSignalSpy market(&f.online(), &OnlineManager::market_updated);
    f.online().fetch_market_listings();
    QVERIFY(market.wait());
    QCOMPARE(f.named<UiTextField>(f.body(), "market_qty")->text(), QStringLiteral("1"));
    QCOMPARE(f.named<UiTextField>(f.body(), "market_price")->text(), QStringLiteral("45"));
    QCOMPARE(f.named<QComboBox>(f.body(), "market_commodity")->currentIndex(), 4);
    QCOMPARE(f.named<QComboBox>(f.body(), "market_commodity")->itemText(3), QStringLiteral("İncir (9)"));
    QVERIFY(f.label_texts(f.body()).contains(f.text("hal_market_empty")));
}

void TestHallTab::listing_rows_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<double>("cash");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("action");   // "cancel" or the money text of the total
    QTest::addColumn<QString>("request");  // the path the press posts to; empty: refused locally

    QTest::newRow("another seller's lot")
        << QByteArray(R"({"id":5,"seller_id":21,"seller_name":"Bereket","commodity_id":"nar","qty":3,"unit_price":50,"total_price":150})")
        << 1000.0 << "3× Nar" << "Bereket  •  50 ₺/ad" << "150" << "/api/market/buy";
    // The total is 150 and the player has 100. The button stays enabled all the same, and the
    // press is refused in the client with a toast and without a request, which is what the empty
    // last column stands for.
    QTest::newRow("short of cash: enabled, refused on press")
        << QByteArray(R"({"id":5,"seller_id":21,"seller_name":"Bereket","commodity_id":"nar","qty":3,"unit_price":50,"total_price":150})")
        << 100.0 << "3× Nar" << "Bereket  •  50 ₺/ad" << "150" << "";
    QTest::newRow("own lot")
        << QByteArray(R"({"id":6,"seller_id":7,"commodity_id":"muz","qty":2,"unit_price":70})") << 1000.0 << "2× Muz"
        << "Satıcı  •  70 ₺/ad" << "cancel" << "/api/market/cancel";
    // Without total_price the amount is quantity times unit price, here 4 × 10 = 40, and a missing
    // commodity is shown as Domates. In the next row the missing quantity counts as 1.
    QTest::newRow("alternative keys, total from unit price")
        << QByteArray(R"({"listing_id":8,"player_id":30,"shop_name":"Köşe","qty":4,"unit_price":10})") << 1000.0
        << "4× Domates" << "Köşe  •  10 ₺/ad" << "40" << "/api/market/buy";
    QTest::newRow("own lot under the alternative key")
        << QByteArray(R"({"listing_id":9,"player_id":7,"commodity_id":"incir","unit_price":95})") << 1000.0 << "1× İncir"
        << "Satıcı  •  95 ₺/ad" << "cancel" << "/api/market/cancel";
}

void TestHallTab::listing_rows()
{
    QFETCH(QByteArray, listing);
    QFETCH(double, cash);
    QFETCH(QString, what);
    QFETCH(QString, who);
    QFETCH(QString, action);
    QFETCH(QString, request);

    HallFixture f;
    f.game().cash = cash;
    const QJsonObject record = QJsonDocument::fromJson(listing).object();
    f.answer("GET", QStringLiteral("/api/market/listings"), {{"ok", true}, {"listings", QJsonArray{record}}});
    f.answer("POST", QStringLiteral("/api/market/buy"), {{"ok", false}});
    f.answer("POST", QStringLiteral("/api/market/cancel"), {{"ok", false}});
    f.show_hall();
    f.press(f.pill("market"));
    QVERIFY(QTest::qWaitFor([&] { return f.body()->findChild<QWidget*>(QStringLiteral("listing_action")); }));

    const QStringList texts = f.label_texts(f.body());
    QVERIFY2(texts.contains(what) && texts.contains(who), qPrintable(texts.join(" | ")));
    UiButton* button = f.named(f.body(), "listing_action");
    const bool cancel = action == QLatin1String("cancel");
    QCOMPARE(button->text(), cancel ? f.text("hal_market_cancel") : f.services->i18n()->format_money(action.toDouble()));
    QCOMPARE(button->looks().normal.fill, f.color(cancel ? Palette::AccentCoral : Palette::AccentGreen));
    QVERIFY(button->isEnabled());

    QSignalSpy toasts(f.services->game(), &GameState::toast_requested);
    // Opening the hall and pressing the pill have already produced requests. They are dropped here
    // so that the checks below see only what the press on the listing sends.
    f.server.clear_requests();
    f.press(button);
    if (request.isEmpty()) {
        HallFixture::settle();
        QCOMPARE(f.server.count(QStringLiteral("/api/market/buy")), 0);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(1).toBool(), true);
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return f.server.count(request) == 1; }));
    // A record may carry its number as "id" or as "listing_id", but the request always sends it as
    // "listing_id".
    const qint64 id = record.contains("id") ? record.value("id").toInteger() : record.value("listing_id").toInteger();
    QCOMPARE(f.server.requests_to(request).first().json(), (QJsonObject{{"listing_id", id}}));
}

// A fresh cache over the market shown: the cards of listings still there stay, the others are
// filled anew, and a button acts on the listing its card shows now.
void TestHallTab::kept_listing_rows_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("offline_before");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<int>("press"); // the row whose button is pressed afterwards; -1: none

    // The middle listing belongs to the player and the outer two to others, so the rows below can
    // press a cancel button as well as a buy button and can put one kind where the other was.
    const QByteArray three = R"([
        {"id":11,"seller_id":21,"seller_name":"Bereket","commodity_id":"nar","qty":12,"unit_price":58},
        {"id":12,"seller_id":7,"seller_name":"Zerbostan","commodity_id":"incir","qty":3,"unit_price":110},
        {"id":13,"seller_id":40,"seller_name":"Köşe","commodity_id":"karpuz","qty":25,"unit_price":31.5}])";
    QTest::newRow("same listings") << three << three << false << false << 1;
    QTest::newRow("a quantity changed") << three << QByteArray(R"([
        {"id":11,"seller_id":21,"seller_name":"Bereket","commodity_id":"nar","qty":7,"unit_price":58},
        {"id":12,"seller_id":7,"seller_name":"Zerbostan","commodity_id":"incir","qty":3,"unit_price":110},
        {"id":13,"seller_id":40,"seller_name":"Köşe","commodity_id":"karpuz","qty":25,"unit_price":31.5}])")
                                        << false << false << 0;
    QTest::newRow("new order") << three << QByteArray(R"([
        {"id":13,"seller_id":40,"seller_name":"Köşe","commodity_id":"karpuz","qty":25,"unit_price":31.5},
        {"id":11,"seller_id":21,"seller_name":"Bereket","commodity_id":"nar","qty":12,"unit_price":58},
        {"id":12,"seller_id":7,"seller_name":"Zerbostan","commodity_id":"incir","qty":3,"unit_price":110}])")
                               << false << false << 0;
    QTest::newRow("first sold, an own one listed") << three << QByteArray(R"([
        {"id":12,"seller_id":7,"seller_name":"Zerbostan","commodity_id":"incir","qty":3,"unit_price":110},
        {"id":13,"seller_id":40,"seller_name":"Köşe","commodity_id":"karpuz","qty":25,"unit_price":31.5},
        {"id":14,"seller_id":7,"seller_name":"Zerbostan","commodity_id":"muz","qty":2,"unit_price":70}])")
                                                   << false << false << 2;
    const QByteArray others = R"([
        {"id":15,"seller_id":7,"seller_name":"Zerbostan","commodity_id":"domates","qty":4,"unit_price":12},
        {"id":16,"seller_id":33,"seller_name":"Misafir","commodity_id":"portakal","qty":9,"unit_price":20}])";
    // Card 0 goes from another seller's listing to the player's own, and in the next row card 1
    // goes the other way. A card filled anew has to change its action along with its text, or it
    // would buy what it offers to cancel.
    QTest::newRow("other listings, an own one where another's was") << three << others << false << false << 0;
    QTest::newRow("other listings, another's where an own one was") << three << others << false << false << 1;
    QTest::newRow("all sold") << three << QByteArray("[]") << false << false << -1;
    QTest::newRow("the first listings") << QByteArray("[]") << three << false << false << 2;
    QTest::newRow("offline over the same listings") << three << three << false << true << -1;
    QTest::newRow("back online") << three << three << true << false << 0;
}

void TestHallTab::kept_listing_rows()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, offline_before);
    QFETCH(bool, offline);
    QFETCH(int, press);

    HallFixture f;
    f.game().cash = 1e6;
    const QString listings_path = QStringLiteral("/api/market/listings");
    f.answer("GET", listings_path, {{"ok", true}, {"listings", json_array(before)}});
    f.answer("POST", QStringLiteral("/api/market/buy"), {{"ok", true}});
    f.answer("POST", QStringLiteral("/api/market/cancel"), {{"ok", true}});
    f.show_hall();
    f.press(f.pill("market"));
    // The listings are fetched once when the hall opens and once by the pill. Both have to be over
    // before the state is changed by hand, or a late answer would draw the old listings over it.
    QVERIFY(QTest::qWaitFor([&] { return f.server.count(listings_path) == 2; }));
    HallFixture::settle();
    // Only the client's flag is changed and the signal emitted, while the server keeps running.
    // The row that comes back online can therefore still send its trade and get an answer.
    if (offline_before) {
        f.online().is_online = false;
        emit f.online().market_updated(f.online().cached_listings, QJsonArray());
    }
    QCOMPARE(f.has_offline_notice(), offline_before);
    const auto listing_cards = [&f] {
        QList<QWidget*> out;
        for (QWidget* card : f.cards()) {
            if (card->objectName().startsWith(QLatin1String("listing_")))
                out << card;
        }
        return out;
    };
    QHash<QString, QPointer<QWidget>> shown; // by object name, which holds the listing id
    for (QWidget* card : listing_cards())
        shown.insert(card->objectName(), card);
    QCOMPARE(shown.size(), json_array(before).size());

    const QJsonArray listings = json_array(after);
    // The server's answer is changed as well as the cache, because a trade makes the client fetch
    // the listings again. The signal is emitted by hand to stand for a finished fetch without
    // waiting for the network.
    f.answer("GET", listings_path, {{"ok", true}, {"listings", listings}});
    f.online().cached_listings = listings;
    f.online().is_online = !offline;
    emit f.online().market_updated(listings, QJsonArray());
    HallFixture::settle();

    QCOMPARE(f.has_offline_notice(), offline);
    QCOMPARE(f.label_texts(f.body()).contains(f.text("hal_market_empty")), listings.isEmpty());
    QVERIFY(f.children_in_layout_order());
    const QList<QWidget*> rows = listing_cards();
    QCOMPARE(rows.size(), listings.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QString name = QStringLiteral("listing_%1").arg(listings.at(i).toObject().value("id").toInteger());
        QCOMPARE(rows[i]->objectName(), name);
        // A listing present before and after has to keep the very same widget, wherever it has
        // moved. If its card had been deleted the QPointer would be null and the comparison would
        // fail.
        if (shown.contains(name))
            QCOMPARE(rows[i], shown.value(name).data());
        const UiButton* button = f.named(rows[i], "listing_action");
        // Screen readers use the accessible name, which could keep the old text when a card is
        // filled with another listing. It has to match what the button shows now.
        QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<UiButton*>(button))->text(QAccessible::Name),
                 button->text());
    }

    if (press >= 0) {
        const QJsonObject target = listings.at(press).toObject();
        // For the player's own listing the press cancels: the goods come back and the cash stays.
        // Otherwise it buys. In the row with the changed quantity, card 0 now holds 7 nar at 58,
        // so stock rises by 7 and cash falls by 406; a card still acting on the old record would
        // take 12.
        const bool own = target.value("seller_id").toInteger() == OWN_ID;
        const QString path = own ? QStringLiteral("/api/market/cancel") : QStringLiteral("/api/market/buy");
        const QString commodity = target.value("commodity_id").toString();
        const int qty = target.value("qty").toInt();
        const int stock = f.game().borsa_inventory.value(commodity);
        const double cash = f.game().cash;
        f.server.clear_requests();
        f.press(f.named(rows[press], "listing_action"));
        QVERIFY(QTest::qWaitFor([&] { return f.server.count(path) == 1; }));
        QCOMPARE(f.server.requests_to(path).first().json(), (QJsonObject{{"listing_id", target.value("id")}}));
        // The goods and the price are that listing's too: the stock and the cash follow them.
        QVERIFY(QTest::qWaitFor([&] { return f.game().borsa_inventory.value(commodity) == stock + qty; }));
        QCOMPARE(f.game().cash, own ? cash : cash - qty * target.value("unit_price").toDouble());
        // After the trade the client fetches the listings again, the same ones here.
        QVERIFY(QTest::qWaitFor([&] { return f.server.count(listings_path) == 1; }));
        HallFixture::settle();
        // One request for the trade and one for the listings, and nothing more after the pause. A
        // trade sent twice, or a second refresh, would show up here.
        QCOMPARE(f.server.requests().size(), 2);
    }

    // What the kept cards show is what cards made afresh show, to the pixel.
    const QStringList kept = f.describe();
    // Both descriptions of the kept cards have to be taken before refresh_full, which throws the
    // cards away and builds new ones from the same cache.
    const QImage kept_picture = f.body_picture();
    f.hall().refresh_full();
    HallFixture::settle();
    QCOMPARE(f.describe(), kept);
    QCOMPARE(f.body_picture(), kept_picture);
}

// ---- Chat ---------------------------------------------------------------------------------------

void TestHallTab::chat_input_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("by_return");
    QTest::addColumn<QString>("sent");  // empty: nothing is sent
    QTest::addColumn<QString>("left");  // the field afterwards

    QTest::newRow("button sends it trimmed") << "  merhaba komşu  " << false << "merhaba komşu" << "";
    QTest::newRow("return sends it trimmed") << "\tselam " << true << "selam" << "";
    QTest::newRow("blank: nothing") << "   " << false << "" << "   ";
    QTest::newRow("empty return: nothing") << "" << true << "" << "";
}

void TestHallTab::chat_input()
{
    QFETCH(QString, typed);
    QFETCH(bool, by_return);
    QFETCH(QString, sent);
    QFETCH(QString, left);

    HallFixture f;
    f.answer("POST", QStringLiteral("/api/chat/send"), {{"ok", false}});
    f.show_hall();
    f.press(f.pill("chat"));
    HallFixture::settle();
    f.server.clear_requests();

    QLineEdit* edit = f.named<UiTextField>(f.body(), "chat_field")->line_edit();
    QCOMPARE(edit->placeholderText(), f.text("hal_chat_placeholder"));
    HallFixture::type(edit, typed);
    if (by_return)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        f.press(f.named(f.body(), "chat_send"));
    // Read straight after the press without waiting for the server. The field is emptied as soon
    // as the message is sent, even though this server refuses it, while blank text that is not
    // sent stays as typed.
    QCOMPARE(edit->text(), left);
    if (sent.isEmpty()) {
        HallFixture::settle();
        QCOMPARE(f.server.count(QStringLiteral("/api/chat/send")), 0);
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return f.server.count(QStringLiteral("/api/chat/send")) == 1; }));
    QCOMPARE(f.server.requests_to(QStringLiteral("/api/chat/send")).first().json(), (QJsonObject{{"message", sent}}));
}

void TestHallTab::chat_draft_survives_rerender()
{
    HallFixture f;
    f.answer("GET", QStringLiteral("/api/chat/feed"),
             {{"ok", true}, {"messages", json_array(R"([{"id":1,"shop_name":"Bereket","message":"selam"}])")}});
    f.show_hall();
    f.press(f.pill("chat"));
    HallFixture::settle();
    // The draft is typed into the live field, and the QPointer remembers which widget it was,
    // without keeping it alive, for the comparison after the rebuild.
    QPointer<UiTextField> field = f.named<UiTextField>(f.body(), "chat_field");
    HallFixture::type(field->line_edit(), QStringLiteral("yarım kalan"));

    // A fetch lands while the player types: the new message shows over the same draft, and the
    // field keeps the keyboard.
    f.answer("GET", QStringLiteral("/api/chat/feed"), {{"ok", true}, {"messages", json_array(R"([
        {"id":1,"shop_name":"Bereket","message":"selam"},{"id":2,"shop_name":"Ayşe","message":"merhaba"}])")}});
    QSignalSpy chat(&f.online(), &OnlineManager::chat_updated);
    f.online().fetch_chat(0);
    QVERIFY(chat.wait());
    QVERIFY(f.label_texts(f.body()).contains(QStringLiteral("merhaba")));
    QCOMPARE(f.named<UiTextField>(f.body(), "chat_field")->text(), QStringLiteral("yarım kalan"));
    QVERIFY(f.named<UiTextField>(f.body(), "chat_field")->line_edit()->hasFocus());

    // A language change builds the tab anew: the draft moves into the new field.
    f.services->i18n()->set_language(QStringLiteral("en"));
    auto* rebuilt = f.named<UiTextField>(f.body(), "chat_field");
    // Holds whether the old field is already deleted, which makes the pointer null, or still
    // waiting for it. Either way the draft cannot simply have stayed in the same widget.
    QVERIFY(rebuilt != field.data());
    QCOMPARE(rebuilt->text(), QStringLiteral("yarım kalan"));
}

void TestHallTab::chat_messages()
{
    HallFixture f;
    f.server.close();
    f.ui->switch_tab(TAB_HAL);
    f.press(f.pill("chat"));
    QVERIFY(f.label_texts(f.body()).contains(f.text("hal_chat_empty")));

    // Six entries give five cards, since the bare string is skipped. The last entry is the newest
    // and comes first, and its empty shop name is treated like a missing one, so it is signed
    // "Hal".
    f.online().cached_chat = json_array(R"([
        {"id":1,"shop_name":"Bereket","message":"ilk"},
        {"id":2,"kind":"system","message":"Hal açıldı"},
        {"id":3,"sender_name":"Ayşe","message":"selam","is_system":false},
        {"id":4,"message":"duyuru","is_system":true},
        "not a message",
        {"id":5,"shop_name":"","message":"imzasız"}
    ])");
    f.hall().refresh_sub();

    // Newest first; a system message by either key, a missing sender signed "Hal".
    struct Expected {
        const char* sender;
        const char* message;
        bool system;
    };
    const Expected expected[] = {
        {"Hal", "imzasız", false}, {"Hal", "duyuru", true}, {"Ayşe", "selam", false},
        {"Hal", "Hal açıldı", true}, {"Bereket", "ilk", false},
    };
    QList<RoundedPanel*> rows;
    for (QWidget* card : f.cards()) {
        // The input card shares the "chat_" prefix with the messages, so it has to be left out by
        // its full name.
        if (card->objectName().startsWith(QLatin1String("chat_")) && card->objectName() != QLatin1String("chat_input"))
            rows << static_cast<RoundedPanel*>(card);
    }
    QCOMPARE(rows.size(), int(std::size(expected)));
    for (int i = 0; i < rows.size(); ++i) {
        const Expected& e = expected[i];
        const auto* sender = rows[i]->findChild<UiLabel*>(QStringLiteral("sender"));
        QCOMPARE(sender->text(), QString::fromUtf8(e.sender));
        QCOMPARE(rows[i]->findChild<UiLabel*>(QStringLiteral("message"))->text(), QString::fromUtf8(e.message));
        QCOMPARE(sender->color(), f.color(e.system ? Palette::AccentGold : Palette::AccentGreen));
        QCOMPARE(rows[i]->look().fill, f.color(e.system ? Palette::SurfaceAlt : Palette::Surface));
    }
}

// A fresh cache over the chat shown: the cards of messages still there stay, the newest on top.
void TestHallTab::kept_chat_rows_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    const QByteArray three = R"([
        {"id":1,"is_system":true,"message":"Hal açıldı"},
        {"id":2,"shop_name":"Bereket","message":"Günaydın komşular, domates fiyatları yine uçtu."},
        {"id":3,"shop_name":"Ayşe","message":"selam"}])";
    QTest::newRow("same messages") << three << three;
    QTest::newRow("one new, the oldest gone") << three << QByteArray(R"([
        {"id":2,"shop_name":"Bereket","message":"Günaydın komşular, domates fiyatları yine uçtu."},
        {"id":3,"shop_name":"Ayşe","message":"selam"},
        {"id":4,"shop_name":"Köşebaşı","message":"elinde nar olan var mı?"}])");
    // Cards run newest first, so the top card changes from Ayşe's message to a system one and the
    // bottom card from a system message to a player's. Colours and fill have to change in both
    // directions.
    QTest::newRow("other messages, system where a player's was") << three << QByteArray(R"([
        {"id":7,"shop_name":"Köşebaşı","message":"kim var?"},
        {"id":8,"shop_name":"Misafir","message":"ben"},
        {"id":9,"kind":"system","message":"Bakım birazdan başlıyor"}])");
    // Without an id there is nothing to recognise a message by, so this row asks only for the
    // right content and order and not for cards to be kept.
    QTest::newRow("messages without ids") << QByteArray(R"([{"message":"bir"},{"message":"iki"}])")
                                          << QByteArray(R"([{"message":"iki"},{"message":"üç","is_system":true}])");
    QTest::newRow("all gone") << three << QByteArray("[]");
    QTest::newRow("the first messages") << QByteArray("[]") << three;
}

void TestHallTab::kept_chat_rows()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    HallFixture f;
    f.server.close();
    f.ui->switch_tab(TAB_HAL);
    f.press(f.pill("chat"));
    f.online().cached_chat = json_array(before);
    emit f.online().chat_updated(f.online().cached_chat);
    HallFixture::settle();
    // Message cards are found by the label they contain, which leaves out the input card, the
    // empty text and the offline notice.
    const auto chat_cards = [&f] {
        QList<QWidget*> out;
        for (QWidget* card : f.cards()) {
            if (card->findChild<UiLabel*>(QStringLiteral("message")))
                out << card;
        }
        return out;
    };
    QHash<qint64, QPointer<QWidget>> shown; // by message id, newest first
    const QList<QWidget*> before_rows = chat_cards();
    for (int i = 0; i < before_rows.size(); ++i) {
        const QJsonArray records = json_array(before);
        // The array is oldest first and the cards newest first, so card i shows record size - 1 -
        // i. With three messages, card 0 is the record at index 2, which has id 3.
        shown.insert(records.at(records.size() - 1 - i).toObject().value("id").toInteger(), before_rows[i]);
    }

    const QJsonArray messages = json_array(after);
    f.online().cached_chat = messages;
    emit f.online().chat_updated(messages);
    HallFixture::settle();

    QCOMPARE(f.label_texts(f.body()).contains(f.text("hal_chat_empty")), messages.isEmpty());
    QVERIFY(f.children_in_layout_order());
    const QList<QWidget*> rows = chat_cards();
    QCOMPARE(rows.size(), messages.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject record = messages.at(messages.size() - 1 - i).toObject();
        const UiLabel* message = rows[i]->findChild<UiLabel*>(QStringLiteral("message"));
        QCOMPARE(message->text(), record.value("message").toString());
        QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<UiLabel*>(message))->text(QAccessible::Name),
                 message->text());
        const qint64 id = record.value("id").toInteger();
        // Records without an id read as 0 and would share one entry in the hash, so only positive
        // ids take part in the check that a card was kept.
        if (id > 0 && shown.contains(id))
            QCOMPARE(rows[i], shown.value(id).data());
    }

    const QStringList kept = f.describe();
    const QImage kept_picture = f.body_picture();
    f.hall().refresh_full();
    HallFixture::settle();
    QCOMPARE(f.describe(), kept);
    QCOMPARE(f.body_picture(), kept_picture);
}

void TestHallTab::long_chat_word_stays_inside()
{
    HallFixture f;
    f.server.close();
    // 400 letters without a space offer no place to break a line between words, and the sender
    // gets 90 letters in the same way. Either could push the card past the edge if its label
    // insisted on its full width.
    const QString word(400, QLatin1Char('a'));
    f.online().cached_chat = QJsonArray{QJsonObject{{"id", 1}, {"shop_name", QString(90, QLatin1Char('B'))},
                                                   {"message", QStringLiteral("bak: https://") + word}}};
    f.ui->switch_tab(TAB_HAL);
    f.press(f.pill("chat"));
    QCoreApplication::processEvents();
    QTest::qWait(20);

    // Neither the message nor the sender widens the tab past the screen.
    const int viewport = f.ui->scroll_area()->viewport()->width();
    QVERIFY2(f.hall().width() <= viewport, qPrintable(QStringLiteral("%1 > %2").arg(f.hall().width()).arg(viewport)));
    const auto* message = f.body()->findChild<UiLabel*>(QStringLiteral("message"));
    // Staying within the width could also be achieved by cutting the text off. A height of more
    // than three lines shows that the word is wrapped.
    QVERIFY(message->height() > 3 * message->fontMetrics().height());
}

// ---- Pictures -----------------------------------------------------------------------------------

// Renders every sub-view in both themes and languages into the directory named by
// ZERBOSTAN_GALLERY, for looking at; skipped without it.
void TestHallTab::offline_actions_say_so_data()
{
    QTest::addColumn<QString>("sub_id");
    QTest::addColumn<QString>("card"); // where the button is
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("server_up"); // up: it refuses in its own words, and only those show

    QTest::newRow("buy on the exchange") << "borsa" << "borsa_domates" << "buy_1" << false;
    QTest::newRow("sell on the exchange") << "borsa" << "borsa_domates" << "sell_1" << false;
    QTest::newRow("post a listing") << "market" << "market_form" << "market_post" << false;
    QTest::newRow("buy a listing") << "market" << "listing_11" << "listing_action" << false;
    QTest::newRow("send a message") << "chat" << "chat_input" << "chat_send" << false;
    QTest::newRow("visit a neighbour") << "leaders" << "leader_1" << "visit" << false;
    QTest::newRow("a refusal by the server") << "market" << "listing_11" << "listing_action" << true;
}

// An action that needs the server, with the server gone: a toast tells the player so.
void TestHallTab::offline_actions_say_so()
{
    QFETCH(QString, sub_id);
    QFETCH(QString, card);
    QFETCH(QString, button);
    QFETCH(bool, server_up);

    HallFixture f;
    // Cash, stock and the cheap listing, 2 × 10 = 20, are chosen so that no action is turned down
    // for want of money or goods. The only thing left to go wrong is the server.
    f.game().cash = 5000;
    f.game().borsa_inventory[QStringLiteral("domates")] = 5;
    f.answer("GET", QStringLiteral("/api/leaderboard"),
             {{"ok", true}, {"entries", json_array(R"([{"player_id":21,"shop_name":"Kardeşler"}])")}});
    f.answer("GET", QStringLiteral("/api/market/listings"),
             {{"ok", true},
              {"listings", json_array(R"([{"id":11,"seller_id":21,"commodity_id":"nar","qty":2,"unit_price":10}])")}});
    f.answer("POST", QStringLiteral("/api/market/buy"), {{"ok", false}, {"error", "İlan satıldı"}});
    f.show_hall();
    f.press(f.pill(qPrintable(sub_id)));
    QVERIFY(QTest::qWaitFor([&] { return f.body()->findChild<QWidget*>(card); }));
    // Blank text is never sent, so without a draft the send button would do nothing and no
    // feedback would come.
    if (sub_id == QLatin1String("chat"))
        HallFixture::type(f.named<UiTextField>(f.body(), "chat_field")->line_edit(), QStringLiteral("selam"));
    // The server closes only after the sub-view has its data, so the cards and their buttons are
    // there and the client has not yet noticed. The press itself is the request that finds the
    // server gone.
    if (!server_up)
        f.server.close();

    QSignalSpy toasts(f.services->game(), &GameState::toast_requested);
    // Both spies are set up before the press, as the feedback is what the test waits for and the
    // toast may follow within the same turn of the event loop.
    QSignalSpy feedback(&f.online(), &OnlineManager::action_feedback);
    f.press(f.named(f.body()->findChild<QWidget*>(card), qPrintable(button)));
    QVERIFY(feedback.wait(3000));
    HallFixture::settle();

    QVERIFY(!toasts.isEmpty());
    const QString shown = server_up ? QStringLiteral("İlan satıldı") : f.text("hal_offline_action");
    QCOMPARE(toasts.last().at(0).toString(), shown);
    QCOMPARE(toasts.last().at(1).toBool(), true);
    // The signal alone would not show that the player sees anything, so the text and visibility of
    // the toast in the main window are checked too.
    QCOMPARE(f.ui->toast()->label()->text(), shown);
    QVERIFY(f.ui->toast()->isVisible());
}

void TestHallTab::gallery()
{
    const QString out = qEnvironmentVariable("ZERBOSTAN_GALLERY");
    if (out.isEmpty())
        QSKIP("set ZERBOSTAN_GALLERY to a directory to render the hall");
    QDir().mkpath(out);
    for (const char* lang : {"tr", "en"}) {
        for (bool dark : {false, true}) {
            // A new fixture for each combination of language and theme, so no picture depends on
            // what an earlier one left in the caches or the window.
            HallFixture f(QString::fromLatin1(lang), dark);
            f.game().borsa_inventory = {{QStringLiteral("domates"), 3}, {QStringLiteral("nar"), 12}};
            f.game().cash = 5400;
            // The sample data mixes plain records with long shop names, missing fields, a
            // four-digit price and a link without spaces, so the pictures show how the layout
            // copes with them. Nothing is compared here; the files are meant to be looked at.
            f.answer("GET", QStringLiteral("/api/borsa"), {{"ok", true}, {"commodities", json_array(R"([
                {"id":"domates","name_tr":"Domates","name_en":"Tomato","price":43.6,"change_pct":2.46,"history":[40,41.5,41,42.2,43,43.6]},
                {"id":"muz","name_tr":"Muz","name_en":"Banana","price":66.1,"change_pct":-1.8,"history":[69,68.4,67.5,67,66.8,66.1]},
                {"id":"portakal","name_tr":"Portakal","name_en":"Orange","price":36,"change_pct":0,"history":[36,36,36,36,36,36]},
                {"id":"incir","name_tr":"İncir","name_en":"Fig","price":101.3,"change_pct":6.6,"history":[92,94,95,97,99,101.3]},
                {"id":"karpuz","name_tr":"Karpuz","name_en":"Watermelon","price":27.4,"change_pct":-0.04,"history":[27.5,27.4]},
                {"id":"nar","name_tr":"Nar","name_en":"Pomegranate","price":1254.9,"change_pct":-12.3,"history":[1400,1380,1300,1254.9]}
            ])")}});
            f.answer("GET", QStringLiteral("/api/leaderboard"), {{"ok", true}, {"entries", json_array(R"([
                {"player_id":21,"shop_name":"Bereket Manavı","net_rate":1825.5,"lifetime_earnings":98500000,"branch_count":4,"is_online":true},
                {"player_id":7,"shop_name":"Zerbostan","net_rate":312,"lifetime_earnings":2150000,"branch_count":2,"is_online":true},
                {"player_id":33,"shop_name":"Köşebaşı Sebze Meyve ve Kuruyemiş Pazarı","net_rate":-12,"lifetime_earnings":1870000,"branch_count":2,"is_online":false},
                {"shop_name":"Misafir","net_rate":4.5,"lifetime_earnings":3400},
                {"player_id":48,"net_rate":0,"lifetime_earnings":120,"is_online":false}
            ])")}});
            f.answer("GET", QStringLiteral("/api/market/listings"), {{"ok", true}, {"listings", json_array(R"([
                {"id":11,"seller_id":21,"seller_name":"Bereket Manavı","commodity_id":"nar","qty":12,"unit_price":58,"total_price":696},
                {"id":12,"seller_id":7,"seller_name":"Zerbostan","commodity_id":"incir","qty":3,"unit_price":110},
                {"listing_id":13,"player_id":40,"shop_name":"Köşebaşı Sebze Meyve ve Kuruyemiş Pazarı","commodity_id":"karpuz","qty":250,"unit_price":31.5}
            ])")}});
            f.answer("GET", QStringLiteral("/api/chat/feed"), {{"ok", true}, {"messages", json_array(R"([
                {"id":1,"kind":"system","message":"Hal açıldı! Bugün narda indirim var."},
                {"id":2,"shop_name":"Bereket Manavı","message":"Günaydın komşular, domates fiyatları yine uçtu. Elinde fazla olan var mı?"},
                {"id":3,"sender_name":"Ayşe","message":"selam"},
                {"id":4,"message":"imzasız bir mesaj"},
                {"id":5,"shop_name":"Köşebaşı Sebze Meyve ve Kuruyemiş Pazarı Ltd. Şti. Kadıköy Şubesi","message":"bakın: https://ornek.example/cok/uzun/bir/adres/ki/hic/bosluk/icermiyor/ve/satira/sigmiyor"}
            ])")}});
            f.show_hall();
            for (const QString& sub : OnlineHalTab::SUB_VIEW_IDS()) {
                f.press(f.pill(qPrintable(sub)));
                HallFixture::settle();
                const QString name = QStringLiteral("hall_%1_%2_%3.png").arg(sub, QLatin1String(lang),
                                                                           dark ? QLatin1String("dark") : QLatin1String("light"));
                // Saves the whole window and not just the body, under a name built from view,
                // language and theme, for example hall_borsa_tr_dark.png. A second run into the
                // same directory writes over the same names.
                f.ui->grab().save(QDir(out).filePath(name));
            }
            // Offline, over the last data.
            f.server.close();
            // As in the badge test, the client learns of the closed server only through a request
            // that fails. Pressing the exchange pill then draws the last quotes under the offline
            // notice.
            f.online().fetch_borsa();
            QVERIFY(QTest::qWaitFor([&] { return !f.online().is_online; }));
            f.press(f.pill("borsa"));
            QCoreApplication::processEvents();
            QTest::qWait(50);
            f.ui->grab().save(QDir(out).filePath(
                QStringLiteral("hall_offline_%1_%2.png").arg(QLatin1String(lang), dark ? QLatin1String("dark") : QLatin1String("light"))));
        }
    }
}

// The widget variant of the test main is needed because the fixture creates real windows. The
// generated moc source is included below it because the test class with Q_OBJECT is declared in a
// source file and not in a header.
QTEST_MAIN(TestHallTab)
#include "tst_hall_tab.moc"
