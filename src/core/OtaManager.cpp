/*
 * Turns a server manifest into an installed patch pack or applied configuration through a chain of
 * asynchronous replies. check_for_updates leads through on_manifest_finished to process_manifest,
 * which may start a configuration fetch and then settles on one of three outcomes: a newer app
 * build, a pack download or nothing to do. A download streams into a temporary file and a running
 * hash, and replaces the installed pack only once its digest matches. The versions and digest in
 * the state file are what mount_installed_pck_on_boot later verifies the pack against, so file and
 * state have to change together.
 */
#include "core/OtaManager.h"

#include "core/Assets.h"
#include "core/AtomicFile.h"
#include "core/GameConfig.h"
#include "core/HttpClient.h"
#include "core/HttpReply.h"
#include "core/I18n.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

constexpr qint64 HASH_CHUNK_BYTES = 65536;
// A fraction must move by more than this before process_frame reports it, which keeps status
// signals to about fifty per download instead of one per frame.
constexpr double PROGRESS_STEP = 0.02;

// With no pack installed, the app's own version stands in for the pack version, so a pack has to
// be newer than the build itself to be fetched.
QString no_pack_version() { return QString::fromLatin1(OtaManager::CURRENT_APK_VERSION); }

// Manifest and state values are read as text whatever their JSON type: numbers and booleans as
// written, anything else (absent, null, arrays, objects) as the default.
QString text_value(const QJsonObject& object, const QString& key, const QString& fallback)
{
    const QJsonValue value = object.value(key);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // The shortest form that reads back to the same number: a version given as the number 1.0
        // becomes "1", which compare_versions treats as equal to "1.0".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return fallback;
    }
}

// A version component as its digits without leading zeros; empty for zero and for anything that
// is not a whole number. Comparing digit strings keeps components of any length exact.
QStringView whole_number(QStringView component)
{
    if (component.isEmpty())
        return {};
    for (const QChar c : component) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    }
    qsizetype first = 0;
    while (first < component.size() && component[first] == QLatin1Char('0'))
        ++first;
    // "007" gives "7", while "0" and "000" give an empty view, the same result as a missing
    // component.
    return component.mid(first);
}

bool reply_succeeded(const HttpReply* reply)
{
    // Both tests are needed: an answer such as 404 can arrive over a connection that worked
    // perfectly.
    return reply->error() == HttpReply::NETWORK_OK && reply->status() >= 200 && reply->status() <= 299;
}

