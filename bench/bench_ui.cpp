#include "ui/kit/Fonts.h"
#include "core/GameState.h"
#include "core/Services.h"
#include "ui/kit/LuckyWheelCanvas.h"
#include "ui/MainUI.h"
#include "ui/screens/Modals.h"
#include "ui/kit/PanelPainter.h"
#include "ui/kit/UiLabel.h"
#include "visuals/ShopDiorama.h"
#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

void install_font_once()
{
    // The benchmark bodies run several times; the font is registered once.
    [[maybe_unused]] static const bool installed = (Fonts::install_application_font(), true);
}

// The services of a returning player in a throwaway data directory and the main screen in a shown
// 540 x 960 window, offline, without sound.
struct ShellBench : ServicesFixture {
    ShellBench()
    {
        install_font_once();
        start({.parts = Services::All & ~Services::Online, .seed = 7});
        services->game()->has_completed_welcome = true;
        ui = std::make_unique<MainUI>(UiServices::of(services.get()), QString());
        ui->resize(540, 960);
        ui->show();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<MainUI> ui;
};

// What the shell does on every state change: the HUD values, the stars, the badges and the active
// tab's in-place refresh, as the shop tab shows them.
void BM_ShellStateChanged(benchmark::State& state)
{
    ShellBench bench;
    GameState* game = bench.services->game();
    for (auto _ : state)
        emit game->state_changed();
}
BENCHMARK(BM_ShellStateChanged)->Unit(benchmark::kMicrosecond);

// One full repaint of the main window with the shop HUD and the lucky wheel dialog over it.
// The shop's diorama under the dialog moves before every repaint, as it does on every frame, so
// it is painted anew each time.
void BM_MainWindowRepaintWithModal(benchmark::State& state)
{
    ShellBench bench;
    bench.ui->modals()->open_modal(ModalId::Wheel);
    QCoreApplication::processEvents();
    ShopDiorama* diorama = bench.ui->findChild<ShopDiorama*>();
    if (!diorama || !diorama->isVisible())
        state.SkipWithError("expected the shop's diorama on screen");
    QImage image(bench.ui->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        if (diorama)
            diorama->process_frame(1.0 / 60.0);
        state.ResumeTiming();
        bench.ui->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_MainWindowRepaintWithModal)->Unit(benchmark::kMillisecond);

// The panels of a freshly built screen, each painted for the first time: a column of eight cards as
// the tabs make them, each with two buttons and a rounded tile, at phone size.
void BM_FreshPanelsFirstPaint(benchmark::State& state)
{
    PanelLook card;
    card.fill = QColor(0xFF, 0xFD, 0xF6);
    card.radius = 16;
    card.border_w = 1;
    card.border_col = QColor(0xD4, 0xDF, 0xCC);
    card.shadow_col = QColor(0, 0, 0, 15);
    card.shadow_size = 4;
    card.shadow_offset = 2;
    PanelLook button;
    button.fill = QColor(0x1E, 0x8E, 0x5A);
    button.radius = 10;
    button.shadow_col = QColor(0, 0, 0, 31);
    button.shadow_size = 2;
    button.shadow_offset = 1;
    PanelLook tile;
    tile.fill = QColor(0xE8, 0xEE, 0xE2);
    tile.radius = 8;

    QImage image(540, 960, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (auto _ : state) {
        QPainter painter(&image);
        for (int i = 0; i < 8; ++i) {
            const int top = 12 + i * 116;
            PanelPainter().paint(painter, QRectF(12, top, 516, 100), card, 1);
            PanelPainter().paint(painter, QRectF(28, top + 16, 68, 68), tile, 1);
            PanelPainter().paint(painter, QRectF(272, top + 44, 116, 40), button, 1);
            PanelPainter().paint(painter, QRectF(396, top + 44, 116, 40), button, 1);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FreshPanelsFirstPaint)->Unit(benchmark::kMicrosecond);

// One frame of a spin: the wheel with its eight default slices, turned part-way, painted at the
// size of the wheel dialog. A spin repaints it on every animation step.
void BM_LuckyWheelPaint(benchmark::State& state)
{
    install_font_once();
    LuckyWheelCanvas wheel;
    wheel.resize(248, 248);
    double angle = 2.37;
    QImage image(wheel.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Every frame of a spin turns the wheel further.
        angle += 0.013;
        wheel.set_angle(angle);
        image.fill(Qt::transparent);
        wheel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LuckyWheelPaint)->Unit(benchmark::kMicrosecond);

// The bold-look labels of a busy screen: names, amounts and headings at the HUD's and the lists' sizes.
struct BoldLabels {
    static constexpr int SIZES[] = {11, 13, 15, 18, 22, 26};
    static QStringList texts()
    {
        return {QStringLiteral("Bostan Manav"), QStringLiteral("₺ 1.284.350"), QStringLiteral("+13 ₺/sn"),
                QStringLiteral("Popülerlik: 38"), QStringLiteral("Çağrı Şükrü İğdır"), QStringLiteral("Günlük Çark"),
                QStringLiteral("Şube Aç"), QStringLiteral("Müşteri 12/40"), QStringLiteral("Kasa Dolu!"),
                QStringLiteral("Yükselt ₺ 2.500"), QStringLiteral("Seviye 7"), QStringLiteral("Tezgâhtar Ayşe")};
    }
    static std::unique_ptr<UiLabel> make(const QStringList& all, size_t i)
    {
        auto label = std::make_unique<UiLabel>(all[qsizetype(i)], SIZES[i % std::size(SIZES)], Qt::white, true);
        label->resize(label->sizeHint());
        return label;
    }
    static void paint(UiLabel& label, QImage& image)
    {
        image.fill(Qt::transparent);
        label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
};

// Twelve fresh bold-look labels, each made and painted once, as a tab that is being built paints
// them: their lines are shaped and outlined on that first paint.
void BM_BoldLabelsFirstPaint(benchmark::State& state)
{
    install_font_once();
    const QStringList texts = BoldLabels::texts();
    QImage image(QSize(480, 48), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (size_t i = 0; i < size_t(texts.size()); ++i)
            BoldLabels::paint(*BoldLabels::make(texts, i), image);
    }
}
BENCHMARK(BM_BoldLabelsFirstPaint)->Unit(benchmark::kMicrosecond);

// The same twelve labels painted again, as every repaint of their screen does.
void BM_BoldLabelsRepaint(benchmark::State& state)
{
    install_font_once();
    const QStringList texts = BoldLabels::texts();
    std::vector<std::unique_ptr<UiLabel>> labels;
    for (size_t i = 0; i < size_t(texts.size()); ++i)
        labels.push_back(BoldLabels::make(texts, i));
    QImage image(QSize(480, 48), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (const auto& label : labels)
            BoldLabels::paint(*label, image);
    }
}
BENCHMARK(BM_BoldLabelsRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
