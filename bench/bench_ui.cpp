#include "app/Fonts.h"
#include "ui/LuckyWheelCanvas.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

// One frame of a spin: the wheel with its eight default slices, turned part-way, painted at the
// size of the wheel dialog. A spin repaints it on every animation step.
void BM_LuckyWheelPaint(benchmark::State& state)
{
    // The benchmark body runs several times; the font is registered once.
    [[maybe_unused]] static const bool font_installed = (Fonts::install_application_font(), true);
    LuckyWheelCanvas wheel;
    wheel.resize(248, 248);
    wheel.set_angle(2.37);
    QImage image(wheel.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        wheel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LuckyWheelPaint)->Unit(benchmark::kMicrosecond);

} // namespace
