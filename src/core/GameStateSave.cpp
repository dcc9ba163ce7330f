#include "core/GameState.h"
