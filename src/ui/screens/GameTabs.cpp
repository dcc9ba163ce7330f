#include "ui/screens/GameTabs.h"

#include "ui/screens/BranchesTab.h"
#include "ui/screens/OnlineHalTab.h"
#include "ui/screens/QuestsTab.h"
#include "ui/screens/ShopTab.h"
#include "ui/screens/StaffTab.h"
#include "ui/screens/StoreTab.h"
#include "ui/screens/TabDefs.h"
#include "ui/screens/UpgradesTab.h"

TabScreen* make_game_tab(int index)
{
    switch (index) {
    case 1:
        return new UpgradesTab;
    case 2:
        return new StoreTab;
    case 3:
        return new QuestsTab;
    case 4:
        return new StaffTab;
    case 5:
        return new BranchesTab;
    case TAB_HAL:
        return new OnlineHalTab;
    case TAB_SHOP:
    default: // the shell asks only for the indices of TAB_DEFS
        return new ShopTab;
    }
}
