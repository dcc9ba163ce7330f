#pragma once

#include <span>

// The game's texts in both languages, one row per key, in display-group order.
struct StringRow {
    const char* key;
    const char* tr;
    const char* en;
};

namespace StringCatalog {
std::span<const StringRow> rows();
}
