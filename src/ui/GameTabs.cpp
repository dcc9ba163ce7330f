#include "ui/GameTabs.h"

#include "ui/PlaceholderTab.h"
#include "ui/TabDefs.h"

TabScreen* make_game_tab(int index)
{
    switch (index) {
    default:
        return new PlaceholderTab(index == TAB_HAL);
    }
}
