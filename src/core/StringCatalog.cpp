#include "core/StringCatalog.h"

namespace {
const StringRow kRows[] = {
    {"gossip_welcome", "Mahallede yeni bir manav açıldı! Hayırlı işler!", "A brand-new grocer opened on the block! Best of luck!"},
};
}

std::span<const StringRow> StringCatalog::rows() { return kRows; }
