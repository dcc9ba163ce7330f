#pragma once

#include <QtGlobal>

class Sql;

// Fills a database with shops for measuring the server at scale: each has synced (so it is
// ranked), holds a save of a game's size and a session. Their lifetime earnings spread over the
// whole range a ranking sees, from a new stall to a chain of markets. No game knows their device
// ids or session tokens: they are the crowd the measured shops play among.
namespace Seeding {

constexpr int SAVE_BYTES = 3072;

// Adds `count` shops, committed in parts; `now` is the time of their syncs' clock.
void add_players(Sql& sql, int count, qint64 now);

} // namespace Seeding
