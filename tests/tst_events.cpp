/*
 * Tests the game's random events from the price of an offer to what the answer does to cash,
 * popularity, the credit ledger and the gossip log. No screen is involved: the tests call the game
 * directly, move time with process_frame() and listen to its signals. Chance is pinned by
 * searching for a seed whose first draws come out as wanted and reseeding the game's source with
 * it, so these tests depend on the order in which the game draws. Time moves in steps of 0.25 s or
 * 1 s, which add up without rounding in binary, so ticks can be counted exactly.
 */
#include "TestSupport.h"

#include "core/EventMath.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// The first seed whose draws satisfy `wanted`; reseeding the game's source with it decides what
// the next draws of the game will be.
quint64 seed_where(const std::function<bool(Random&)>& wanted)
{
    // Each try starts a fresh source, so `wanted` sees the first draws of that seed. The forecast
    // holds only if it makes the same calls in the same order as the game. Seed 0 is never tried,
    // so 0 can stand for "none found".
    for (quint64 seed = 1; seed < 100000; ++seed) {
        Random probe(seed);
        if (wanted(probe))
            return seed;
    }
    return 0;
}

// A game with no income, so cash moves only through what a case does.
void stop_income(GameState& game)
{
    // Levels are set directly, and only in the current branch. The repayment tests compare cash
    // for equality, so any income in between would break them.
    BranchState& branch = game.get_current_branch();
    branch.upgrades.set("meyve", 0);
    branch.upgrades.set("kasa1", 0);
}

} // namespace

// Random events, the credit ledger and the gossip log.
class TestEvents : public QObject {
    Q_OBJECT

private slots:
    void event_costs_data();
    void event_costs();
    void spawn_data();
    void spawn();
    void countdown_pauses_while_an_event_waits();
    void resolve_data();
    void resolve();
    void resolving_without_an_event_does_nothing();
    void credit_is_repaid_when_its_time_is_up();
    void credits_due_together_are_repaid_in_ledger_order();
    void gossip_keeps_the_newest_lines();
    void blank_gossip_is_ignored_data();
    void blank_gossip_is_ignored();
};

void TestEvents::event_costs_data()
{
    // The references fit 18 times the net rate with a floor of 80: 6.54885 × 18 = 117.8793, while
    // a rate of -3 would give -54 and is lifted to 80. Before any cap, the tax collector asks for
    // the whole reference, a credit for 0.9 of it and a rival for 0.7, rounded to whole lira.
    QTest::addColumn<double>("net_rate");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("tahsildar");
    QTest::addColumn<double>("veresiye");
    QTest::addColumn<double>("repay");
    QTest::addColumn<double>("rival");

    // 0.9 × 117.88 = 106.09 is capped at 100 for a credit.
    QTest::newRow("new game") << 6.54885 << 250.0 << 117.8793 << 118.0 << 100.0 << 138.0 << 83.0;
    // With 10000 in cash the tax of 1800 is capped at 1400 and the rival's 1260 at 1200, while the
    // credit of 0.9 × 1800 = 1620 stands. The repayment fits 1.38 times the credit: 2235.6,
    // rounded to 2236.
    QTest::newRow("caps grow with the cash") << 100.0 << 10000.0 << 1800.0 << 1400.0 << 1620.0 << 2236.0 << 1200.0;
    // From the floor of 80: 0.9 × 80 = 72 and 0.7 × 80 = 56. The repayment, 72 × 1.38 = 99.36,
    // rounds down to 99.
    QTest::newRow("losing money still asks 80") << -3.0 << 250.0 << 80.0 << 80.0 << 72.0 << 99.0 << 56.0;
    // 112.5 becomes 113. The credit, 0.9 × 112.5 = 101.25, meets its cap of 100, and the rival's
    // 78.75 becomes 79.
    QTest::newRow("halves round up") << 6.25 << 250.0 << 112.5 << 113.0 << 100.0 << 138.0 << 79.0;
}

