#pragma once

// Registers the embedded interface font and makes it the application font. Needs a QGuiApplication.
// Calling it again registers the font files anew only when a mounted patch pack changed them.
namespace Fonts {
void install_application_font();
}
