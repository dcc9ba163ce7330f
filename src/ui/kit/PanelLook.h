#pragma once

#include <QColor>
#include <QMargins>

#include <algorithm>

// How a rounded panel looks. All sizes are UI pixels. The shadow is painted inside the widget's own
// bounds, so the body is inset by the room the shadow needs and the content by that plus the padding.
struct PanelLook {
    enum Corner : unsigned {
        TopLeft = 1u << 0,
        TopRight = 1u << 1,
        BottomLeft = 1u << 2,
        BottomRight = 1u << 3,
        TopCorners = TopLeft | TopRight,
        BottomCorners = BottomLeft | BottomRight,
        AllCorners = TopCorners | BottomCorners,
    };

    // Any radius is cut to half the body's shorter side, so this one gives pill ends or a circle.
    static constexpr int FULLY_ROUNDED = 999;

    QColor fill = Qt::white;
    int radius = 0;
    unsigned corners = AllCorners; // the corners that take the radius; the others stay square
    int border_w = 0;              // drawn inside the body
    QColor border_col = Qt::transparent;
    int pad_h = 0; // left and right
    int pad_v = 0; // top and bottom
    QColor shadow_col = Qt::transparent;
    int shadow_size = 0;   // width of the soft edge around the body
    int shadow_offset = 0; // downwards; every shadow of the game falls straight down

    bool has_border() const { return border_w > 0 && border_col.alpha() > 0; }
    bool has_shadow() const { return shadow_col.alpha() > 0 && (shadow_size > 0 || shadow_offset != 0); }

    QMargins shadow_margins() const
    {
        if (!has_shadow())
            return {};
        return {shadow_size, std::max(0, shadow_size - shadow_offset), shadow_size,
                std::max(0, shadow_size + shadow_offset)};
    }

    QMargins content_margins() const { return shadow_margins() + QMargins(pad_h, pad_v, pad_h, pad_v); }
};
