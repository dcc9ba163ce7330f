/*
 * Maps a tab index to a newly created screen. Nothing is cached and no parent is passed, so each
 * call makes another object for the caller to take over.
 */
#include "ui/GameTabs.h"

#include "ui/BranchesTab.h"
#include "ui/OnlineHalTab.h"
#include "ui/QuestsTab.h"
#include "ui/ShopTab.h"
#include "ui/StaffTab.h"
#include "ui/StoreTab.h"
#include "ui/TabDefs.h"
#include "ui/UpgradesTab.h"

TabScreen* make_game_tab(int index)
{
    // An unmatched index yields the shop, never null.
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
