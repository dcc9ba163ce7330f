#pragma once

// Registers the embedded interface font and makes it the application font. Needs a QGuiApplication.
namespace Fonts {
void install_application_font();
}
