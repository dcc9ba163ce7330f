/*
 * Times the shop and branches tabs over one prepared game: the in-place refresh, the full rebuild
 * and a drag of the price slider. The prepare function is a template argument that TabBench calls
 * before it creates the tab, so the first build already sees this state. The refresh and rebuild
 * loops come from the shared header, while the slider benchmark reaches the refresh through the
 * game's signal.
 */
#include "TabBench.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/Services.h"
#include "ui/screens/BranchesTab.h"
#include "ui/kit/KnobSlider.h"
#include "ui/screens/ShopRules.h"
#include "ui/screens/ShopTab.h"

#include <benchmark/benchmark.h>

#include <QJsonObject>

namespace {

// A mid-game shop: three branches open and the player in the bazaar, levels on every upgrade, a
// team, a tax collector waiting, gossip and a server announcement.
void bazaar_mid_game(Services& services)
{
    services.config()->apply_ota_override(
        QJsonObject{{"announcement", QJsonObject{{"tr", QStringLiteral("Hafta sonu pazarı: tüm şubelerde bereket!")}}}});

    GameState& game = *services.game();
    game.cash = 1.8e6;
    game.day_count = 9;
    game.album_claimed_days = {1, 2, 3, 4, 5};
    // Each id must name an existing branch, since the pointer found is used at once.
    for (const char* id : {"mahalle", "carsi", "istasyon"}) {
        BranchState* branch = game.find_branch(QString::fromLatin1(id));
        branch->unlocked = true;
        for (const UpgradeDef& row : game.config().UPGRADES())
            branch->upgrades.set(row.id, 40);
        for (const StaffDef& row : game.config().STAFF_ROSTER())
            branch->staff.set(row.id, 5);
    }
    // Set before the price policy, which is written to whichever branch is current.
    game.current_branch_id = QStringLiteral("carsi");
    game.get_current_branch().price_policy = 1.15;
    ActiveEvent event;
    event.type = QStringLiteral("tahsildar");
    event.title = QStringLiteral("Tahsildar Tahsin Geldi!");
    event.desc = QStringLiteral("Belediye vergi kontrolü yapıyor. Ceza: 4,5 bin ₺");
    event.cost = 4500;
    event.npc_name = QStringLiteral("Tahsin");
    game.active_event = event;
    for (int i = 0; i < 10; ++i)
        game.add_gossip(QStringLiteral("Komşular yeni tezgâhtan söz ediyor (%1).").arg(i));
}

using ShopBench = TabBench<ShopTab, bazaar_mid_game>;

// One step of the price slider under the finger, with the refresh the state change brings.
void BM_ShopSliderStep(benchmark::State& state)
{
    ShopBench bench;
    GameState& game = *bench.services->game();
    // Within one thread the slot runs inside the emit, so a refresh set off by setValue finishes
    // before setValue returns and is timed with it.
    QObject::connect(&game, &GameState::state_changed, bench.tab, &ShopTab::refresh_dynamic);
    KnobSlider* slider = bench.tab->elements().slider;
    // Held down across the whole loop, so the steps belong to one drag.
    slider->setSliderDown(true);
    int position = 0;
    for (auto _ : state) {
        // Runs through 0 to POLICY_STEPS inclusive and wraps: with 20 steps it would go 1, 2, up
        // to 20, then 0. Consecutive values differ, which matters because a Qt slider signals no
        // change when set to the value it has.
        position = (position + 1) % (ShopRules::POLICY_STEPS + 1);
        slider->setValue(position);
    }
    slider->setSliderDown(false);
}

BENCHMARK_TEMPLATE(BM_RefreshDynamic, ShopTab, bazaar_mid_game)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RefreshDynamic, BranchesTab, bazaar_mid_game)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RefreshFull, ShopTab, bazaar_mid_game)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RefreshFull, BranchesTab, bazaar_mid_game)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShopSliderStep)->Unit(benchmark::kMicrosecond);

} // namespace
