// save.json as the game finds it at start: any bytes, read through load_local's file path, then a
// hard round of play on whatever loaded.

#include "FuzzSupport.h"

#include <QDir>

ZERBOSTAN_FUZZ_JSON_MUTATOR

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::init_app();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString dir = Fuzz::fresh_dir();
    Fuzz::write_file(QDir(dir).filePath(QStringLiteral("save.json")),
                     QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    Fuzz::Game f(dir);
    GameState& g = *f.game;
    g.initialize();
    Fuzz::check_state(g, 0, "load");
    Fuzz::check_round_trip(g, "load");

    Fuzz::exercise(g);
    Fuzz::check_round_trip(g, "play");
    return 0;
}
