/*
 * Inserts made-up shops in batches, one transaction each. Every shop is a row in `players`, whose
 * returned id then ties a row in `saves` and one in `sessions` to it. The branch text of a save is
 * built once and shared by all shops of a call, so only its earnings differ.
 */
#include "Seeding.h"

#include "Sql.h"

#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr int PER_TRANSACTION = 5'000;
constexpr qint64 AGE_S = 90 * 86'400;
constexpr qint64 LAST_SYNC_S = 30 * 86'400;

// Two digits come out per byte: 6 bytes give 12 characters, 32 give 64.
QString hex(QRandomGenerator& random, int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(random.bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// Branches of upgrade levels, like a game's save, filling a save to about SAVE_BYTES.
QString branches_of(QRandomGenerator& random)
{
    QString text = QStringLiteral("{");
    // The length is checked only before a branch starts and each is written whole, so the JSON
    // stays valid and the text may end a little above SAVE_BYTES.
    for (int branch = 0; text.size() < Seeding::SAVE_BYTES - 96; ++branch) {
        text += QStringLiteral("%1\"branch_%2\":{").arg(branch > 0 ? QStringLiteral(",") : QString()).arg(branch);
        for (int u = 0; u < 12; ++u)
            text += QStringLiteral("%1\"upgrade_%2\":%3").arg(u > 0 ? QStringLiteral(",") : QString()).arg(u).arg(random.bounded(50));
        text += QStringLiteral("}");
    }
    return text + QStringLiteral("}");
}

} // namespace

namespace Seeding {

void add_players(Sql& sql, int count, qint64 now)
{
    // All random values follow from `now`: the same time gives the same sequence again.
    QRandomGenerator random{quint32(now)};
    // Device ids of one seeding differ from another's, so a database can be seeded twice.
    const QString run = hex(random, 6);
    const QString branches = branches_of(random);
    // `done` moves on in the inner loop. A count of 12,000 makes batches of 5,000, 5,000 and
    // 2,000; zero makes none.
    for (int done = 0; done < count;) {
        sql.begin();
        try {
            for (const int end = std::min(count, done + PER_TRANSACTION); done < end; ++done) {
                // Log-uniform from a thousand to ten trillion lira.
                const double lifetime = std::pow(10.0, 3.0 + 10.0 * random.generateDouble());
                const double rate = lifetime / 1e5;
                // Created 45 to 90 days ago and synced within the last 30, so no shop syncs before
                // it exists.
                const qint64 created_at = now - AGE_S + qint64(random.bounded(AGE_S / 2));
                const qint64 synced_at = now - qint64(random.bounded(LAST_SYNC_S));
                const auto row = sql.row(
                    QStringLiteral("INSERT INTO players (device_id, shop_name, created_at, last_sync_at, cash,"
                                   " lifetime_earnings, net_rate, ranked_lifetime, ranked_rate, popularity, summary)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                    {QStringLiteral("seed_%1_%2").arg(run).arg(done), QStringLiteral("Manav %1").arg(done), created_at,
                     synced_at, lifetime / 20, lifetime, rate, lifetime, rate, 20.0 + random.bounded(60),
                     QStringLiteral("{\"cosmetics\":{},\"mascots\":[\"kedi\"],\"morale\":85,\"upgrades\":{\"kasa1\":3}}")});
                const qint64 id = row->value(0).toLongLong();
                sql.exec(QStringLiteral("INSERT INTO saves (player_id, save_data, updated_at) VALUES (?, ?, ?)"),
                         {id,
                          QStringLiteral("{\"seq\":1,\"lifetime_earnings\":%1,\"branches\":%2}")
                              .arg(QString::number(lifetime, 'f', 2), branches),
                          synced_at});
                // The hash is random digits, not made from a token. It expires 180 days after the
                // sync, so at least 150 days remain at `now`.
                sql.exec(QStringLiteral("INSERT INTO sessions (token_hash, player_id, created_at, expires_at)"
                                        " VALUES (?, ?, ?, ?)"),
                         {hex(random, 32), id, synced_at, synced_at + 180 * 86'400});
            }
            sql.commit();
        } catch (...) {
            // Only the current batch is undone; the batches committed before it stay.
            sql.rollback();
            throw;
        }
    }
}

} // namespace Seeding
