#pragma once

#include <QString>

// Registers the embedded interface font and makes it the application font. Needs a QGuiApplication.
// Calling it again registers the font file anew only when a mounted patch pack changed it. The first
// call must come before any text is laid out: it also sets up the font lookup.
namespace Fonts {
void install_application_font();

// Makes sure the characters of `text` can be drawn: the lookup knows the game's face only, so a
// character it lacks (another player's name in a script the face does not cover, an emoji in chat)
// brings in a system face that has it, once. Cheap when the face covers the text, as it nearly
// always does; call it before laying the text out.
void cover(const QString& text);

// The player's text size as a factor of the design's sizes (1.0 until set). Every text the kit
// lays out takes its pixel size from scaled_px, so a widget made after a change draws at the new
// size; the shell rebuilds its screens when the factor changes.
void set_text_scale(double scale);
double text_scale();
// A design size in pixels at the player's text size, never below one pixel.
int scaled_px(int design_px);
}
