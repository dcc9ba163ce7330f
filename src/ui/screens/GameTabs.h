#pragma once

class TabScreen;
struct UiServices;

// The game's tab screen for one slot of the main screen, by tab index (see TAB_DEFS).
TabScreen* make_game_tab(int index, const UiServices& ui);
