/*
 * Checks the free functions of ShopRules without showing a window: how a slider position becomes a
 * price policy and back, which band a policy falls in, the texts built from figures, the answers
 * and visitor of an event, the sky for a weather, and the red dots. The tests come in pairs: a
 * _data slot fills a table, and QTest runs its partner once for each row, with QFETCH reading the
 * columns by name. Nearly all the checks pass plain values in and compare what comes out. The dots
 * test is the exception, as it writes the days into the game of a GameFixture first.
 */
#include "core/GameRecords.h"
#include "ui/screens/ShopRules.h"

#include "TestSupport.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

// QTest keeps table cells as QVariant values, so a type of our own must be known to the meta-type
// system before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(ShopRules::PriceBand)
Q_DECLARE_METATYPE(ShopRules::Sky)
Q_DECLARE_METATYPE(Palette)

namespace {

// Builds an event with the fields these tests read. The title follows from the type, the
// description keeps its default, and npc stays empty unless a row needs a named visitor.
ActiveEvent event_of(const QString& type, double cost, const QString& npc = QString())
{
    ActiveEvent event;
    event.type = type;
    event.cost = cost;
    event.title = QStringLiteral("Title of ") + type;
    event.npc_name = npc;
    return event;
}

} // namespace

// QTest finds the tests through the private slots and runs them in the order declared here. A slot
// ending in _data is not run as a test itself; it feeds the slot of the same name without that
// ending, so the two names must stay in step.
class TestShopRules : public QObject {
    Q_OBJECT

private slots:
    void slider_positions_data();
    void slider_positions();
    void policy_to_position_data();
    void policy_to_position();
    void price_bands_data();
    void price_bands();
    void badge_and_figures_data();
    void badge_and_figures();
    void branch_pill_data();
    void branch_pill();
    void event_signature_data();
    void event_signature();
    void event_answers_data();
    void event_answers();
    void event_visitor_data();
    void event_visitor();
    void sky_data();
    void sky();
    void quick_action_dots_data();
    void quick_action_dots();
};

// ---- Price policy --------------------------------------------------------------------------------

void TestShopRules::slider_positions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("policy");
    QTest::addColumn<ShopRules::PriceBand>("band");
    QTest::addColumn<double>("ratio");

    using ShopRules::PriceBand;
    // The ratio is the policy's share of the way from 0.5 to 2.0, a span of 1.5. At step 6 the
    // policy is 0.5 + 6 × 0.05 = 0.8, and 0.3 / 1.5 gives 0.2.
    QTest::newRow("cheap end") << 0 << 0.5 << PriceBand::Cheap << 0.0;
    QTest::newRow("last cheap step") << 6 << 0.8 << PriceBand::Cheap << 0.2;
    // 0.5 + 7 × 0.05 is not 0.85 in floating point; the step must land on the band's own number.
    QTest::newRow("first normal step") << 7 << 0.85 << PriceBand::Normal << 0.35 / 1.5;
    QTest::newRow("middle") << 10 << 1.0 << PriceBand::Normal << 0.5 / 1.5;
    QTest::newRow("last normal step") << 15 << 1.25 << PriceBand::Normal << 0.75 / 1.5;
    QTest::newRow("first luxury step") << 16 << 1.3 << PriceBand::Luxury << 0.8 / 1.5;
    QTest::newRow("luxury end") << 30 << 2.0 << PriceBand::Luxury << 1.0;
    // Positions off either end give the policy of the nearest end, so -4 reads as step 0 and 31 as
    // step 30.
    QTest::newRow("below the scale") << -4 << 0.5 << PriceBand::Cheap << 0.0;
    QTest::newRow("above the scale") << 31 << 2.0 << PriceBand::Luxury << 1.0;
}

