#include "core/Services.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Random.h"
#include "core/SoundManager.h"
#include "core/ThemeManager.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>

namespace {
Services* g_current = nullptr;
}

Services::Services(Options options, QObject* parent)
    : QObject(parent)
    , data_dir_(options.data_dir)
{
    Q_ASSERT_X(!g_current, "Services", "only one owner of the services may exist");
    g_current = this;

    QDir().mkpath(data_dir_);
    const quint64 seed = options.seed ? options.seed : QRandomGenerator::system()->generate64();
    random_ = std::make_unique<Random>(seed);
    auto unix_now = options.unix_now ? options.unix_now : [] { return QDateTime::currentSecsSinceEpoch(); };

    if (options.parts & Config)
        config_ = std::make_unique<GameConfig>();
    if (options.parts & Text)
        i18n_ = std::make_unique<I18n>(data_dir_);
    if (options.parts & Theme)
        theme_ = std::make_unique<ThemeManager>(data_dir_);
    if (options.parts & Sound)
        sound_ = std::make_unique<SoundManager>(data_dir_, *random_, options.audio_output);
    if ((options.parts & Game) && config_) {
        game_ = std::make_unique<GameState>(*config_, i18n_.get(), sound_.get(), data_dir_, unix_now, *random_);
        game_->initialize();
    }
}

Services::~Services()
{
    // Reverse start-up order: the game state goes before the services it uses.
    game_.reset();
    sound_.reset();
    theme_.reset();
    i18n_.reset();
    config_.reset();
    if (g_current == this)
        g_current = nullptr;
}

Services* Services::current() { return g_current; }
