/*
 * Tries each candidate path in turn, loads the first usable module and returns its entry point,
 * warning about each file that fails and again when none works.
 */
#include "core/GameModules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QtDebug>

QFunctionPointer GameModules::find_entry(const char* what, const char* file_name, const char* entry_name)
{
    const QDir app_dir(QCoreApplication::applicationDirPath());
    // The build tree keeps the modules beside the programs; an installation in its library folder.
    const QStringList candidates = {
        app_dir.filePath(QString::fromUtf8(file_name)),
        app_dir.filePath(QStringLiteral(ZERBOSTAN_MODULE_INSTALL_RELDIR "/") + QString::fromUtf8(file_name)),
    };
    for (const QString& path : candidates) {
        if (!QFile::exists(path))
            continue;
        // Destroying a QLibrary does not unload the library, so the returned pointer stays usable
        // after this local object is gone.
        QLibrary library(path);
        if (QFunctionPointer entry = library.resolve(entry_name))
            return entry;
        qWarning("%s: cannot use %s: %s", what, qPrintable(path), qPrintable(library.errorString()));
    }
    qWarning("%s: module %s not found", what, file_name);
    return nullptr;
}
