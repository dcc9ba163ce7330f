#pragma once

#include "TestSupport.h"
#include "core/GameState.h"
#include "core/Services.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/UiServices.h"

#include <benchmark/benchmark.h>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QWidget>

// One tab screen shown at its width in the main screen, over a game that `Prepare` puts in the
// state the benchmark needs.
template <typename Tab, void (*Prepare)(Services&)> struct TabBench : ServicesFixture {
    TabBench() : ServicesFixture({.seed = 11})
    {
        [[maybe_unused]] static const bool font_installed = (Fonts::install_application_font(), true);
        Prepare(*services);

        screen.resize(516, 2600);
        auto* column = new QVBoxLayout(&screen);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSizeConstraint(QLayout::SetNoConstraint);
        tab = new Tab(UiServices::of(services.get()));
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
    // Everything else the frame would do, the repaint included; kept out of the timings that name
    // only the refresh.
    static void finish_frame() { QCoreApplication::processEvents(); }

    QWidget screen;
    Tab* tab = nullptr;
};

// One simulation tick's refresh: the cash moves a little each time, as income does.
template <typename Tab, void (*Prepare)(Services&)> void BM_RefreshDynamic(benchmark::State& state)
{
    TabBench<Tab, Prepare> bench;
    GameState& game = *bench.services->game();
    for (auto _ : state) {
        game.cash += 3.7;
        bench.tab->refresh_dynamic();
    }
}

// A language, theme or catalogue change: the whole tab rebuilt and laid out.
template <typename Tab, void (*Prepare)(Services&)> void BM_RefreshFull(benchmark::State& state)
{
    TabBench<Tab, Prepare> bench;
    for (auto _ : state) {
        bench.tab->refresh_full();
        TabBench<Tab, Prepare>::settle();
        state.PauseTiming();
        TabBench<Tab, Prepare>::finish_frame();
        state.ResumeTiming();
    }
}