// The body of a successful reply parsed as a JSON object.
std::optional<QJsonObject> reply_object(HttpReply* reply)
{
    if (!reply_succeeded(reply))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply->read_all(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Goes through UTF-16 so that non-ASCII folder names survive on platforms where narrow strings are
// read in a local code page.
std::filesystem::path fs_path(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

} // namespace

OtaManager::OtaManager(const QString& data_dir, Dependencies deps, QObject* parent)
    : QObject(parent)
    , data_dir_(data_dir)
    , deps_(std::move(deps))
    , network_(new HttpClient(deps_.network, this))
{
    QDir().mkpath(ota_dir());
    // A download cut short when the game last closed is of no use and may be large.
    QFile::remove(pck_tmp_path());
    AtomicFile::remove_leftovers(state_path());
    read_state();
    // The stored key and arguments are translated again, not the old text. Only status_text
    // changes here; ota_status_changed is not emitted.
    if (deps_.i18n) {
        connect(deps_.i18n, &I18n::language_changed, this, [this] {
            if (!status_key_.isEmpty())
                status_text = deps_.i18n->t(status_key_, status_args_);
        });
    }
}

OtaManager::~OtaManager()
{
    if (!download_)
        return;
    // Disconnected before the abort so that no handler of this object can run while it is being
    // torn down. The file is then closed before it is removed, since some platforms refuse to
    // delete an open file.
    download_->disconnect(this);
    download_->abort();
    download_file_.reset();
    QFile::remove(pck_tmp_path());
}

void OtaManager::set_timeouts_ms(int manifest_ms, int pack_ms)
{
    manifest_timeout_ms_ = manifest_ms;
    pack_timeout_ms_ = pack_ms;
}

void OtaManager::process_frame(double)
{
    // The total stays at -1 until the reply's head arrives, and a length that is not positive
    // gives nothing to divide by, so no percentage is shown in either case.
    if (!is_downloading || download_total_ <= 0)
        return;
    const double fraction = std::clamp(double(download_received_) / double(download_total_), 0.0, 1.0);
    if (std::abs(fraction - progress) <= PROGRESS_STEP)
        return;
    // Kept as the reference for the next step: with 0.25 reported, 0.26 stays silent and 0.28 is
    // announced as 28 percent.
    progress = fraction;
    set_status(QStringLiteral("modal_ota_downloading"), fraction, {{QStringLiteral("pct"), qRound(fraction * 100)}});
}

QString OtaManager::ota_dir() const { return QDir(data_dir_).filePath(QStringLiteral("ota")); }
QString OtaManager::state_path() const { return QDir(data_dir_).filePath(QStringLiteral("ota/state.json")); }
QString OtaManager::pck_path() const { return QDir(data_dir_).filePath(QStringLiteral("ota/patch.pck")); }
QString OtaManager::pck_tmp_path() const { return QDir(data_dir_).filePath(QStringLiteral("ota/patch.pck.tmp")); }

// ---- Helpers --------------------------------------------------------------------------------------

int OtaManager::compare_versions(const QString& a, const QString& b)
{
    const QStringList parts_a = a.trimmed().split(QLatin1Char('.'));
    const QStringList parts_b = b.trimmed().split(QLatin1Char('.'));
    const qsizetype length = std::max(parts_a.size(), parts_b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const QStringView x = i < parts_a.size() ? whole_number(parts_a[i]) : QStringView();
        const QStringView y = i < parts_b.size() ? whole_number(parts_b[i]) : QStringView();
        // Without leading zeros, the longer digit string is the larger number, so "1.10" beats
        // "1.9" because "10" has two digits and "9" has one. At equal length, plain text order is
        // numeric order.
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int order = x.compare(y); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

QString OtaManager::resolve_url(const QString& base_url, const QString& location)
{
    if (location.startsWith(QLatin1String("http://")) || location.startsWith(QLatin1String("https://")))
        return location;
    // Exactly one slash joins the two parts: base "srv/" with either "/ota/x" or "ota/x" gives
    // "srv/ota/x".
    QString base = base_url;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return location.startsWith(QLatin1Char('/')) ? base + location : base + QLatin1Char('/') + location;
}

QString OtaManager::file_sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(HASH_CHUNK_BYTES, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // A read error discards the hash so far; a digest of part of the file is never returned.
        // An empty file is no error and yields the digest of empty input.
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// ---- State ----------------------------------------------------------------------------------------

void OtaManager::set_status(const QString& key, double notified_progress, const QVariantMap& args)
{
    // Key and arguments are stored before the signal goes out, so the text can be rebuilt later.
    // notified_progress is only passed on to listeners; the progress member is left for the caller
    // to set.
    status_key_ = key;
    status_args_ = args;
    status_text = deps_.i18n ? deps_.i18n->t(key, args) : key;
    emit ota_status_changed(status_text, notified_progress);
}

void OtaManager::read_state()
{
    // A state file that yields no object counts as an empty one, so each value falls back to its
    // default and the game behaves as if no pack had ever been installed.
    const QJsonObject state = AtomicFile::read_object(state_path()).value_or(QJsonObject());
    installed_pck_version = text_value(state, QStringLiteral("pck_version"), no_pack_version());
    installed_pck_sha256 = text_value(state, QStringLiteral("pck_sha256"), QString());
    installed_config_version = text_value(state, QStringLiteral("config_version"), no_pack_version());
}

void OtaManager::write_state() const
{
    const QJsonObject state{{QStringLiteral("pck_version"), installed_pck_version},
                            {QStringLiteral("pck_sha256"), installed_pck_sha256},
                            {QStringLiteral("config_version"), installed_config_version}};
    if (!AtomicFile::write_object(state_path(), state))
        qWarning("OTA state could not be written to %s", qPrintable(state_path()));
}

// Forgets the pack both on disk and in the state, so the next check sees the built-in version and
// can download again. The configuration version is kept, as it does not depend on the pack.
void OtaManager::clear_pack()
{
    // A mounted pack is mapped into memory: release it before its file goes.
    if (Assets::mounted_pack() == pck_path())
        Assets::unmount_pack();
    QFile::remove(pck_path());
    installed_pck_version = no_pack_version();
    installed_pck_sha256.clear();
    write_state();
}

// ---- Boot -----------------------------------------------------------------------------------------

QString OtaManager::mount_installed_pck_on_boot()
{
    read_state();
    if (!QFileInfo::exists(pck_path())) {
        // A pack removed behind the game's back is no longer installed, so the next check fetches
        // it again instead of believing it is current.
        if (installed_pck_version != no_pack_version() || !installed_pck_sha256.isEmpty()
            || Assets::mounted_pack() == pck_path())
            clear_pack();
        return no_pack_version();
    }
    // An empty recorded digest is refused outright. This also covers an unreadable file, whose
    // digest comes back empty: without the first test, two empty strings would match.
    if (installed_pck_sha256.isEmpty() || installed_pck_sha256.toLower() != file_sha256(pck_path())) {
        qWarning("OTA PCK SHA-256 mismatch, clearing corrupt pack.");
        clear_pack();
        return no_pack_version();
    }
    if (!Assets::mount_pack(pck_path())) {
        qWarning("OTA PCK failed to mount, clearing.");
        clear_pack();
        return no_pack_version();
    }
    // Reached only after digest and mount both succeeded; each other exit returns the app's own
    // version.
    return installed_pck_version;
}

// ---- Network --------------------------------------------------------------------------------------

HttpReply* OtaManager::start_get(const QUrl& url, int timeout_ms, qint64 max_bytes)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return nullptr;
    HttpRequest request;
    request.url = url;
    request.timeout_ms = timeout_ms;
    request.max_body_bytes = max_bytes;
    return network_->send(request);
}

void OtaManager::check_for_updates(bool)
{
    if (is_checking || is_downloading)
        return;
    // Set before the first status signal, so a listener that asks for another check from its slot
    // is turned away.
    is_checking = true;
    set_status(QStringLiteral("boot_ota_check"), 0.0);

    // Read once and handed along with the reply, so relative locations in the manifest resolve
    // against the server that supplied it even if the base address changes meanwhile.
    const QString base = deps_.base_url ? deps_.base_url() : QString();
    HttpReply* reply = start_get(QUrl(resolve_url(base, QStringLiteral("/ota/manifest.json"))),
                                     manifest_timeout_ms_, MAX_MANIFEST_BYTES);
    if (!reply) {
        is_checking = false;
        set_status(QStringLiteral("modal_ota_error"), 0.0);
        return;
    }
    connect(reply, &HttpReply::finished, this, [this, reply, base] { on_manifest_finished(reply, base); });
}

void OtaManager::on_manifest_finished(HttpReply* reply, const QString& base)
{
    reply->deleteLater();
    // Cleared before any outcome is announced, so a listener may start a new check straight from
    // the status signal.
    is_checking = false;
    const std::optional<QJsonObject> manifest = reply_object(reply);
    if (!manifest) {
        set_status(QStringLiteral("modal_ota_error"), 0.0);
        return;
    }
    process_manifest(*manifest, base);
}

void OtaManager::process_manifest(const QJsonObject& manifest, const QString& base)
{
    const QString current = QString::fromLatin1(CURRENT_APK_VERSION);

    // The override is fetched at every check, whatever the versions say.
    const QString config_url = text_value(manifest, QStringLiteral("config_url"), QString());
    // Runs alongside whatever follows and is not waited for, so an override can still arrive when
    // the check ends with an app update or a pack download.
    if (!config_url.isEmpty())
        fetch_config(resolve_url(base, config_url), text_value(manifest, QStringLiteral("config_version"), QString()));

    // No pack is considered while a newer app build exists: packs are made for the newest build.
    const QString latest_apk = text_value(manifest, QStringLiteral("latest_apk_version"), current);
    const QString min_apk = text_value(manifest, QStringLiteral("min_apk_version"), current);
    // Either version being newer is enough. With build 1.0.0, a manifest naming 1.0.1 as latest
    // stops here even if it also offers a pack.
    if (compare_versions(latest_apk, current) > 0 || compare_versions(min_apk, current) > 0) {
        pending_apk_version = latest_apk;
        pending_apk_url = resolve_url(base, text_value(manifest, QStringLiteral("apk_url"), QString()));
        set_status(QStringLiteral("modal_ota_new_apk"), 0.0, {{QStringLiteral("ver"), latest_apk}});
        emit apk_update_available(pending_apk_version, pending_apk_url);
        return;
    }

    const QString pck_url = text_value(manifest, QStringLiteral("pck_url"), QString());
    // A manifest without a pack version falls back to the build's own, which equals the version
    // recorded when no pack is installed and so starts no download.
    const QString pck_version = text_value(manifest, QStringLiteral("pck_version"), current);
    if (!pck_url.isEmpty() && compare_versions(pck_version, installed_pck_version) > 0) {
        download_and_apply_pck(resolve_url(base, pck_url), pck_version,
                               text_value(manifest, QStringLiteral("pck_sha256"), QString()).toLower());
        return;
    }

    progress = 1.0;
    set_status(QStringLiteral("modal_ota_up_to_date"), 1.0);
}

void OtaManager::fetch_config(const QString& url, const QString& version)
{
    if (!deps_.config)
        return;
    HttpReply* reply = start_get(QUrl(url), manifest_timeout_ms_, MAX_MANIFEST_BYTES);
    // Failures here and in the reply stay silent: the status line belongs to the check or download
    // running at the same time.
    if (!reply)
        return;
    connect(reply, &HttpReply::finished, this, [this, reply, version] {
        reply->deleteLater();
        const std::optional<QJsonObject> data = reply_object(reply);
        if (!data)
            return;
        deps_.config->apply_ota_override(*data);
        // The override is applied on each successful fetch, but the state file is rewritten only
        // when a named version differs from the recorded one. Without a version, the signal
        // carries the one already recorded.
        if (!version.isEmpty() && version != installed_config_version) {
            installed_config_version = version;
            write_state();
        }
        emit config_applied(installed_config_version);
    });
}

// ---- Pack download --------------------------------------------------------------------------------

void OtaManager::download_and_apply_pck(const QString& url, const QString& new_version, const QString& expected_sha256)
{
    if (is_downloading)
        return;
    is_downloading = true;
    progress = 0.0;
    QDir().mkpath(ota_dir());
    set_status(QStringLiteral("modal_ota_downloading"), 0.0, {{QStringLiteral("pct"), 0}});

    download_file_ = std::make_unique<QFile>(pck_tmp_path());
    // The file is opened first, so a folder that cannot be written to costs no request. Truncating
    // matters because bytes left from an earlier attempt would otherwise end up in the pack.
    HttpReply* reply = download_file_->open(QIODevice::WriteOnly | QIODevice::Truncate)
        ? start_get(QUrl(url), pack_timeout_ms_, MAX_PACK_BYTES)
        : nullptr;
    if (!reply) {
        download_file_.reset();
        QFile::remove(pck_tmp_path());
        is_downloading = false;
        set_status(QStringLiteral("modal_ota_error"), 0.0);
        return;
    }
    // The handlers read these members instead of taking arguments, so all of them are set before
    // the signals are connected. The hash must be reset too, or data from a previous download
    // would spoil the digest.
    download_ = reply;
    download_version_ = new_version;
    download_sha256_ = expected_sha256;
    download_received_ = 0;
    download_total_ = -1;
    download_write_failed_ = false;
    download_hash_.reset();
    // Progress counts the bytes on disk against the announced length: Qt's own progress signal
    // comes at most every 100 ms and would lag behind the frames.
    connect(reply, &HttpReply::head_received, this, [this] { download_total_ = download_->content_length(); });
    connect(reply, &HttpReply::ready_read, this, &OtaManager::on_download_data);
    connect(reply, &HttpReply::finished, this, &OtaManager::on_download_finished);
}

void OtaManager::on_download_data()
{
    // Written and hashed as it arrives: a pack is never held in memory, nor read back.
    const QByteArray chunk = download_->read_all();
    // After a failed write, further data is taken from the reply and dropped, since a file with a
    // gap could never match the digest.
    if (download_write_failed_ || chunk.isEmpty())
        return;
    download_received_ += chunk.size();
    // A short write counts as a failure. Returning straight after the abort keeps the hash and
    // file untouched, as ending the reply may already have run on_download_finished and released
    // the file.
    if (download_file_->write(chunk) != chunk.size()) {
        download_write_failed_ = true;
        download_->abort();
        return;
    }
    download_hash_.addData(chunk);
}

void OtaManager::on_download_finished()
{
    HttpReply* reply = download_;
    reply->deleteLater();
    // Flushing exposes write errors still hidden in the file's buffer, such as a full disk, before
    // the pack is accepted. The file is then closed, because renaming or removing an open one
    // fails on some platforms.
    const bool written = !download_write_failed_ && download_file_->flush();
    download_file_.reset();
    // The local pointer stays usable after this, as deleteLater only destroys the reply once
    // control returns to the event loop.
    download_.clear();
    is_downloading = false;

    if (!written || !reply_succeeded(reply)) {
        fail_download();
        return;
    }
    const QString digest = QString::fromLatin1(download_hash_.result().toHex());
    // A pack announced without a digest is rejected, never installed unchecked. The expected value
    // is lowercased here as well because download_and_apply_pck can be called directly with either
    // case.
    if (download_sha256_.isEmpty() || download_sha256_.toLower() != digest) {
        fail_download();
        return;
    }
    // Renamed over the installed pack in one step: a pack mounted in this process keeps its mapping
    // of the old file until the reload mounts the new one, and a failed rename leaves the old pack
    // whole and still matching its recorded digest.
    std::error_code error;
    // std::filesystem::rename replaces an existing target, whereas QFile::rename refuses when one
    // is there.
    std::filesystem::rename(fs_path(pck_tmp_path()), fs_path(pck_path()), error);
    if (error) {
        set_status(QStringLiteral("modal_ota_error"), 0.0);
        return;
    }
    // Recorded only once the new file is in place. If the game stops between the rename and the
    // write, the old digest no longer matches, so the next boot clears the pack and a later check
    // fetches it again.
    installed_pck_version = download_version_;
    installed_pck_sha256 = digest;
    write_state();

    pending_reload_version = download_version_;
    progress = 1.0;
    set_status(QStringLiteral("modal_ota_ready"), 1.0);
    emit ota_ready_to_reload(download_version_);
}

// Expects the temporary file to be closed and is_downloading to be cleared already. The installed
// pack and its recorded state are left as they were.
void OtaManager::fail_download()
{
    QFile::remove(pck_tmp_path());
    set_status(QStringLiteral("modal_ota_error"), 0.0);
}

// Changes nothing itself: the new pack is already on disk, and mount_installed_pck_on_boot is what
// verifies and mounts it.
void OtaManager::reload_to_apply_ota() { emit reload_requested(); }
