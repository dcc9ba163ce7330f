#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// An answer of the server: a JSON object with "ok", a body serialised earlier (cached answers), or
// a file from the update folder.
struct Reply {
    int status = 200;
    QJsonObject json;
    QByteArray body;      // used when not empty, instead of `json`
    QString file_path;    // a static file, sent as it is
    QByteArray content_type = "application/json";
    int retry_after_s = 0; // for 429

    static Reply ok(QJsonObject fields = {})
    {
        fields.insert(QStringLiteral("ok"), true);
        Reply reply;
        reply.json = std::move(fields);
        return reply;
    }

    // A refusal with the short text some screens show to the player as it is. It is written in
    // English and goes out in the player's language (Translations.h).
    static Reply refuse(int status, const QString& error)
    {
        Reply reply;
        reply.status = status;
        reply.json = QJsonObject{{"ok", false}, {"error", error}};
        return reply;
    }

    bool refused() const { return status >= 400; }
};
