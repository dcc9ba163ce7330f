#include "core/Economy.h"
