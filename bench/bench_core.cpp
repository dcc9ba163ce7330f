/*
 * Times the core game logic without any widgets: a tick, the net rate, saving, loading and a long
 * simulated run. All but the simulator benchmark build a LateGame before their loop, so its setup
 * stays out of the figures, and then reuse that one game for each iteration. The main function
 * below creates the application object first and then runs the registered benchmarks.
 */
#include "Simulator.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

// A late game: four open branches, every upgrade at level 100, every staff member hired.
struct LateGame {
    LateGame()
    {
        GameState& game = fixture.start();
        for (BranchState& branch : game.branches) {
            branch.unlocked = true;
            for (const UpgradeDef& row : fixture.config.UPGRADES())
                branch.upgrades.set(row.id, 100);
            for (const StaffDef& row : fixture.config.STAFF_ROSTER())
                branch.staff.set(row.id, 10);
        }
        game.cash = 1e12;
        game.lifetime_earnings = 1e12;
    }
    GameFixture fixture;
    GameState& game() { return *fixture.game; }
};

void BM_SimulationTick(benchmark::State& state)
{
    LateGame late;
    // The game is not reset between ticks, so each iteration continues from the state the last one
    // left.
    for (auto _ : state)
        GameStateTestAccess::tick(late.game(), GameState::TICK_INTERVAL);
}
BENCHMARK(BM_SimulationTick);

void BM_TotalNetRate(benchmark::State& state)
{
    LateGame late;
    for (auto _ : state)
        benchmark::DoNotOptimize(late.game().get_total_net_rate());
}
BENCHMARK(BM_TotalNetRate);

void BM_SerializeSave(benchmark::State& state)
{
    LateGame late;
    for (auto _ : state)
        benchmark::DoNotOptimize(late.game().serialize_save());
}
BENCHMARK(BM_SerializeSave)->Unit(benchmark::kMicrosecond);

void BM_SerializeAndSave(benchmark::State& state)
{
    LateGame late;
    for (auto _ : state) {
        // The serialised result is not passed to save_local, so the figure is the sum of two
        // separate calls.
        benchmark::DoNotOptimize(late.game().serialize_save());
        late.game().save_local();
    }
}
BENCHMARK(BM_SerializeAndSave)->Unit(benchmark::kMicrosecond);

void BM_LoadLocal(benchmark::State& state)
{
    LateGame late;
    // Saved once before timing, so the loads have a late game to read.
    late.game().save_local();
    for (auto _ : state)
        late.game().load_local();
}
BENCHMARK(BM_LoadLocal)->Unit(benchmark::kMicrosecond);

void BM_Simulator30DaysGreedy(benchmark::State& state)
{
    for (auto _ : state) {
        // A new simulator for each iteration makes every run start afresh with the same options;
        // its construction and summary are timed too.
        Simulator::Options options;
        options.seconds = 30 * GameState::DAY_LENGTH;
        options.strategy = Simulator::Strategy::Greedy;
        options.now = 1'800'000'000;
        Simulator sim(options);
        sim.run();
        benchmark::DoNotOptimize(sim.summary());
    }
}
BENCHMARK(BM_Simulator30DaysGreedy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Widget benchmarks paint without a display unless the caller picks a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must follow the platform choice above, which Qt reads here, and precede any widget. It also
    // takes Qt's own arguments out of argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
