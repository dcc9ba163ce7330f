#include "core/AudioOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QtDebug>

namespace {

// Resolved once: a missing module stays missing for the whole run.
ZerbostanCreateAudioOutput entry_point()
{
    static const ZerbostanCreateAudioOutput entry = [] () -> ZerbostanCreateAudioOutput {
        const QString app_dir = QCoreApplication::applicationDirPath();
        // The build tree keeps the module beside the programs; an installation in its library folder.
        const QStringList candidates = {
            QDir(app_dir).filePath(QStringLiteral(ZERBOSTAN_AUDIO_MODULE)),
            QDir(app_dir).filePath(QStringLiteral(ZERBOSTAN_AUDIO_INSTALL_RELDIR "/" ZERBOSTAN_AUDIO_MODULE)),
        };
        for (const QString& path : candidates) {
            if (!QFile::exists(path))
                continue;
            QLibrary library(path);
            if (auto entry = reinterpret_cast<ZerbostanCreateAudioOutput>(library.resolve(ZERBOSTAN_AUDIO_ENTRY)))
                return entry;
            qWarning("Sound: cannot use %s: %s", qPrintable(path), qPrintable(library.errorString()));
        }
        qWarning("Sound: no audio module found; the game stays silent");
        return nullptr;
    }();
    return entry;
}

} // namespace

std::unique_ptr<AudioOutput> AudioModule::open_default_output()
{
    const ZerbostanCreateAudioOutput create = entry_point();
    return std::unique_ptr<AudioOutput>(create ? create(ZERBOSTAN_AUDIO_VERSION) : nullptr);
}
