/*
 * Formats each event as one complete UTF-8 line stamped with UTC time and passes it to a single
 * mutex-guarded writer, so threads contend only for the write itself.
 */
#include "Log.h"

#include <QDateTime>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::mutex log_mutex;
std::atomic<bool> requests_enabled{true};

void write(const QByteArray& text)
{
    const std::lock_guard lock(log_mutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

QByteArray stamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8(); }

} // namespace

namespace Log {

void line(const QString& text) { write(stamp() + ' ' + text.toUtf8() + '\n'); }

void request(const char* method, const QString& path, int status, double milliseconds)
{
    // Tested before any formatting, so a switched-off request line costs one atomic load.
    if (!requests_enabled.load(std::memory_order_relaxed))
        return;
    // The path is cut short and stripped of control characters: it comes from outside.
    QByteArray shown = path.left(200).toUtf8();
    // UTF-8 bytes of non-ASCII characters are all 0x80 or above and pass through; a line feed
    // becomes '?', keeping the entry on one line.
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    write(stamp() + ' ' + method + ' ' + shown + ' ' + QByteArray::number(status) + ' '
          + QByteArray::number(milliseconds, 'f', 2) + "ms\n");
}

void set_requests_enabled(bool enabled) { requests_enabled.store(enabled, std::memory_order_relaxed); }

} // namespace Log
