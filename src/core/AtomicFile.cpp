#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace AtomicFile {

struct Writer::Queue {
    struct Pending {
        QString path; // absolute, so two spellings of one file are one file
        QByteArray data;
        std::optional<QFileDevice::Permissions> permissions;
        std::shared_ptr<Report> report;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Pending> waiting;
    QString writing; // the file the thread writes now; empty when it waits
    bool stopping = false;
    std::function<void()> before_each;
    std::thread thread;

    std::deque<Pending>::iterator waiting_write(const QString& path)
    {
        return std::find_if(waiting.begin(), waiting.end(), [&](const Pending& p) { return p.path == path; });
    }

    bool has_pending(const QString& path) { return writing == path || waiting_write(path) != waiting.end(); }
};

namespace {
// QSaveFile names its temporary file after the target, a dot and six letters or digits.
constexpr qsizetype kTemporarySuffixLength = 6;

// Set while a Writer exists. The game reads and writes its files on the interface thread only.
Writer::Queue* g_queue = nullptr;

QString key_of(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// A file system that offers no sync loses nothing by it; any other failure to sync fails the write.
Outcome sync_to_disk(int handle)
{
    if (::fdatasync(handle) == 0 || errno == EINVAL || errno == ENOTSUP)
        return Outcome::Written;
    return errno == ENOSPC || errno == EDQUOT ? Outcome::DiskFull : Outcome::Failed;
}

// Everything up to the commit: QSaveFile's commit renames whatever the temporary file holds over
// the old file even when flushing its buffer or syncing failed, so the bytes go out unbuffered and
// every step is checked before it.
Outcome fill(QSaveFile& file, const QByteArray& data, std::optional<QFileDevice::Permissions> permissions)
{
    if (permissions && !file.setPermissions(*permissions))
        return Outcome::Failed;
    for (qsizetype done = 0; done < data.size();) {
        const qint64 written = file.write(data.constData() + done, data.size() - done);
        // A full disk shows as a short write first; the next write names it.
        if (written <= 0)
            return file.error() == QFileDevice::ResourceError ? Outcome::DiskFull : Outcome::Failed;
        done += written;
    }
    return sync_to_disk(file.handle());
}

Outcome write_now(const QString& path, const QByteArray& data, std::optional<QFileDevice::Permissions> permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Outcome::Failed;
    const Outcome filled = fill(file, data, permissions);
    if (filled != Outcome::Written) {
        // The temporary file goes with `file`.
        file.cancelWriting();
        return filled;
    }
    return file.commit() ? Outcome::Written : Outcome::Failed;
}

void run(Writer::Queue& queue)
{
    std::unique_lock lock(queue.mutex);
    for (;;) {
        queue.changed.wait(lock, [&] { return queue.stopping || !queue.waiting.empty(); });
        if (queue.waiting.empty())
            return;
        Writer::Queue::Pending next = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        queue.writing = next.path;
        lock.unlock();
        if (queue.before_each)
            queue.before_each();
        const Outcome outcome = write_now(next.path, next.data, next.permissions);
        if (next.report)
            next.report->landed(outcome);
        lock.lock();
        queue.writing.clear();
        queue.changed.notify_all();
    }
}

// Returns once no write of `path` is waiting or under way.
void wait_for(const QString& path)
{
    if (!g_queue)
        return;
    const QString key = key_of(path);
    std::unique_lock lock(g_queue->mutex);
    g_queue->changed.wait(lock, [&] { return !g_queue->has_pending(key); });
}

} // namespace

Writer::Writer(std::function<void()> before_each) : queue_(std::make_unique<Queue>())
{
    Q_ASSERT_X(!g_queue, "AtomicFile::Writer", "only one writer may exist");
    queue_->before_each = std::move(before_each);
    queue_->thread = std::thread(run, std::ref(*queue_));
    g_queue = queue_.get();
}

Writer::~Writer()
{
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
    }
    queue_->changed.notify_all();
    queue_->thread.join();
    g_queue = nullptr;
}

bool write(const QString& path, const QByteArray& data, std::optional<QFileDevice::Permissions> permissions)
{
    wait_for(path);
    return write_now(path, data, permissions) == Outcome::Written;
}

void write_behind(const QString& path, const QByteArray& data, std::optional<QFileDevice::Permissions> permissions,
                  std::shared_ptr<Report> report)
{
    if (!g_queue) {
        const Outcome outcome = write_now(path, data, permissions);
        if (report)
            report->landed(outcome);
        return;
    }
    const QString key = key_of(path);
    {
        const std::lock_guard lock(g_queue->mutex);
        const auto queued = g_queue->waiting_write(key);
        if (queued != g_queue->waiting.end()) {
            queued->data = data;
            queued->permissions = permissions;
            queued->report = std::move(report);
        } else {
            g_queue->waiting.push_back({key, data, permissions, std::move(report)});
        }
    }
    g_queue->changed.notify_all();
}

std::optional<QByteArray> read(const QString& path)
{
    wait_for(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QJsonObject> read_object(const QString& path)
{
    const auto bytes = read(path);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

void remove_leftovers(const QString& path)
{
    // A pending write's temporary file is not a leftover.
    wait_for(path);
    const QFileInfo target(path);
    QDir dir = target.absoluteDir();
    const QString prefix = target.fileName() + QLatin1Char('.');
    // Matched by hand: a wildcard filter is turned into a regular expression, compiled anew for
    // every call, which costs more than the whole listing.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name.size() != prefix.size() + kTemporarySuffixLength || !name.startsWith(prefix))
            continue;
        const QStringView suffix = QStringView(name).mid(prefix.size());
        const bool temporary = std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        });
        if (temporary)
            dir.remove(name);
    }
}

bool write_object(const QString& path, const QJsonObject& object, std::optional<QFileDevice::Permissions> permissions)
{
    return write(path, QJsonDocument(object).toJson(QJsonDocument::Compact), permissions);
}

} // namespace AtomicFile
