// The configuration override as the updater hands it to the catalogue, then a game played on the
// changed catalogue from a late-game save.

#include "FuzzSupport.h"

#include <QJsonDocument>

namespace {

// Applies one JSON object to the catalogue, checks that the row counts stay the same, then plays a
// game on the result. The override goes in before the game is initialised and the late save
// loaded, so both meet the changed values. Each input gets its own game and directory, while the
// late save is shared.
struct CatalogueShape {
    qsizetype titles, branches, upgrades, staff, commodities;

    explicit CatalogueShape(const GameConfig& c)
        : titles(c.TITLES().size())
        , branches(c.BRANCHES().size())
        , upgrades(c.UPGRADES().size())
        , staff(c.STAFF_ROSTER().size())
        , commodities(c.COMMODITIES().size())
    {
    }

    bool operator==(const CatalogueShape&) const = default;
};

QJsonObject late_game()
{
    // Read and parsed once per process. A file that is missing or does not parse gives an empty
    // object, which the start-up check rejects.
    static const QJsonObject save = [] {
        QFile file(QStringLiteral(ZERBOSTAN_FUZZ_LATE_SAVE));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return save;
}

} // namespace

ZERBOSTAN_FUZZ_JSON_MUTATOR

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::init_app();
    Fuzz::require(!late_game().isEmpty(), "late-game save missing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;

    Fuzz::Game f(Fuzz::fresh_dir());
    const CatalogueShape before(f.config);
    f.config.apply_ota_override(doc.object());
    Fuzz::require(CatalogueShape(f.config) == before, "the override added or removed rows");

    GameState& g = *f.game;
    g.initialize();
    g.load_save(late_game());
    // The lower bound is 0 because the progress has just been loaded.
    Fuzz::check_state(g, 0, "late game on the changed catalogue");
    Fuzz::exercise(g);
    Fuzz::check_round_trip(g, "play");
    return 0;
}
