#include "core/GameState.h"

UpgradeQuote GameState::get_upgrade_cost(const QString&, const QString&, int) const { return {}; }
bool GameState::buy_upgrade(const QString&, const QString&, int) { return false; }
double GameState::get_staff_upgrade_cost(const QString&, const QString&) const { return 0; }
bool GameState::hire_or_upgrade_staff(const QString&, const QString&) { return false; }
bool GameState::treat_staff_morale(const QString&, bool) { return false; }
bool GameState::unlock_branch(const QString&) { return false; }
bool GameState::switch_branch(const QString&) { return false; }
