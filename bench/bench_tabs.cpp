#include "app/Fonts.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/Services.h"
#include "ui/QuestsTab.h"
#include "ui/StaffTab.h"
#include "ui/StoreTab.h"
#include "ui/UpgradesTab.h"

#include <benchmark/benchmark.h>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace {

// A mid-game shop with something on every list: levels on every upgrade, the whole team hired,
// open credit tabs and half of the album claimed. One tab is shown at its width in the main
// screen, as the shell shows it.
template <typename Tab> struct TabBench {
    TabBench()
    {
        [[maybe_unused]] static const bool font_installed = (Fonts::install_application_font(), true);
        Services::Options options;
        options.data_dir = dir.path();
        options.seed = 11;
        options.audio_output = false;
        options.parts = Services::Config | Services::Text | Services::Theme | Services::Sound | Services::Game;
        services = std::make_unique<Services>(options);

        GameState& game = *services->game();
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
    // Everything else the frame would do, the repaint of the window included; kept out of the
    // timings that name only the refresh.
    static void finish_frame() { QCoreApplication::processEvents(); }

    QTemporaryDir dir;
    std::unique_ptr<Services> services;
    QWidget screen;
    Tab* tab = nullptr;
};

// One simulation tick's refresh: the cash moves a little each time, as income does.
template <typename Tab> void BM_RefreshDynamic(benchmark::State& state)
{
    TabBench<Tab> bench;
    GameState& game = *bench.services->game();
    for (auto _ : state) {
        game.cash += 3.7;
        bench.tab->refresh_dynamic();
    }
}

// A language, theme or catalogue change: the whole tab rebuilt and laid out.
template <typename Tab> void BM_RefreshFull(benchmark::State& state)
{
    TabBench<Tab> bench;
    for (auto _ : state) {
        bench.tab->refresh_full();
        TabBench<Tab>::settle();
        state.PauseTiming();
        TabBench<Tab>::finish_frame();
        state.ResumeTiming();
    }
}

// The first paint after a rebuild, of the part of the tab a phone screen shows: every new panel
// renders its soft shadow once.
template <typename Tab> void BM_FirstPaintAfterRebuild(benchmark::State& state)
{
    TabBench<Tab> bench;
    QImage image(516, 850, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        bench.tab->refresh_full();
        TabBench<Tab>::settle();
        TabBench<Tab>::finish_frame();
        state.ResumeTiming();
        image.fill(Qt::transparent);
        bench.tab->render(&image, QPoint(), QRegion(image.rect()));
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK_TEMPLATE(BM_RefreshDynamic, UpgradesTab)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RefreshDynamic, StaffTab)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RefreshDynamic, StoreTab)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RefreshDynamic, QuestsTab)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RefreshFull, UpgradesTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RefreshFull, StaffTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RefreshFull, StoreTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RefreshFull, QuestsTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPaintAfterRebuild, UpgradesTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPaintAfterRebuild, StaffTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPaintAfterRebuild, StoreTab)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPaintAfterRebuild, QuestsTab)->Unit(benchmark::kMillisecond);

// The quests tab once a second while credits run: the ledger's countdown crosses a whole second
// and only that list is rebuilt.
void BM_QuestsLedgerCountdown(benchmark::State& state)
{
    TabBench<QuestsTab> bench;
    GameState& game = *bench.services->game();
    for (auto _ : state) {
        game.veresiye_ledger[0].time_left = game.veresiye_ledger[0].time_left > 2 ? game.veresiye_ledger[0].time_left - 1
                                                                                  : 40.0;
        bench.tab->refresh_dynamic();
        TabBench<QuestsTab>::settle();
        state.PauseTiming();
        TabBench<QuestsTab>::finish_frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuestsLedgerCountdown)->Unit(benchmark::kMicrosecond);

} // namespace
