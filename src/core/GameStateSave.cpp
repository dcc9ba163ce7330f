#include "core/GameState.h"

QJsonObject GameState::serialize_save() const { return {}; }
void GameState::load_save(const QJsonObject&) {}
void GameState::save_local() {}
void GameState::load_local() {}
void GameState::apply_offline_earnings(qint64, double) {}
