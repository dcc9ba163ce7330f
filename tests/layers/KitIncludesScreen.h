#pragma once

// A kit header that reaches up into the screens: the layer check must refuse it.
#include "core/GameState.h"
#include "ui/kit/UiButton.h"
#include "ui/screens/ShopTab.h"