void TestEvents::event_costs()
{
    QFETCH(double, net_rate);
    QFETCH(double, cash);
    QFETCH(double, reference);
    QFETCH(double, tahsildar);
    QFETCH(double, veresiye);
    QFETCH(double, repay);
    QFETCH(double, rival);

    const double ref = EventMath::reference(net_rate);
    QCOMPARE(ref, reference);
    QCOMPARE(EventMath::tahsildar_cost(ref, cash), tahsildar);
    QCOMPARE(EventMath::veresiye_cost(ref, cash), veresiye);
    // Takes the credit after cap and rounding, so the interest is on the amount really lent and
    // not on the reference.
    QCOMPARE(EventMath::veresiye_repay(veresiye), repay);
    QCOMPARE(EventMath::rival_cost(ref, cash), rival);
}

void TestEvents::spawn_data()
{
    QTest::addColumn<double>("draw_from"); // the range of the type draw
    QTest::addColumn<double>("draw_to");
    QTest::addColumn<int>("regular");      // the regular's row, when one is drawn
    QTest::addColumn<QString>("rival_name"); // null: the leaderboard has named no rival
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("repay");
    QTest::addColumn<QString>("npc_name");
    QTest::addColumn<QString>("regular_id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("desc");

    // One draw decides the type: below 0.36 the tax collector, below 0.72 a credit, the rest a
    // rival. The costs are those of the "new game" row above: 118 for the tax, 100 with 138 to
    // come back for a credit, 83 for the rival.
    QTest::newRow("tax collector") << 0.0 << 0.36 << -1 << QString() << "tr" << "tahsildar" << 118.0 << 0.0
                                   << "Tahsildar Tahsin" << "" << "Tahsildar Tahsin Geldi!"
                                   << "Belediye vergi kontrolü yapıyor. Ceza: 118 ₺";
    // The stored npc_name is the same in both languages; only the title and the description are
    // translated.
    QTest::newRow("tax collector in English") << 0.0 << 0.36 << -1 << QString() << "en" << "tahsildar" << 118.0 << 0.0
                                              << "Tahsildar Tahsin" << "" << "Inspector Tahsin Arrived!"
                                              << "City tax check in progress. Fee: 118 ₺";
    QTest::newRow("credit request") << 0.36 << 0.72 << 2 << QString() << "tr" << "veresiye" << 100.0 << 138.0
                                    << "Emine Teyze" << "emine" << "Veresiye Müdavimi: Emine Teyze"
                                    << "Emine Teyze veresiye alışveriş istiyor (100 ₺). Daha sonra faiziyle ödeyecek!";
    QTest::newRow("credit request, last regular") << 0.36 << 0.72 << 3 << QString() << "en" << "veresiye" << 100.0
                                                  << 138.0 << "Salih Usta" << "salih" << "Credit Regular: Salih Usta"
                                                  << "Salih Usta asks to buy on credit (100 ₺). Will repay with interest!";
    QTest::newRow("unnamed rival") << 0.72 << 1.0 << -1 << QString() << "tr" << "rival" << 83.0 << 0.0 << "Köşe Rakibi"
                                   << "" << "Rakip Kampanya!"
                                   << "Köşe Rakibi indirim başlattı. Karşı kampanya yap ya da görmezden gel.";
    QTest::newRow("rival from the leaderboard") << 0.72 << 1.0 << -1 << "Manav Ali" << "en" << "rival" << 83.0 << 0.0
                                                << "Manav Ali" << "" << "Rival Promo!"
                                                << "Manav Ali started a discount campaign. Counter it or ignore.";
    // This name is not null, so it does go into rival_info. Spaces alone still count as no name,
    // and the default one is used.
    QTest::newRow("rival with a blank name") << 0.72 << 1.0 << -1 << "   " << "tr" << "rival" << 83.0 << 0.0
                                             << "Köşe Rakibi" << "" << "Rakip Kampanya!"
                                             << "Köşe Rakibi indirim başlattı. Karşı kampanya yap ya da görmezden gel.";
}

void TestEvents::spawn()
{
    QFETCH(double, draw_from);
    QFETCH(double, draw_to);
    QFETCH(int, regular);
    QFETCH(QString, rival_name);
    QFETCH(QString, lang);
    QFETCH(QString, type);
    QFETCH(double, cost);
    QFETCH(double, repay);
    QFETCH(QString, npc_name);
    QFETCH(QString, regular_id);
    QFETCH(QString, title);
    QFETCH(QString, desc);

    GameFixture f(1, lang);
    GameState& game = f.start();
    if (!rival_name.isNull())
        game.rival_info.insert("shop_name", rival_name);
    // Repeats the game's draws in their order: first the type, then, for a credit only, which of
    // the four regulars asks. A negative `regular` stops before the second draw.
    const quint64 seed = seed_where([&](Random& r) {
        const double kind = r.uniform();
        return kind >= draw_from && kind < draw_to && (regular < 0 || r.bounded(4) == regular);
    });
    QVERIFY(seed);
    // Done after start(), so nothing drawn while the game was set up can shift the sequence that
    // the search found.
    f.random.reseed(seed);

    // One list for both signals records which came first, which two separate spies would not show.
    QStringList order;
    // A listener may read the game from here: active_event is already set when the signal goes out
    // and carries the same text as the argument.
    connect(&game, &GameState::event_triggered, &game, [&](const ActiveEvent& event) {
        order << "event_triggered";
        QVERIFY(game.active_event);
        QCOMPARE(event.desc, game.active_event->desc);
    });
    connect(&game, &GameState::state_changed, &game, [&] { order << "state_changed"; });
    // Goes straight to the spawn, past the countdown, which has its own test below.
    GameStateTestAccess::spawn_random_event(game);

    QCOMPARE(order, QStringList({"event_triggered", "state_changed"}));
    QVERIFY(game.active_event);
    const ActiveEvent& event = *game.active_event;
    QCOMPARE(event.type, type);
    QCOMPARE(event.cost, cost);
    QCOMPARE(event.repay_amount, repay);
    QCOMPARE(event.npc_name, npc_name);
    QCOMPARE(event.regular_id, regular_id);
    QCOMPARE(event.title, title);
    QCOMPARE(event.desc, desc);
}

void TestEvents::countdown_pauses_while_an_event_waits()
{
    GameFixture f;
    GameState& game = f.start();
    QSignalSpy triggered(&game, &GameState::event_triggered);

    // 111 ticks of 0.25 s are 27.75 s, one tick short of the first event.
    for (int tick = 1; tick < 112; ++tick)
        game.process_frame(0.25);
    QVERIFY(!game.active_event);

    // 28 s of play.
    game.process_frame(0.25);
    QCOMPARE(triggered.count(), 1);
    QVERIFY(game.active_event);
    const double cooldown = game.event_cooldown();
    // The wait for the next event is drawn as soon as this one appears, not when it is answered.
    // The upper limit itself is never reached.
    QVERIFY(cooldown >= GameState::EVENT_COOLDOWN_MIN && cooldown < GameState::EVENT_COOLDOWN_MAX);

    // 100 s of play with the event unanswered. The countdown stands still, so a second event
    // cannot replace one the player has not dealt with.
    for (int tick = 0; tick < 400; ++tick)
        game.process_frame(0.25);
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(game.event_cooldown(), cooldown);

    // The tax collector, a credit and a rival all accept "secondary", so it does not matter which
    // one was drawn.
    game.resolve_active_event("secondary");
    game.process_frame(0.25);
    QCOMPARE(game.event_cooldown(), cooldown - 0.25);
}

void TestEvents::resolve_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QString>("npc_name");
    QTest::addColumn<double>("repay");
    QTest::addColumn<double>("cash_before");
    QTest::addColumn<double>("popularity_before");
    QTest::addColumn<bool>("bargain_works"); // the next draw is below 0.55
    QTest::addColumn<double>("cash_after");
    QTest::addColumn<double>("popularity_after");
    QTest::addColumn<double>("penalty");
    QTest::addColumn<QString>("outcome"); // empty: no outcome at all

    QTest::newRow("pay the tax collector") << "tahsildar" << "primary" << 118.0 << "Tahsildar Tahsin" << 0.0 << 250.0
                                           << 20.0 << false << 132.0 << 20.0 << 0.0 << "Vergi ödendi, tezgâh güvende!";
    // A tax or credit larger than the cash takes what there is: 50 - 118 ends at 0, not below. The
    // message is the same as for a full payment.
    QTest::newRow("pay while nearly broke") << "tahsildar" << "primary" << 118.0 << "Tahsildar Tahsin" << 0.0 << 50.0
                                            << 20.0 << false << 0.0 << 20.0 << 0.0 << "Vergi ödendi, tezgâh güvende!";
    // A bargain that works halves the cost: 118 / 2 = 59, and 250 - 59 = 191. One that fails costs
    // the full 118.
    QTest::newRow("bargain that works") << "tahsildar" << "secondary" << 118.0 << "Tahsildar Tahsin" << 0.0 << 250.0
                                        << 20.0 << true << 191.0 << 20.0 << 0.0 << "Pazarlık tuttu! İndirimli ödedin.";
    QTest::newRow("bargain that fails") << "tahsildar" << "secondary" << 118.0 << "Tahsildar Tahsin" << 0.0 << 250.0
                                        << 20.0 << false << 132.0 << 20.0 << 0.0
                                        << "Tahsin ikna olmadı, tam tutar ödendi.";
    QTest::newRow("failed bargain while broke") << "tahsildar" << "secondary" << 118.0 << "Tahsildar Tahsin" << 0.0
                                                << 50.0 << 20.0 << false << 0.0 << 20.0 << 0.0
                                                << "Tahsin ikna olmadı, tam tutar ödendi.";
    QTest::newRow("give credit") << "veresiye" << "primary" << 100.0 << "Emine Teyze" << 138.0 << 250.0 << 20.0
                                 << false << 150.0 << 20.0 << 0.0 << "Emine Teyze deftere yazıldı.";
    QTest::newRow("give credit while broke") << "veresiye" << "primary" << 100.0 << "Emine Teyze" << 138.0 << 30.0
                                             << 20.0 << false << 0.0 << 20.0 << 0.0 << "Emine Teyze deftere yazıldı.";
    // The event brings neither a name nor a repayment, so both have to be filled in when the
    // credit is written into the ledger.
    QTest::newRow("credit for a nameless event") << "veresiye" << "primary" << 100.0 << "" << 0.0 << 250.0 << 20.0
                                                 << false << 150.0 << 20.0 << 0.0 << "Müşteri deftere yazıldı.";
    QTest::newRow("cash only") << "veresiye" << "secondary" << 100.0 << "Emine Teyze" << 138.0 << 250.0 << 20.0
                               << false << 250.0 << 20.0 << 0.0 << "Müşteri peşin ödemeden ayrıldı.";
    QTest::newRow("counter the rival") << "rival" << "primary" << 83.0 << "Köşe Rakibi" << 0.0 << 250.0 << 20.0
                                       << false << 167.0 << 25.0 << 0.0 << "Karşı kampanya tuttu! Popülerlik arttı.";
    // Cash equal to the cost is enough to counter, and it may go down to exactly 0.
    QTest::newRow("counter with exactly the cost") << "rival" << "primary" << 83.0 << "Köşe Rakibi" << 0.0 << 83.0
                                                   << 20.0 << false << 0.0 << 25.0 << 0.0
                                                   << "Karşı kampanya tuttu! Popülerlik arttı.";
    // A countered rival brings 5 popularity: 20 becomes 25 in the rows above, but 98 stops at 100.
    QTest::newRow("counter near full popularity") << "rival" << "primary" << 83.0 << "Köşe Rakibi" << 0.0 << 250.0
                                                  << 98.0 << false << 167.0 << 100.0 << 0.0
                                                  << "Karşı kampanya tuttu! Popülerlik arttı.";
    // Without the full cost the counter turns into ignoring: nothing is taken, unlike the tax, and
    // the penalty of 30 begins.
    QTest::newRow("counter without the cash") << "rival" << "primary" << 83.0 << "Köşe Rakibi" << 0.0 << 50.0 << 20.0
                                              << false << 50.0 << 20.0 << 30.0 << "Kısa süreli müşteri düşüşü yaşandı.";
    QTest::newRow("ignore the rival") << "rival" << "secondary" << 83.0 << "Köşe Rakibi" << 0.0 << 250.0 << 20.0
                                      << false << 250.0 << 20.0 << 30.0 << "Kısa süreli müşteri düşüşü yaşandı.";
    // A type the game has no rule for is still cleared away, at no cost and without a message, so
    // it cannot block later events.
    QTest::newRow("unknown type") << "festival" << "primary" << 50.0 << "" << 0.0 << 250.0 << 20.0 << false << 250.0
                                  << 20.0 << 0.0 << "";
}

