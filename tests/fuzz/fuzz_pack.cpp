// The installed patch pack at boot: any bytes in ota/patch.pck, with ota/state.json recording
// their true digest (first byte '0'), another digest ('1') or none ('2'); the rest of the input is
// the pack. Only a pack whose digest matches may be mounted; a pack that cannot be mounted is
// cleared like a corrupt one, and a mounted one can be read from end to end.

#include "FuzzSupport.h"

#include "core/Assets.h"
#include "core/AtomicFile.h"
#include "core/OtaManager.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::init_app();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char mode = char(data[0]);
    const QByteArray pack(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    const QString dir = Fuzz::fresh_dir();

    OtaManager::Dependencies deps;
    deps.base_url = [] { return QStringLiteral("https://updates.test"); };
    OtaManager ota(dir, deps);
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(pack, QCryptographicHash::Sha256).toHex());
    const QString recorded = mode == '0' ? digest.toUpper() : mode == '1' ? QString(64, QLatin1Char('a')) : QString();
    Fuzz::write_file(ota.pck_path(), pack);
    AtomicFile::write_object(ota.state_path(), {{"pck_version", "1.2.0"}, {"pck_sha256", recorded}, {"config_version", "1.0.0"}});

    const QString version = ota.mount_installed_pck_on_boot();
    const bool matches = mode == '0' && !pack.isEmpty();
    if (!matches || version == QLatin1String("1.0.0")) {
        Fuzz::require(version == QLatin1String("1.0.0"), "a pack without its digest was mounted");
        Fuzz::require(!QFileInfo::exists(ota.pck_path()), "a refused pack was kept");
        Fuzz::require(Assets::mounted_pack().isEmpty(), "a refused pack stays mounted");
        const auto state = AtomicFile::read_object(ota.state_path());
        Fuzz::require(state && state->value(QLatin1String("pck_version")).toString() == QLatin1String("1.0.0")
                          && state->value(QLatin1String("pck_sha256")).toString().isEmpty(),
                      "the state still records a refused pack");
        return 0;
    }

    Fuzz::require(version == QLatin1String("1.2.0"), "a matching pack did not take effect", version);
    Fuzz::require(Assets::mounted_pack() == ota.pck_path(), "a matching pack is not mounted");
    // Everything the pack holds can be listed and read, and the packaged assets are still there.
    int entries = 0;
    QDirIterator it(QStringLiteral(":/pack"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && ++entries < 2000) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }
    for (const char* asset : {"assets/images/app_icon.png", "assets/audio/coin.wav", "assets/fonts/AppFont.ttf"})
        Assets::read(QLatin1String(asset));
    Assets::unmount_pack();
    return 0;
}
