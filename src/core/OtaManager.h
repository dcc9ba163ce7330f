#pragma once

#include <QCryptographicHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QString>

#include <functional>
#include <memory>

class GameConfig;
class I18n;
class QFile;
class HttpClient;
class HttpReply;
class HttpTransport;
class QUrl;

// Keeps the installed game current without a new app build: at boot it verifies and mounts the
// installed patch pack; a check fetches the update manifest, applies a configuration override,
// announces a newer app build, or downloads, verifies and installs a newer patch pack, which takes
// effect on the next reload into the boot screen.
class OtaManager : public QObject {
    Q_OBJECT

public:
    static constexpr const char* CURRENT_APK_VERSION = "1.0.0";
    // Each bounds a whole request, from its start to the end of the answer, however steadily the
    // answer arrives.
    static constexpr int MANIFEST_TIMEOUT_MS = 7000;
    static constexpr int PACK_TIMEOUT_MS = 60000;
    // Larger downloads are refused, at the announced length or as soon as the bytes received pass
    // it: no real pack, manifest or override comes near these sizes.
    static constexpr qint64 MAX_PACK_BYTES = qint64(256) * 1024 * 1024;
    static constexpr qint64 MAX_MANIFEST_BYTES = qint64(1024) * 1024;

    struct Dependencies {
        GameConfig* config = nullptr; // configuration overrides; may be absent
        I18n* i18n = nullptr;         // status texts; may be absent (the key is the text)
        // The server's base address (OnlineManager::base_url), read at every check.
        std::function<QString()> base_url;
        // Where the GETs go. Absent: the network module, loaded at the first request. Fuzzers hand
        // in a transport that answers without touching a socket; it must outlive the updater.
        HttpTransport* network = nullptr;
    };

    OtaManager(const QString& data_dir, Dependencies deps, QObject* parent = nullptr);
    ~OtaManager() override;

    // Tests shorten the timeouts.
    void set_timeouts_ms(int manifest_ms, int pack_ms);

    // Called once per displayed frame: download progress.
    void process_frame(double delta);

    // ---- State (readable by screens) -------------------------------------------------------------
    QString installed_pck_version = CURRENT_APK_VERSION;
    QString installed_pck_sha256;
    QString installed_config_version = CURRENT_APK_VERSION;
    QString status_text;
    double progress = 0.0;
    bool is_checking = false;
    bool is_downloading = false;
    QString pending_reload_version;
    QString pending_apk_url;
    QString pending_apk_version;

    // ---- Operations --------------------------------------------------------------------------------
    QString mount_installed_pck_on_boot();
    void check_for_updates(bool manual = false);
    void download_and_apply_pck(const QString& url, const QString& new_version, const QString& expected_sha256);
    // Asks the shell to return to the boot screen, which mounts the new pack (see reload_requested).
    void reload_to_apply_ota();

    // ---- Helpers, pure and tested on their own --------------------------------------------------------
    // <0 when a is older than b, 0 when equal, >0 when newer ("1.0" equals "1.0.0").
    static int compare_versions(const QString& a, const QString& b);
    // A manifest location made absolute against the base address.
    static QString resolve_url(const QString& base_url, const QString& location);
    // Lowercase hexadecimal SHA-256 of a file, read in 64 KiB chunks; empty when unreadable.
    static QString file_sha256(const QString& path);

    QString ota_dir() const;
    QString state_path() const;
    QString pck_path() const;
    QString pck_tmp_path() const;

signals:
    void ota_status_changed(const QString& status_text, double progress);
    void ota_ready_to_reload(const QString& new_version);
    void apk_update_available(const QString& latest_version, const QString& apk_url);
    void config_applied(const QString& version);
    // The shell switches to the boot screen on this; the services keep running.
    void reload_requested();

private:
    void set_status(const QString& key, double notified_progress, const QVariantMap& args = {});
    void read_state();
    void write_state() const;
    void clear_pack();
    void fetch_config(const QString& url, const QString& version);
    // `base` is the server address the check started with.
    void on_manifest_finished(HttpReply* reply, const QString& base);
    void process_manifest(const QJsonObject& manifest, const QString& base);
    void on_download_data();
    void on_download_finished();
    void fail_download();
    // A plain GET without the API's headers, ended after timeout_ms in total or once the body
    // exceeds max_bytes; nullptr when the location is no http(s) address.
    HttpReply* start_get(const QUrl& url, int timeout_ms, qint64 max_bytes);

    QString data_dir_;
    Dependencies deps_;
    HttpClient* network_ = nullptr;
    // What status_text says, kept so that it reads again in a newly chosen language.
    QString status_key_;
    QVariantMap status_args_;
    QPointer<HttpReply> download_;
    std::unique_ptr<QFile> download_file_;
    QString download_version_;
    QString download_sha256_;
    QCryptographicHash download_hash_{QCryptographicHash::Sha256};
    qint64 download_received_ = 0;
    qint64 download_total_ = -1;
    bool download_write_failed_ = false;
    int manifest_timeout_ms_ = MANIFEST_TIMEOUT_MS;
    int pack_timeout_ms_ = PACK_TIMEOUT_MS;
};
