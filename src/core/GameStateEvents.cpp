#include "core/GameState.h"

void GameState::resolve_active_event(const QString&) {}
void GameState::add_gossip(const QString& text) { gossip_log.prepend(text); }
void GameState::advance_ledger(double) {}
void GameState::spawn_random_event() {}
