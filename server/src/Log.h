#pragma once

#include <QString>

// The server's log on standard error, one line per event, safe from any thread. Request lines
// carry the method, the path without its query, the status and the time taken; never a body, a
// token or a password.
namespace Log {

void line(const QString& text);
void request(const char* method, const QString& path, int status, double milliseconds);
// Request lines can be switched off for load tests; other lines always go out.
void set_requests_enabled(bool enabled);

} // namespace Log
