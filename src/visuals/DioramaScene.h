#pragma once

#include "visuals/DioramaModel.h"

#include <QRectF>

#include <array>
#include <vector>

class ScenePainter;

// What one paint of the shop diorama reads and what it leaves behind for pointer input. The
// widget fills it before each paint; the layer functions below draw from it in paint order.
namespace Diorama {

struct CrateHit {
    const char* id = nullptr;
    QRectF rect;
};

struct Scene {
    ScenePainter& pen;
    double w;
    double h;
    double time;
    Backdrop backdrop;
    WeatherFlags flags;
    bool visiting;
    const DioramaSnapshot& snap;
    int customer_count;
    const std::array<DioramaCustomer, 10>& customers;
    const std::array<WeatherParticle, 42>& particles;
    const std::vector<SalePopup>& popups;
    const std::array<double, 6>& crate_bounce;
    bool cat_meow_shown;
    bool seagull_call_shown;

    // Written by the paint.
    std::array<CrateHit, 6>& crate_hits;
    QRectF& event_figure_rect;

    bool in_tr() const { return snap.language == QLatin1String("tr"); }
};

// Backdrops (the back wall or sky, the floor, awning and sign, fixed decoration).
void paint_backdrop(Scene& s);
void paint_neighbourhood_backdrop(Scene& s);
void paint_bazaar_backdrop(Scene& s);
void paint_station_backdrop(Scene& s);
void paint_seaside_backdrop(Scene& s);

// The shop floor, front to back in paint order.
void paint_registers_and_cashiers(Scene& s);
void paint_foreground_props(Scene& s);
void paint_produce_crates(Scene& s);
void paint_mascots_and_critters(Scene& s);
void paint_customers(Scene& s);
void paint_event_figure(Scene& s);

// Overlays.
void paint_sun_rays(Scene& s);
void paint_rain(Scene& s);
void paint_snow(Scene& s);
void paint_autumn_leaves(Scene& s);
void paint_sale_popups(Scene& s);
void paint_visiting_badge(Scene& s);

} // namespace Diorama
