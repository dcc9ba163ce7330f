#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QtDebug>

// Real patch packs for the tests, built by tools/make-patch-pack with the build's rcc.
namespace TestPack {

struct Built {
    int exit_code = -1;
    QString digest; // what the tool printed
    QString errors;
};

inline Built run_tool(const QString& folder, const QString& out)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RCC"), QStringLiteral(ZERBOSTAN_RCC));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("bash"), {QStringLiteral(ZERBOSTAN_MAKE_PACK), folder, out});
    Built built;
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit) {
        built.errors = QStringLiteral("make-patch-pack did not finish");
        return built;
    }
    built.exit_code = tool.exitCode();
    built.digest = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    built.errors = QString::fromUtf8(tool.readAllStandardError());
    return built;
}

// Writes the files (asset path -> content) into `folder`, packs the folder into `out` and returns
// the pack's digest, or an empty text when anything failed.
inline QString build(const QString& folder, const QMap<QString, QByteArray>& files, const QString& out)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = QDir(folder).filePath(it.key());
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return {};
    }
    const Built built = run_tool(folder, out);
    if (built.exit_code != 0) {
        qWarning("make-patch-pack failed: %s", qPrintable(built.errors));
        return {};
    }
    return built.digest;
}

} // namespace TestPack
