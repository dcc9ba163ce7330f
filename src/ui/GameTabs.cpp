#include "ui/GameTabs.h"

#include "ui/OnlineHalTab.h"
#include "ui/PlaceholderTab.h"
#include "ui/TabDefs.h"

TabScreen* make_game_tab(int index)
{
    switch (index) {
    case TAB_HAL:
        return new OnlineHalTab;
    default:
        return new PlaceholderTab(index == TAB_HAL);
    }
}
