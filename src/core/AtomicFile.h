#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Whole-file reads and writes. Writes go through QSaveFile, so a crash or a power loss leaves either
// the old file or the new one, never a torn mix. A write that fails at any step (a full disk
// included) leaves the old file as it was.
namespace AtomicFile {

enum class Outcome { Written, DiskFull, Failed };

// Carries the outcomes of the writes of one file made with write_behind() from the writer's thread
// to the file's owner. The owner holds it by a shared pointer, so a write that lands after the
// owner is gone still has somewhere to go.
class Report {
public:
    void landed(Outcome outcome) { latest_.store(int(outcome) + 1); }

    // The outcome of the newest write that landed since the last call, or nothing.
    std::optional<Outcome> take()
    {
        const int latest = latest_.exchange(0);
        return latest ? std::optional(Outcome(latest - 1)) : std::nullopt;
    }

private:
    std::atomic<int> latest_ = 0; // the outcome plus one; 0 while nothing new has landed
};

// Replaces the file with `data`; creates the directory when needed. False when nothing was written.
// With `permissions` the new file gets exactly those before the first byte is written, so a private
// file's content is never readable by others, whatever the old file or the umask allowed.
bool write(const QString& path, const QByteArray& data,
           std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Replaces the file as write() does; while a Writer exists, on the writer's thread, so the caller
// does not wait for the disk. The outcome goes to `report` when one is given; the next write of the
// file tries again.
void write_behind(const QString& path, const QByteArray& data,
                  std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                  std::shared_ptr<Report> report = {});

// The thread that finishes the writes handed to write_behind(). Flushing a file to the disk takes
// milliseconds on a phone's flash memory; on the interface thread, every autosave would hold up a
// frame. At most one exists at a time.
//
// Writes of one file land in the order they were made, and a write still waiting when a newer one
// of the same file comes is dropped for it. Reading a file, writing it with write() and clearing
// its leftovers first wait until its pending write has landed. Destroying the writer finishes every
// pending write. A process killed before a pending write lands keeps the file as it was before.
class Writer {
public:
    // `before_each` runs on the writer's thread before every write it makes.
    explicit Writer(std::function<void()> before_each = {});
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The pending writes, shared by the writer's thread and the functions above.
    struct Queue;

private:
    std::unique_ptr<Queue> queue_;
};

// The whole content, or nothing when the file is missing or cannot be opened.
std::optional<QByteArray> read(const QString& path);

// The file parsed as a JSON object, or nothing when it is missing, unreadable or not an object.
std::optional<QJsonObject> read_object(const QString& path);

// Deletes what writes of `path` that were cut short (the process killed, the power lost) left
// behind: QSaveFile's temporary files next to it, named after it with a dot and six letters or
// digits. Each owner of a file calls this once when it starts, before its first read.
void remove_leftovers(const QString& path);

// Writes the object as compact JSON.
bool write_object(const QString& path, const QJsonObject& object,
                  std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace AtomicFile
