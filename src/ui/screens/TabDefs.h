#pragma once

#include <array>

// The seven tabs in their fixed order; the index is how a tab is addressed everywhere.
struct TabDef {
    int index;
    const char* id;
    const char* key;  // text key of the navigation label
    const char* icon; // UiIcon name
};

inline constexpr std::array<TabDef, 7> TAB_DEFS{{
    {0, "shop", "tab_shop", "shop"},
    {1, "upgrades", "tab_upgrades", "upgrade"},
    {2, "store", "tab_store", "store"},
    {3, "quests", "tab_quests", "quest"},
    {4, "staff", "tab_staff", "staff"},
    {5, "branches", "tab_branches", "branch"},
    {6, "hal", "tab_hal", "hal"},
}};

inline constexpr int TAB_SHOP = 0;
inline constexpr int TAB_STORE = 2;
inline constexpr int TAB_HAL = 6;
