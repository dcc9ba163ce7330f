#include "core/OnlineManager.h"

OnlineManager::~OnlineManager() = default;