void TestEvents::resolve()
{
    QFETCH(QString, type);
    QFETCH(QString, action);
    QFETCH(double, cost);
    QFETCH(QString, npc_name);
    QFETCH(double, repay);
    QFETCH(double, cash_before);
    QFETCH(double, popularity_before);
    QFETCH(bool, bargain_works);
    QFETCH(double, cash_after);
    QFETCH(double, popularity_after);
    QFETCH(double, penalty);
    QFETCH(QString, outcome);

    GameFixture f;
    GameState& game = f.start();
    game.cash = cash_before;
    game.get_current_branch().popularity = popularity_before;
    ActiveEvent event;
    event.type = type;
    event.cost = cost;
    event.npc_name = npc_name;
    event.repay_amount = repay;
    game.active_event = event;
    // Fixes the first draw on the wanted side of 0.55. It decides the result only in the bargain
    // rows; the others simply carry false.
    f.random.reseed(seed_where([&](Random& r) { return (r.uniform() < 0.55) == bargain_works; }));

    QSignalSpy toasts(&game, &GameState::toast_requested);
    QSignalSpy resolved(&game, &GameState::event_resolved);
    QSignalSpy changed(&game, &GameState::state_changed);
    // New lines go to the front of the log, so an unchanged front line shows that nothing was
    // added. front() needs a line to be there, and a started game has one.
    const QString gossip_before = game.gossip_log.front();
    game.resolve_active_event(action);

    QVERIFY(!game.active_event);
    QCOMPARE(game.cash, cash_after);
    QCOMPARE(game.get_current_branch().popularity, popularity_after);
    QCOMPARE(game.rival_penalty_left(), penalty);
    if (outcome.isEmpty()) {
        QCOMPARE(toasts.count(), 0);
        QCOMPARE(resolved.count(), 0);
        QCOMPARE(game.gossip_log.front(), gossip_before);
    } else {
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), outcome);
        QCOMPARE(toasts.at(0).at(1).toBool(), false);
        QCOMPARE(resolved.count(), 1);
        QCOMPARE(resolved.at(0).at(0).toString(), outcome);
        QCOMPARE(game.gossip_log.front(), outcome);
    }
    // One signal on every row, the unknown type included, however many fields changed. The save
    // file must exist on every row too.
    QCOMPARE(changed.count(), 1);
    QVERIFY(QFile::exists(game.save_path()));

    const bool credit_given = type == "veresiye" && action == "primary";
    QCOMPARE(game.veresiye_ledger.size(), credit_given ? 1 : 0);
    if (credit_given) {
        const VeresiyeEntry& entry = game.veresiye_ledger.front();
        QCOMPARE(entry.name, npc_name.isEmpty() ? QStringLiteral("Müşteri") : npc_name);
        QCOMPARE(entry.amount, cost);
        // This holds for the nameless row as well, though its event carries a repayment of 0: the
        // ledger then gets the usual 1.38 × 100 = 138.
        QCOMPARE(entry.repay_amount, 138.0);
        // The time to pay varies by chance, so it is checked as a range, from 35 up to but not
        // including 60.
        QVERIFY(entry.time_left >= 35 && entry.time_left < 60);
    }
}