void TestShopRules::slider_positions()
{
    QFETCH(int, position);
    QFETCH(double, policy);
    QFETCH(ShopRules::PriceBand, band);
    QFETCH(double, ratio);

    // Exactly, not within a rounding error: the policy is stored and compared with the bands.
    const double at = ShopRules::policy_at(position);
    // QCOMPARE on two doubles allows a small relative error. Seventeen significant digits tell any
    // two different doubles apart, so comparing the texts makes the check exact.
    QCOMPARE(QString::number(at, 'g', 17), QString::number(policy, 'g', 17));
    QCOMPARE(ShopRules::price_band(at), band);
    QCOMPARE(ShopRules::scale_ratio(at), ratio);
    // The way back must give the position that went in, except for rows off the scale: -4 became
    // 0.5 and so returns as 0, and 31 returns as 30.
    QCOMPARE(ShopRules::position_of(at), std::clamp(position, 0, ShopRules::POLICY_STEPS));
}

void TestShopRules::policy_to_position_data()
{
    QTest::addColumn<double>("policy");
    QTest::addColumn<int>("position");

    // A policy's position is its distance from 0.5 in steps of 0.05: (1.35 - 0.5) / 0.05 = 17.
    QTest::newRow("on a step") << 1.35 << 17;
    // 1.024 lies 10.48 steps up and goes to 10, while 1.026 in the next row lies 10.52 steps up
    // and goes to 11. A policy between two steps takes the nearer one.
    QTest::newRow("just under half a step") << 1.024 << 10;
    QTest::newRow("just over half a step") << 1.026 << 11;
    QTest::newRow("below the scale") << 0.1 << 0;
    QTest::newRow("above the scale") << 3.7 << 30;
    QTest::newRow("negative") << -1.0 << 0;
    // Not a number compares false with both ends of the scale, so clamping alone would not settle
    // it. The expected answer is position 10, the neutral policy 1.0.
    QTest::newRow("not a number stands at 1.0") << std::numeric_limits<double>::quiet_NaN() << 10;
}

void TestShopRules::policy_to_position()
{
    QFETCH(double, policy);
    QFETCH(int, position);

    QCOMPARE(ShopRules::position_of(policy), position);
}

void TestShopRules::price_bands_data()
{
    QTest::addColumn<double>("policy");
    QTest::addColumn<ShopRules::PriceBand>("band");
    QTest::addColumn<QString>("text_key");
    QTest::addColumn<Palette>("colour");

    using ShopRules::PriceBand;
    QTest::newRow("0.5") << 0.5 << PriceBand::Cheap << "price_cheap" << Palette::AccentGreen;
    // std::nextafter gives the neighbouring double, the closest value that is still below 0.85.
    // Together with the next row it pins the edge: 0.85 itself already belongs to the normal band.
    QTest::newRow("just under 0.85") << std::nextafter(0.85, 0.0) << PriceBand::Cheap << "price_cheap"
                                     << Palette::AccentGreen;
    QTest::newRow("0.85") << 0.85 << PriceBand::Normal << "price_normal" << Palette::AccentBlue;
    QTest::newRow("1.25") << 1.25 << PriceBand::Normal << "price_normal" << Palette::AccentBlue;
    // The upper edge works the other way round from cheap to normal: 1.25 is still normal, and the
    // very next double above it is luxury.
    QTest::newRow("just over 1.25") << std::nextafter(1.25, 2.0) << PriceBand::Luxury << "price_luxury"
                                    << Palette::AccentCoral;
    QTest::newRow("2.0") << 2.0 << PriceBand::Luxury << "price_luxury" << Palette::AccentCoral;
}

void TestShopRules::price_bands()
{
    QFETCH(double, policy);
    QFETCH(ShopRules::PriceBand, band);
    QFETCH(QString, text_key);
    QFETCH(Palette, colour);

    QCOMPARE(ShopRules::price_band(policy), band);
    const ShopRules::BandDef& def = ShopRules::band_def(band);
    // The definition must carry the band it was asked for. This catches a table whose entries have
    // got out of the order of the enum.
    QCOMPARE(def.band, band);
    QCOMPARE(QString::fromLatin1(def.text_key), text_key);
    QCOMPARE(def.colour, colour);
}

