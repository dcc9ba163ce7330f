#include "app/Fonts.h"
namespace Fonts { void install_application_font() {} }