void TestEvents::resolving_without_an_event_does_nothing()
{
    GameFixture f;
    GameState& game = f.start();
    QSignalSpy toasts(&game, &GameState::toast_requested);
    QSignalSpy resolved(&game, &GameState::event_resolved);
    QSignalSpy changed(&game, &GameState::state_changed);

    // With no event waiting the call has no effect at all. It does not even save, whereas in
    // resolve() an unknown type still leads to a signal and a save file.
    game.resolve_active_event("primary");
    QCOMPARE(toasts.count(), 0);
    QCOMPARE(resolved.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(game.cash, 250.0);
    QVERIFY(!QFile::exists(game.save_path()));
}

void TestEvents::credit_is_repaid_when_its_time_is_up()
{
    GameFixture f;
    GameState& game = f.start();
    stop_income(game);
    // Far longer than the 40 s played here, so no event comes up in the middle of the wait.
    GameStateTestAccess::event_cooldown(game) = 1000;
    // In order: who owes, the amount lent, the amount to come back and the seconds left.
    game.veresiye_ledger.append({"Emine Teyze", 100, 138, 40});
    QSignalSpy toasts(&game, &GameState::toast_requested);

    // 159 ticks of 0.25 s make 39.75 s. Until the time is up nothing is paid, not even a part.
    for (int tick = 1; tick < 160; ++tick)
        game.process_frame(0.25);
    QCOMPARE(game.veresiye_ledger.size(), 1);
    QCOMPARE(toasts.count(), 0);
    QCOMPARE(game.cash, 250.0);

    // The tick at which 40 s of play have passed.
    game.process_frame(0.25);
    const QString message = "Emine Teyze veresiye borcunu ödedi: +138 ₺";
    QVERIFY(game.veresiye_ledger.isEmpty());
    // 250 + 138 = 388. The whole repayment counts as earnings, not just the 38 of interest.
    QCOMPARE(game.cash, 388.0);
    QCOMPARE(game.lifetime_earnings, 138.0);
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), message);
    QCOMPARE(toasts.at(0).at(1).toBool(), false);
    QCOMPARE(game.gossip_log.front(), message);
}

