#include "core/OtaManager.h"

OtaManager::~OtaManager() = default;
