#include "TestSupport.h"
#include "core/OnlineManager.h"
#include "core/Services.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/UiButton.h"
#include "ui/screens/OnlineHalTab.h"

#include <benchmark/benchmark.h>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollArea>

#include <memory>

namespace {

// The hall on a shown 540 x 960 screen, as the main screen hosts it, over full caches: six
// commodities with a day of prices, 20 neighbours, 20 listings and 60 chat messages. Nothing
// listens at the server address, so a fetch started by a pill fails at once.
struct HallBench : ServicesFixture {
    HallBench() : ServicesFixture({.parts = ONLINE_GAME_PARTS, .device_id = QStringLiteral("bench-device")})
    {
        [[maybe_unused]] static const bool font_installed = (Fonts::install_application_font(), true);
        fill_caches(*services->online());

        screen.resize(540, 960);
        auto* scroll = new QScrollArea(&screen);
        scroll->setGeometry(screen.rect());
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(12, 10, 12, 98);
        hall = new OnlineHalTab(UiServices::of(services.get()));
        layout->addWidget(hall);
        layout->addStretch(1);
        scroll->setWidget(column);
        screen.show();
        settle();
    }

    static void fill_caches(OnlineManager& online)
    {
        static const char* const ids[] = {"domates", "muz", "portakal", "incir", "karpuz", "nar"};
        online.cached_borsa = QJsonArray();
        for (int i = 0; i < 6; ++i) {
            QJsonArray history;
            for (int h = 0; h < 12; ++h)
                history.append(40.0 + i * 7 + (h * 37 % 11) * 0.8);
            online.cached_borsa.append(QJsonObject{{"id", ids[i]}, {"price", 40.0 + i * 7}, {"change_pct", i % 2 ? -1.4 : 2.3},
                                                   {"history", history}});
        }
        for (int i = 0; i < 20; ++i) {
            online.cached_leaderboard.append(QJsonObject{
                {"player_id", 100 + i}, {"shop_name", QStringLiteral("Komşu Manav %1").arg(i + 1)},
                {"net_rate", 5000.0 / (i + 1)}, {"lifetime_earnings", 9.5e7 / (i + 1)}, {"branch_count", 1 + i % 4},
                {"is_online", i % 3 == 0}});
            online.cached_listings.append(listing(i));
        }
        for (int i = 0; i < 60; ++i)
            online.cached_chat.append(chat_message(i));
        online.player_id = 7;
    }

    // The i-th listing: one in twenty is the player's own.
    static QJsonObject listing(int i)
    {
        static const char* const ids[] = {"domates", "muz", "portakal", "incir", "karpuz", "nar"};
        return QJsonObject{{"id", 500 + i}, {"seller_id", i % 20 == 4 ? 7 : 200 + i},
                           {"seller_name", QStringLiteral("Satıcı %1").arg(i)}, {"commodity_id", ids[i % 6]},
                           {"qty", 1 + i % 50}, {"unit_price", 30.0 + i % 40}};
    }

    static QJsonObject chat_message(int i)
    {
        return QJsonObject{
            {"id", i + 1}, {"shop_name", QStringLiteral("Bereket %1").arg(i % 9)},
            {"message", QStringLiteral("Günaydın komşular, bugün domates fiyatları yine uçtu; elinde fazla olan var mı? #%1")
                            .arg(i)},
            {"is_system", i % 15 == 0}};
    }

    void select(const char* sub_id)
    {
        hall->findChild<UiButton*>(QStringLiteral("hal_pill_") + QLatin1String(sub_id))->click();
        settle();
    }

    // What the event loop does after a render: lays the new cards out, shows them and deletes
    // the old ones (painting excluded).
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget screen;
    OnlineHalTab* hall = nullptr;
};

// Runs on every state change while the hall is shown: the badge, here changing each time.
void BM_HallRefreshDynamic(benchmark::State& state)
{
    HallBench bench;
    OnlineManager& online = *bench.services->online();
    for (auto _ : state) {
        online.is_online = !online.is_online;
        bench.hall->refresh_dynamic();
    }
}
BENCHMARK(BM_HallRefreshDynamic)->Unit(benchmark::kMicrosecond);

void BM_HallRefreshSub(benchmark::State& state, const char* sub_id)
{
    HallBench bench;
    bench.select(sub_id);
    for (auto _ : state) {
        bench.hall->refresh_sub();
        HallBench::settle();
    }
}
BENCHMARK_CAPTURE(BM_HallRefreshSub, borsa_6_commodities, "borsa")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HallRefreshSub, leaders_20, "leaders")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HallRefreshSub, market_20_listings, "market")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HallRefreshSub, chat_60_messages, "chat")->Unit(benchmark::kMillisecond);

// The market at the server's cap of 100 listings, refreshed as the game does on the client's
// notification. `change` says what the fetch brought each time: one listing's quantity changed,
// the first listing sold and a new one put up at the end, or the same listings again.
enum class MarketChange { Quantity, SoldAndListed, Same };

void BM_HallMarketUpdated(benchmark::State& state, MarketChange change)
{
    HallBench bench;
    OnlineManager& online = *bench.services->online();
    online.cached_listings = QJsonArray();
    for (int i = 0; i < 100; ++i)
        online.cached_listings.append(HallBench::listing(i));
    bench.select("market");
    int round = 0;
    for (auto _ : state) {
        ++round;
        if (change == MarketChange::Quantity) {
            const int at = round % 100;
            QJsonObject record = online.cached_listings.at(at).toObject();
            record[QStringLiteral("qty")] = 1 + (record.value(QStringLiteral("qty")).toInt() + 7) % 50;
            online.cached_listings.replace(at, record);
        } else if (change == MarketChange::SoldAndListed) {
            online.cached_listings.removeFirst();
            online.cached_listings.append(HallBench::listing(99 + round));
        }
        emit online.market_updated(online.cached_listings, online.cached_recent_trades);
        HallBench::settle();
    }
}
BENCHMARK_CAPTURE(BM_HallMarketUpdated, market_100_one_qty_changed, MarketChange::Quantity)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HallMarketUpdated, market_100_one_sold_one_listed, MarketChange::SoldAndListed)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HallMarketUpdated, market_100_same, MarketChange::Same)->Unit(benchmark::kMillisecond);

// The chat's 60 messages as a poll delivers them: one new message on top, the oldest gone.
void BM_HallChatUpdated(benchmark::State& state)
{
    HallBench bench;
    OnlineManager& online = *bench.services->online();
    bench.select("chat");
    int next = int(online.cached_chat.size());
    for (auto _ : state) {
        online.cached_chat.removeFirst();
        online.cached_chat.append(HallBench::chat_message(next++));
        emit online.chat_updated(online.cached_chat);
        HallBench::settle();
    }
}
BENCHMARK(BM_HallChatUpdated)->Name("BM_HallChatUpdated/chat_60_one_new")->Unit(benchmark::kMillisecond);

// A language, theme or catalogue change: header, pills and the body of the exchange.
void BM_HallRefreshFull(benchmark::State& state)
{
    HallBench bench;
    for (auto _ : state) {
        bench.hall->refresh_full();
        HallBench::settle();
    }
}
BENCHMARK(BM_HallRefreshFull)->Unit(benchmark::kMillisecond);

} // namespace
