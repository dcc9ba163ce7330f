#include "core/GameState.h"

GiftResult GameState::claim_daily_gift(bool) { return {}; }
WheelResult GameState::spin_lucky_wheel() { return {}; }
bool GameState::claim_album_day(int) { return false; }
bool GameState::claim_quest(const QString&) { return false; }
bool GameState::buy_or_equip_cosmetic(const QString&) { return false; }
bool GameState::buy_apple_boost(const QString&) { return false; }
double GameState::tap_register_bonus() { return 0; }
double GameState::festival_tap_sell() { return 0; }
double GameState::get_festival_upgrade_cost() const { return 0; }
bool GameState::festival_upgrade_stall() { return false; }
NotificationCounts GameState::get_pending_notification_counts() const { return {}; }
