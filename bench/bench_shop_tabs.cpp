#include "app/Fonts.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/Services.h"
#include "ui/BranchesTab.h"
#include "ui/KnobSlider.h"
#include "ui/ShopTab.h"

#include <benchmark/benchmark.h>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {

// A mid-game shop: three branches open and the player in the bazaar, levels on every upgrade, a
// team, a tax collector waiting, gossip and a server announcement. One tab is shown at its width
// in the main screen.
template <typename Tab> struct ShopBench {
    ShopBench()
    {
        [[maybe_unused]] static const bool font_installed = (Fonts::install_application_font(), true);
        Services::Options options;
        options.data_dir = dir.path();
        options.seed = 17;
        options.audio_output = false;
        options.parts = Services::Config | Services::Text | Services::Theme | Services::Sound | Services::Game;
        services = std::make_unique<Services>(options);
        services->config()->apply_ota_override(
            QJsonObject{{"announcement", QJsonObject{{"tr", QStringLiteral("Hafta sonu pazarı: tüm şubelerde bereket!")}}}});

        GameState& game = *services->game();
        game.cash = 1.8e6;
        game.day_count = 9;
        game.album_claimed_days = {1, 2, 3, 4, 5};
        for (const char* id : {"mahalle", "carsi", "istasyon"}) {
            BranchState* branch = game.find_branch(QString::fromLatin1(id));
            branch->unlocked = true;
            for (const UpgradeDef& row : game.config().UPGRADES())
                branch->upgrades.set(row.id, 40);
            for (const StaffDef& row : game.config().STAFF_ROSTER())
                branch->staff.set(row.id, 5);
        }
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

        screen.resize(516, 2600);
        auto* column = new QVBoxLayout(&screen);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSizeConstraint(QLayout::SetNoConstraint);
        tab = new Tab;
        column->addWidget(tab);
        screen.show();
        settle();
        finish_frame();
    }

    // What a rebuild leaves for the end of the frame, short of painting: the deletions, showing
    // the new widgets, polishing them and the layout pass (twice: showing asks for one more).
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // Everything else the frame would do, the repaint included (the diorama's among it); kept out
    // of the timings that name only the refresh.
    static void finish_frame() { QCoreApplication::processEvents(); }

    QTemporaryDir dir;
    std::unique_ptr<Services> services;
    QWidget screen;
    Tab* tab = nullptr;
};

// One simulation tick's refresh: the cash moves a little each time, as income does.
template <typename Tab> void BM_ShopRefreshDynamic(benchmark::State& state)
{
    ShopBench<Tab> bench;
    GameState& game = *bench.services->game();
    for (auto _ : state) {
        game.cash += 3.7;
        bench.tab->refresh_dynamic();
    }
}

// A language, theme or catalogue change: the whole tab rebuilt and laid out.
template <typename Tab> void BM_ShopRefreshFull(benchmark::State& state)
{
    ShopBench<Tab> bench;
    for (auto _ : state) {
        bench.tab->refresh_full();
        ShopBench<Tab>::settle();
        state.PauseTiming();
        ShopBench<Tab>::finish_frame();
        state.ResumeTiming();
    }
}

// One step of the price slider under the finger, with the refresh the state change brings.
void BM_ShopSliderStep(benchmark::State& state)
{
    ShopBench<ShopTab> bench;
    GameState& game = *bench.services->game();
    QObject::connect(&game, &GameState::state_changed, bench.tab, &ShopTab::refresh_dynamic);
    KnobSlider* slider = bench.tab->slider();
    slider->setSliderDown(true);
    int position = 0;
    for (auto _ : state) {
        position = (position + 1) % (ShopTab::POLICY_STEPS + 1);
        slider->setValue(position);
    }
    slider->setSliderDown(false);
}

BENCHMARK_TEMPLATE(BM_ShopRefreshDynamic, ShopTab)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ShopRefreshDynamic, BranchesTab)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ShopRefreshFull, ShopTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ShopRefreshFull, BranchesTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShopSliderStep)->Unit(benchmark::kMicrosecond);

} // namespace