void TestShopRules::badge_and_figures_data()
{
    QTest::addColumn<double>("policy");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<double>("mult");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<double>("delta");
    QTest::addColumn<QString>("popularity");

    // The policy, multiplier and delta of a row go to three separate functions, so they need not
    // belong together as they would in a game. Here 1.28 becomes 128% and 14.2 becomes +14.
    QTest::newRow("cheap") << 0.5 << "BAND (0.50×)" << 1.28 << "128%" << 14.2 << "+14";
    QTest::newRow("normal") << 1.0 << "BAND (1.00×)" << 1.0 << "100%" << 0.0 << "0";
    QTest::newRow("luxury") << 1.5 << "BAND (1.50×)" << 0.456 << "46%" << -14.2 << "-14";
    // Half a point rounds away from zero on both sides: 0.5 shows as +1 here, and -0.5 shows as -1
    // in the last row.
    QTest::newRow("half a point up rounds to a gain") << 1.25 << "BAND (1.25×)" << 2.0 << "200%" << 0.5 << "+1";
    // The sign has to come from the rounded figure. -0.4 rounds to 0, and taking the sign from the
    // raw delta would show -0.
    QTest::newRow("small loss shows no minus") << 2.0 << "BAND (2.00×)" << 0.0 << "0%" << -0.4 << "0";
    QTest::newRow("half a point down") << 0.85 << "BAND (0.85×)" << 0.004 << "0%" << -0.5 << "-1";
}

void TestShopRules::badge_and_figures()
{
    QFETCH(double, policy);
    QFETCH(QString, badge);
    QFETCH(double, mult);
    QFETCH(QString, percent);
    QFETCH(double, delta);
    QFETCH(QString, popularity);

    QCOMPARE(ShopRules::badge_text(QStringLiteral("BAND"), policy), badge);
    QCOMPARE(ShopRules::percent_text(mult), percent);
    QCOMPARE(ShopRules::popularity_text(delta), popularity);
}

void TestShopRules::branch_pill_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("mult");
    QTest::addColumn<QString>("text");

    // The multiplier keeps one decimal even when it is whole, and two spaces part it from the
    // name.
    QTest::newRow("whole multiplier") << "Mahalle" << 1.0 << "Mahalle  ×1.0";
    QTest::newRow("one decimal") << "Çarşı" << 2.4 << "Çarşı  ×2.4";
    QTest::newRow("two digits") << "Sahil" << 12.0 << "Sahil  ×12.0";
}

void TestShopRules::branch_pill()
{
    QFETCH(QString, name);
    QFETCH(double, mult);
    QFETCH(QString, text);

    QCOMPARE(ShopRules::branch_pill_text(name, mult), text);
}

// ---- Event card ----------------------------------------------------------------------------------

void TestShopRules::event_signature_data()
{
    QTest::addColumn<QString>("type_a");
    QTest::addColumn<double>("cost_a");
    QTest::addColumn<QString>("type_b");
    QTest::addColumn<double>("cost_b");
    QTest::addColumn<bool>("same");

    QTest::newRow("same type and cost") << "tahsildar" << 450.0 << "tahsildar" << 450.0 << true;
    QTest::newRow("another type") << "tahsildar" << 450.0 << "rival" << 450.0 << false;
    QTest::newRow("another cost") << "rival" << 300.0 << "rival" << 300.5 << false;
    // Costs that would print alike with fewer digits still tell two events apart.
    QTest::newRow("costs a hair apart") << "rival" << 0.1 + 0.2 << "rival" << 0.3 << false;
    // Both costs have twelve digits. With the six significant digits QString::number uses by
    // default, both would read 1.23457e+11 and the two events would look the same.
    QTest::newRow("large costs a unit apart") << "rival" << 123456789012.0 << "rival" << 123456789013.0 << false;
}