void TestEvents::credits_due_together_are_repaid_in_ledger_order()
{
    GameFixture f;
    GameState& game = f.start();
    stop_income(game);
    // The nameless entry would run out first, at 0.5 s, but it stands second. This is what tells
    // ledger order from order of expiry.
    game.veresiye_ledger = {{"Ramazan Amca", 100, 138, 1.0}, {"", 50, 69, 0.5}, {"Nuri Abi", 80, 110, 5.0}};
    QSignalSpy toasts(&game, &GameState::toast_requested);

    // One step of a whole second makes the first two due in the same frame and leaves the third
    // with 5 - 1 = 4 s. It is far too short for the first event, so the countdown needs no change
    // here.
    game.process_frame(1.0);
    QCOMPARE(toasts.count(), 2);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("Ramazan Amca veresiye borcunu ödedi: +138 ₺"));
    QCOMPARE(toasts.at(1).at(0).toString(), QStringLiteral("Müşteri veresiye borcunu ödedi: +69 ₺"));
    // The log puts new lines in front, so the two messages stand there in the reverse order of the
    // toasts.
    QCOMPARE(game.gossip_log.mid(0, 2), QStringList({toasts.at(1).at(0).toString(), toasts.at(0).at(0).toString()}));
    QCOMPARE(game.cash, 250.0 + 138 + 69);
    QCOMPARE(game.lifetime_earnings, 207.0);
    const QList<VeresiyeEntry> outstanding{{"Nuri Abi", 80, 110, 4.0}};
    // Comparing the whole list shows that removing two neighbours in one pass neither skips an
    // entry nor loses the third, whose time has gone on running.
    QCOMPARE(game.veresiye_ledger, outstanding);
}

