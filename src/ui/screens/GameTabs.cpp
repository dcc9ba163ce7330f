/*
 * Turns a tab index into a newly built screen.
 */
#include "ui/screens/GameTabs.h"

#include "ui/screens/BranchesTab.h"
#include "ui/screens/OnlineHalTab.h"
#include "ui/screens/QuestsTab.h"
#include "ui/screens/ShopTab.h"
#include "ui/screens/StaffTab.h"
#include "ui/screens/StoreTab.h"
#include "ui/screens/TabDefs.h"
#include "ui/screens/UpgradesTab.h"

// The screen is created without a parent, so the caller has to adopt or delete it. Unknown indices
// fall through to the shop, so the result is never null.
TabScreen* make_game_tab(int index, const UiServices& ui)
{
    switch (index) {
    case 1:
        return new UpgradesTab(ui);
    case 2:
        return new StoreTab(ui);
    case 3:
        return new QuestsTab(ui);
    case 4:
        return new StaffTab(ui);
    case 5:
        return new BranchesTab(ui);
    case TAB_HAL:
        return new OnlineHalTab(ui);
    case TAB_SHOP:
    default: // the shell asks only for the indices of TAB_DEFS
        return new ShopTab(ui);
    }
}