void TestShopRules::event_signature()
{
    QFETCH(QString, type_a);
    QFETCH(double, cost_a);
    QFETCH(QString, type_b);
    QFETCH(double, cost_b);
    QFETCH(bool, same);

    // Apart from the title, which follows from the type, type and cost are all that can differ
    // between the two events here.
    const QString a = ShopRules::event_signature(event_of(type_a, cost_a));
    const QString b = ShopRules::event_signature(event_of(type_b, cost_b));
    QVERIFY(!a.isEmpty());
    QVERIFY(!b.isEmpty());
    QCOMPARE(a == b, same);
    // No event has no signature, so any event differs from none.
    QVERIFY(ShopRules::event_signature(std::nullopt).isEmpty());
}

void TestShopRules::event_answers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<bool>("primary_names_cost");

    QTest::newRow("tax collector") << "tahsildar" << "event_tahsildar_pay" << "event_tahsildar_bargain" << true;
    QTest::newRow("regular on credit") << "veresiye" << "event_regular_accept" << "event_regular_decline" << false;
    QTest::newRow("rival") << "rival" << "event_rival_counter" << "event_rival_ignore" << true;
    // A type that is not known, or is empty, must still give two usable answers, and it gets those
    // of the rival. The list is therefore never without a button to press.
    QTest::newRow("unknown type answers like the rival")
        << "festival" << "event_rival_counter" << "event_rival_ignore" << true;
    QTest::newRow("no type") << "" << "event_rival_counter" << "event_rival_ignore" << true;
}

void TestShopRules::event_answers()
{
    QFETCH(QString, type);
    QFETCH(QString, primary);
    QFETCH(QString, secondary);
    QFETCH(bool, primary_names_cost);

    // The cost goes in as finished text, because the rules pass it on to the translation and do
    // not format money themselves.
    const QString cost = QStringLiteral("450 ₺");
    const std::array<ShopRules::Answer, 2> answers = ShopRules::event_answers(type, cost);
    QCOMPARE(QString::fromLatin1(answers[0].key), primary);
    QCOMPARE(QString::fromLatin1(answers[1].key), secondary);
    const QVariantMap named_cost{{QStringLiteral("cost"), cost}};
    // The map must hold the cost under the name the translated text uses, and must be empty for an
    // answer whose text names no cost. The second answer takes no arguments in any row.
    QCOMPARE(answers[0].args, primary_names_cost ? named_cost : QVariantMap());
    QVERIFY(answers[1].args.isEmpty());
}

void TestShopRules::event_visitor_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("npc");
    QTest::addColumn<bool>("tax_collector");
    QTest::addColumn<QString>("portrait");
    QTest::addColumn<QString>("name");

    const QString tahsin = QStringLiteral("assets/images/npc_tahsin.png");
    QTest::newRow("tax collector") << "tahsildar" << "Tahsin" << true << tahsin << "Tahsin";
    // The portrait hangs on the event's type and not on the visitor's name, so it is there even
    // without one. A missing name is shown as an exclamation mark.
    QTest::newRow("tax collector without a name") << "tahsildar" << "" << true << tahsin << "!";
    QTest::newRow("regular") << "veresiye" << "Emine" << false << "" << "Emine";
    QTest::newRow("rival without a name") << "rival" << "" << false << "" << "!";
}

void TestShopRules::event_visitor()
{
    QFETCH(QString, type);
    QFETCH(QString, npc);
    QFETCH(bool, tax_collector);
    QFETCH(QString, portrait);
    QFETCH(QString, name);

    const ShopRules::Visitor visitor = ShopRules::event_visitor(event_of(type, 100, npc));
    QCOMPARE(visitor.tax_collector, tax_collector);
    QCOMPARE(visitor.portrait, portrait);
    QCOMPARE(visitor.name, name);
}

// ---- Weather and shortcuts -----------------------------------------------------------------------

