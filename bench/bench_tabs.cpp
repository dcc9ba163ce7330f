#include "TabBench.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/Services.h"
#include "ui/screens/QuestsTab.h"
#include "ui/screens/StaffTab.h"
#include "ui/screens/StoreTab.h"
#include "ui/screens/UpgradesTab.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

// A mid-game shop with something on every list: levels on every upgrade, the whole team hired,
// open credit tabs and half of the album claimed.
void mid_game(Services& services)
{
    GameState& game = *services.game();
    game.cash = 2.5e6;
    game.golden_apples = 30;
    game.day_count = 12;
    game.album_claimed_days = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    BranchState& branch = game.get_current_branch();
    for (const UpgradeDef& row : game.config().UPGRADES())
        branch.upgrades.set(row.id, 60);
    for (const StaffDef& row : game.config().STAFF_ROSTER())
        branch.staff.set(row.id, 8);
    for (int i = 0; i < 3; ++i)
        game.veresiye_ledger.append({QStringLiteral("Emine Teyze"), 400, 520, 40.0 + 10 * i});
}

// The first paint after a rebuild, of the part of the tab a phone screen shows: every new panel
// renders its soft shadow once.
template <typename Tab> void BM_FirstPaintAfterRebuild(benchmark::State& state)
{
    TabBench<Tab, mid_game> bench;
    QImage image(516, 850, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        bench.tab->refresh_full();
        TabBench<Tab, mid_game>::settle();
        TabBench<Tab, mid_game>::finish_frame();
        state.ResumeTiming();
        image.fill(Qt::transparent);
        bench.tab->render(&image, QPoint(), QRegion(image.rect()));
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK_TEMPLATE(BM_RefreshDynamic, UpgradesTab, mid_game)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RefreshDynamic, StaffTab, mid_game)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RefreshDynamic, StoreTab, mid_game)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RefreshDynamic, QuestsTab, mid_game)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RefreshFull, UpgradesTab, mid_game)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RefreshFull, StaffTab, mid_game)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RefreshFull, StoreTab, mid_game)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RefreshFull, QuestsTab, mid_game)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPaintAfterRebuild, UpgradesTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPaintAfterRebuild, StaffTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPaintAfterRebuild, StoreTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPaintAfterRebuild, QuestsTab)->Unit(benchmark::kMillisecond);

// The quests tab once a second while credits run: the ledger's countdown crosses a whole second
// and only that list is rebuilt.
void BM_QuestsLedgerCountdown(benchmark::State& state)
{
    TabBench<QuestsTab, mid_game> bench;
    GameState& game = *bench.services->game();
    for (auto _ : state) {
        game.veresiye_ledger[0].time_left = game.veresiye_ledger[0].time_left > 2 ? game.veresiye_ledger[0].time_left - 1
                                                                                  : 40.0;
        bench.tab->refresh_dynamic();
        TabBench<QuestsTab, mid_game>::settle();
        state.PauseTiming();
        TabBench<QuestsTab, mid_game>::finish_frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuestsLedgerCountdown)->Unit(benchmark::kMicrosecond);

} // namespace
