#pragma once

#include <QColor>

// Colours the design fixes whatever the theme: drawn on the header, on prizes and on scenes, where
// the palette's light or dark value would not do. Written out once here, named by their role.
namespace DesignColors {

inline const QColor GOLD{0xF2, 0xC9, 0x4C};  // coins, the apple pill, prizes and stars
inline const QColor CORAL{0xD9, 0x4E, 0x34}; // alerts, the event card and refusals on dark bands
inline const QColor GREEN{0x1E, 0x8E, 0x5A}; // the shop's green on bands and badges
inline const QColor BLUE{0x2F, 0x6F, 0x9F};  // online and information badges
inline const QColor INK{0x1A, 0x2B, 0x22};   // dark text on gold and on light scenes

} // namespace DesignColors
