#pragma once

class Sql;

// The schema, as numbered steps. At start the server applies every step the database has not seen
// yet, each in its own transaction; several processes starting at once on one PostgreSQL database
// take turns. A database written by a newer server (a higher step than this one knows) is refused.
namespace Migrations {

// The number of the newest step.
int latest();

// Brings the schema up to date; returns the step the database is at. Throws DbError on a fault
// and std::runtime_error for a database that is newer than this server.
int apply(Sql& sql);

} // namespace Migrations
