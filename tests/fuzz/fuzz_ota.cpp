// An update check from start to end without a socket: the update state file, the manifest, the
// configuration override and the pack it points to, each as the input gives it.
//
// Parts, separated by a line holding only 0x1e: a header line "MANIFEST CONFIG PACK DIGEST" (HTTP
// statuses, "x" for a transport failure; DIGEST "match" writes the pack's true digest into the
// manifest, anything else keeps the manifest's), ota/state.json, the manifest, the override, the
// pack.

#include "FuzzSupport.h"

#include "../CannedNetwork.h"
#include "core/Assets.h"
#include "core/AtomicFile.h"
#include "core/OtaManager.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

std::optional<int> status_of(const QByteArray& word)
{
    bool ok = false;
    const int status = word.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return std::clamp(status, 100, 599);
}

QString text_of(const std::optional<QJsonObject>& object, const char* key)
{
    return object ? object->value(QLatin1String(key)).toString() : QString();
}

} // namespace

ZERBOSTAN_FUZZ_JSON_MUTATOR

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::init_app();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Canned::Network network;
    const QList<QByteArray> parts = Fuzz::split_parts(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QList<QByteArray> header = parts.value(0).simplified().split(' ');
    const QByteArray state_json = parts.value(1);
    QByteArray manifest = parts.value(2);
    const QByteArray override_json = parts.value(3);
    const QByteArray pack = parts.value(4);

    const QString digest = QString::fromLatin1(QCryptographicHash::hash(pack, QCryptographicHash::Sha256).toHex());
    if (header.value(3) == "match") {
        QJsonDocument doc = QJsonDocument::fromJson(manifest);
        if (doc.isObject()) {
            QJsonObject object = doc.object();
            object.insert(QStringLiteral("pck_sha256"), digest);
            manifest = QJsonDocument(object).toJson(QJsonDocument::Compact);
        }
    }

    const QString dir = Fuzz::fresh_dir();
    Fuzz::Game f(dir);
    Fuzz::write_file(QDir(dir).filePath(QStringLiteral("ota/state.json")), state_json);

    OtaManager::Dependencies deps;
    deps.config = &f.config;
    deps.i18n = f.i18n.get();
    deps.base_url = [] { return QStringLiteral("https://updates.test/"); };
    deps.network = network.transport();
    auto ota = std::make_unique<OtaManager>(dir, deps);
    const QString config_before = ota->installed_config_version;
    const qsizetype titles = f.config.TITLES().size();

    int served = 0;
    network.set_responder([&](const Canned::Request&) {
        const int index = served++;
        if (index == 0)
            return Canned::Answer{status_of(header.value(0, "200")), manifest};
        // The override is requested before the pack; the pack only while a download runs.
        if (ota->is_downloading)
            return Canned::Answer{status_of(header.value(2, "200")), pack};
        return Canned::Answer{status_of(header.value(1, "200")), override_json};
    });

    Fuzz::require(ota->mount_installed_pck_on_boot() == QLatin1String("1.0.0"), "no pack, yet a version");
    ota->check_for_updates(false);
    for (int frame = 0; frame < 8; ++frame)
        ota->process_frame(0.016);
    Fuzz::pump([&] { return ota->is_checking || ota->is_downloading; });
    network.set_responder({});
    network.clear_requests();

    Fuzz::require(!ota->is_checking && !ota->is_downloading, "a check never ended");
    Fuzz::require(ota->progress >= 0 && ota->progress <= 1, "progress outside 0..1");
    Fuzz::require(!QFileInfo::exists(ota->pck_tmp_path()), "a temporary pack was left behind");
    Fuzz::require(f.config.TITLES().size() == titles, "the override changed the catalogue's shape");
    Fuzz::require(ota->status_text != f.i18n->t(QStringLiteral("boot_ota_check")), "the check left its first status");

    const auto manifest_doc = QJsonDocument::fromJson(manifest);
    const bool manifest_ok = status_of(header.value(0, "200")).value_or(0) / 100 == 2 && manifest_doc.isObject();
    if (!manifest_ok) {
        Fuzz::require(ota->status_text == f.i18n->t(QStringLiteral("modal_ota_error")), "a failed check did not say so");
        Fuzz::require(ota->pending_apk_version.isEmpty() && ota->pending_reload_version.isEmpty(), "a failed check offered something");
        Fuzz::require(ota->installed_config_version == config_before, "a failed check changed the config label");
    }

    // The state file and the pack agree: what is recorded is what lies on disk.
    const auto state = AtomicFile::read_object(ota->state_path());
    if (QFileInfo::exists(ota->pck_path())) {
        Fuzz::require(!ota->pending_reload_version.isEmpty(), "a pack lies there that this check did not install");
        Fuzz::require(ota->installed_pck_sha256 == OtaManager::file_sha256(ota->pck_path()), "the installed pack does not match its digest");
        Fuzz::require(text_of(state, "pck_sha256") == ota->installed_pck_sha256, "the state file lost the pack's digest");
        Fuzz::require(text_of(state, "pck_version") == ota->installed_pck_version, "the state file lost the pack's version");
    }
    if (!ota->pending_reload_version.isEmpty())
        Fuzz::require(OtaManager::compare_versions(ota->installed_pck_version, QStringLiteral("1.0.0")) > 0,
                      "a pack no newer than the build was installed");

    // The next boot mounts what was installed, or clears it.
    const QString installed = ota->installed_pck_version;
    ota = std::make_unique<OtaManager>(dir, deps);
    const QString mounted = ota->mount_installed_pck_on_boot();
    Fuzz::require(mounted == installed || mounted == QLatin1String("1.0.0"), "the boot mounted another version");
    Assets::unmount_pack();
    ota.reset();
    Fuzz::pump();
    return 0;
}