void TestShopRules::sky_data()
{
    QTest::addColumn<QString>("weather");
    QTest::addColumn<ShopRules::Sky>("sky");

    using ShopRules::Sky;
    // Cloudy shares the rain sky. Any name outside the known ones, the empty one and a differently
    // cased one included, falls back to the sun.
    QTest::newRow("rainy") << "rainy" << Sky::Rain;
    QTest::newRow("cloudy") << "cloudy" << Sky::Rain;
    QTest::newRow("snowy") << "snowy" << Sky::Snow;
    QTest::newRow("sunny") << "sunny" << Sky::Sun;
    QTest::newRow("unknown") << "foggy" << Sky::Sun;
    QTest::newRow("empty") << "" << Sky::Sun;
    QTest::newRow("names are exact") << "Rainy" << Sky::Sun;
}

void TestShopRules::sky()
{
    QFETCH(QString, weather);
    QFETCH(ShopRules::Sky, sky);

    QCOMPARE(ShopRules::sky_of(weather), sky);
}

void TestShopRules::quick_action_dots_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("gift_day");
    QTest::addColumn<int>("wheel_day");
    QTest::addColumn<QList<int>>("album_claimed");
    QTest::addColumn<QList<bool>>("dots");

    // The album's days run from 1 to 18. The second list lacks only day 18, for the row in which
    // the last day was missed.
    QList<int> whole_album;
    for (int d = 1; d <= 18; ++d)
        whole_album << d;
    QList<int> album_but_last = whole_album;
    album_but_last.removeLast();

    // The first two dots follow the gift and wheel days, the third follows the album, and the
    // fourth is off in every row. Day 0 stands for not done yet, as the first day is 1.
    QTest::newRow("first day, nothing done") << 1 << 0 << 0 << QList<int>{} << QList<bool>{true, true, true, false};
    QTest::newRow("first day, all done") << 1 << 1 << 1 << QList<int>{1} << QList<bool>{false, false, false, false};
    // A claim counts only for the day it was made. The stored day 3 is not today's day 4, so the
    // gift and the wheel are both open again.
    QTest::newRow("yesterday's gift and spin") << 4 << 3 << 3 << QList<int>{1, 2, 3, 4}
                                               << QList<bool>{true, true, false, false};
    // The album's dot looks back over the days so far. On day 3 with days 1 and 3 claimed, day 2
    // is still open and the dot stays on.
    QTest::newRow("an early album day missed") << 3 << 3 << 3 << QList<int>{1, 3}
                                               << QList<bool>{false, false, true, false};
    QTest::newRow("today's album day waits") << 5 << 5 << 5 << QList<int>{1, 2, 3, 4}
                                             << QList<bool>{false, false, true, false};
    // On day 40 only the album's 18 days can be asked for. Looking for claims up to day 40 would
    // leave the dot on for good.
    QTest::newRow("past the album, all claimed") << 40 << 40 << 40 << whole_album
                                                 << QList<bool>{false, false, false, false};
    QTest::newRow("past the album, its last day missed")
        << 40 << 40 << 40 << album_but_last << QList<bool>{false, false, true, false};
}

void TestShopRules::quick_action_dots()
{
    QFETCH(int, day);
    QFETCH(int, gift_day);
    QFETCH(int, wheel_day);
    QFETCH(QList<int>, album_claimed);
    QFETCH(QList<bool>, dots);

    GameFixture f;
    GameState& game = *f.game;
    // The album rows are written for 18 items. If the config gets another number, the test stops
    // here with a clear reason and not with a puzzling dot.
    QCOMPARE(game.config().ALBUM_ITEMS().size(), 18);
    game.day_count = day;
    game.daily_gift_claimed_day = gift_day;
    game.wheel_last_spin_day = wheel_day;
    game.album_claimed_days = album_claimed;

    const std::array<bool, 4> shown = ShopRules::quick_action_dots(game);
    // The result is a std::array with an unsigned index and the expected row is a QList with a
    // signed one, hence the cast on one side only.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(shown[size_t(i)], dots[i]);
}

// Runs on a QCoreApplication, which is enough here because no widget is made.
QTEST_GUILESS_MAIN(TestShopRules)
#include "tst_shop_rules.moc"
