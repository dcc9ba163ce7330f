#include "ui/kit/Fonts.h"
#include "core/GameState.h"
#include "core/Services.h"
#include "visuals/BranchesMap.h"
#include "visuals/ShopDiorama.h"
#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

constexpr double FRAME = 1.0 / 60.0;

// A new game in its own directory, as the shop tab first shows it: sunny, nothing waiting.
struct NewGameScope : ServicesFixture {
    NewGameScope()
    {
        [[maybe_unused]] static const bool font_installed = (Fonts::install_application_font(), true);
        start({.parts = Services::Config | Services::Text | Services::Theme | Services::Game});
    }
    UiServices ui() const { return UiServices::of(services.get()); }
};

// The busiest new game: ten customers walk (the new game's congestion is above 128 %), in the
// rain, with the tax inspector waiting.
struct VisualsScope : NewGameScope {
    VisualsScope()
    {
        GameState& game = *services->game();
        game.weather = QStringLiteral("rainy");
        ActiveEvent event;
        event.type = QStringLiteral("tahsildar");
        game.active_event = event;
    }
};

// The diorama a few seconds into its animation, with the most popups it keeps.
void prepare_busy_diorama(ShopDiorama& diorama)
{
    diorama.resize(540, 310);
    diorama.show();
    for (int i = 0; i < 180; ++i)
        diorama.process_frame(FRAME);
    for (int i = 0; i < ShopDiorama::POPUP_LIMIT; ++i)
        diorama.spawn_sale_popup(i % 3 == 0 ? 1250.0 + i : 35.0 * (i + 1));
}

// The paint of one animated frame: the scene moves before every paint, and a new popup keeps the
// fourteen on screen.
void BM_DioramaPaint(benchmark::State& state)
{
    VisualsScope scope;
    ShopDiorama diorama{scope.ui()};
    prepare_busy_diorama(diorama);
    if (diorama.customer_count() != 10)
        state.SkipWithError("expected ten customers");
    QImage image(diorama.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        diorama.process_frame(FRAME);
        diorama.spawn_sale_popup(35.0);
        state.ResumeTiming();
        diorama.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DioramaPaint)->Unit(benchmark::kMicrosecond);

// A paint of a scene that has not moved since the last one, as when something over it repaints:
// the picture kept from the earlier paint is copied.
void BM_DioramaRepaintUnchanged(benchmark::State& state)
{
    VisualsScope scope;
    ShopDiorama diorama{scope.ui()};
    prepare_busy_diorama(diorama);
    QImage image(diorama.size(), QImage::Format_ARGB32_Premultiplied);
    diorama.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (auto _ : state) {
        diorama.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DioramaRepaintUnchanged)->Unit(benchmark::kMicrosecond);

// The first paint of a diorama that has never painted, as at start-up: nothing of it is cached
// yet. What lives for the whole process (font engines, glyph caches) stays warm between
// iterations, so this understates the very first paint of a run.
void BM_DioramaFirstPaint(benchmark::State& state)
{
    NewGameScope scope;
    QImage image(QSize(540, 310), QImage::Format_ARGB32_Premultiplied);
    std::optional<ShopDiorama> diorama;
    for (auto _ : state) {
        state.PauseTiming();
        diorama.reset();
        diorama.emplace(scope.ui());
        diorama->resize(image.size());
        state.ResumeTiming();
        diorama->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DioramaFirstPaint)->Unit(benchmark::kMicrosecond);

// One frame of the model: customers, particles, popups, timers and, every 0.45 s, a snapshot.
void BM_DioramaUpdate(benchmark::State& state)
{
    VisualsScope scope;
    ShopDiorama diorama{scope.ui()};
    prepare_busy_diorama(diorama);
    for (auto _ : state)
        diorama.process_frame(FRAME);
    benchmark::DoNotOptimize(diorama.time());
}
BENCHMARK(BM_DioramaUpdate)->Unit(benchmark::kMicrosecond);

void BM_MapPaint(benchmark::State& state)
{
    VisualsScope scope;
    BranchesMap map{scope.ui()};
    map.resize(540, 260);
    map.show();
    for (int i = 0; i < 60; ++i)
        map.process_frame(FRAME);
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        map.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_MapPaint)->Unit(benchmark::kMicrosecond);

} // namespace
