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
}
