#pragma once

// Registers the embedded interface font and makes it the application font. Needs a QGuiApplication.
// Calling it again registers the font file anew only when a mounted patch pack changed it. The first
// call must come before any text is laid out: it also sets up the font lookup.
namespace Fonts {
void install_application_font();
}
