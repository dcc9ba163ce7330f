#pragma once

class TabScreen;

// The game's tab screen for one slot of the main screen, by tab index (see TAB_DEFS).
TabScreen* make_game_tab(int index);