void TestEvents::gossip_keeps_the_newest_lines()
{
    GameFixture f;
    GameState& game = f.start();
    QSignalSpy added(&game, &GameState::gossip_added);

    for (int i = 1; i <= 30; ++i)
        game.add_gossip(QStringLiteral("line %1").arg(i));
    QCOMPARE(added.count(), 30);
    QCOMPARE(added.last().at(0).toString(), QStringLiteral("line 30"));
    QCOMPARE(game.gossip_log.size(), GameState::GOSSIP_LIMIT);
    QCOMPARE(game.gossip_log.front(), QStringLiteral("line 30"));
    QCOMPARE(game.gossip_log.back(), QStringLiteral("line 6"));
}

void TestEvents::blank_gossip_is_ignored_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << "   ";
    QTest::newRow("tab and newline") << "\t\n";
}

void TestEvents::blank_gossip_is_ignored()
{
    QFETCH(QString, line);
    GameFixture f;
    GameState& game = f.start();
    const QStringList before = game.gossip_log;
    QSignalSpy added(&game, &GameState::gossip_added);

    // A line of nothing but white space is dropped before anything happens: no signal goes out,
    // and the log keeps its content and order.
    game.add_gossip(line);
    QCOMPARE(added.count(), 0);
    QCOMPARE(game.gossip_log, before);
}

// No widget is used here, so this main() creates only a QCoreApplication and the test runs without
// a display.
QTEST_GUILESS_MAIN(TestEvents)
#include "tst_events.moc"
