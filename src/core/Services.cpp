/*
 * Builds the services chosen in options.parts, each after the ones it is handed, and connects the
 * frame driver to those that work per frame. Services receive plain pointers or references to
 * earlier ones, while this object alone owns them. That is why the order of construction matters
 * and the destructor runs it backwards. A part left out stays a null pointer, which is passed on
 * as it is.
 */
#include "core/Services.h"

#include "core/AtomicFile.h"
#include "core/FrameDriver.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/OtaManager.h"
#include "core/Random.h"
#include "core/SoundManager.h"
#include "core/Preferences.h"
#include "core/ThemeManager.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>

namespace {
// Does not own the object: the constructor sets it, the destructor clears it, and service<T>()
// reads it through current().
Services* g_current = nullptr;
}

Services::Services(Options options, QObject* parent)
    : QObject(parent)
    , data_dir_(options.data_dir)
{
    Q_ASSERT_X(!g_current, "Services", "only one owner of the services may exist");
    // Set before any service exists, so a service's constructor can already find the owner;
    // getters of services not made yet return nullptr.
    g_current = this;

    if (options.write_behind)
        writer_ = std::make_unique<AtomicFile::Writer>();
    QDir().mkpath(data_dir_);
    const quint64 seed = options.seed ? options.seed : QRandomGenerator::system()->generate64();
    random_ = std::make_unique<Random>(seed);
    auto unix_now = options.unix_now ? options.unix_now : [] { return QDateTime::currentSecsSinceEpoch(); };

    // Built whatever the parts are. It gets no QObject parent because the unique_ptr deletes it.
    frames_ = std::make_unique<FrameDriver>(nullptr, options.steady_clock);
    if (options.parts & Config)
        config_ = std::make_unique<GameConfig>();
    if (options.parts & Text)
        i18n_ = std::make_unique<I18n>(data_dir_);
    if (options.parts & Theme) {
        theme_ = std::make_unique<ThemeManager>(data_dir_);
        prefs_ = std::make_unique<Preferences>(data_dir_);
    }
    if (options.parts & Sound)
        sound_ = std::make_unique<SoundManager>(data_dir_, *random_, options.audio_output);
    // Without Config the part is skipped silently: parts = Game | Online builds neither. Text and
    // Sound are optional here and may be passed as null.
    if ((options.parts & Game) && config_) {
        game_ = std::make_unique<GameState>(*config_, i18n_.get(), sound_.get(), data_dir_, unix_now, *random_);
        game_->initialize();
        // Connected only after initialize(), so no frame reaches a game that is not set up.
        connect(frames_.get(), &FrameDriver::frame, game_.get(), &GameState::process_frame);
        connect(frames_.get(), &FrameDriver::away, game_.get(), &GameState::credit_time_away);
    }
    if ((options.parts & Online) && config_) {
        OnlineManager::Dependencies deps;
        deps.config = config_.get();
        deps.game = game_.get();
        deps.i18n = i18n_.get();
        deps.sound = sound_.get();
        deps.random = random_.get();
        deps.unix_now = unix_now;
        deps.platform_device_id = options.platform_device_id
            ? options.platform_device_id
            : [] { return OnlineManager::local_platform_identifier(); };
        online_ = std::make_unique<OnlineManager>(data_dir_, deps, options.server_url);
        // Qt calls slots in the order they were connected, so within a frame the game runs before
        // this and the updater after it.
        connect(frames_.get(), &FrameDriver::frame, online_.get(), &OnlineManager::process_frame);
    }
    if (options.parts & Ota) {
        OtaManager::Dependencies deps;
        deps.config = config_.get();
        deps.i18n = i18n_.get();
        // The address is read at each call, so a later change of base_url is seen. The captured
        // pointer stays valid because ota_ is destroyed before online_.
        OnlineManager* online = online_.get();
        deps.base_url = [online] { return online ? online->base_url : QString::fromLatin1(OnlineManager::DEFAULT_BASE_URL); };
        ota_ = std::make_unique<OtaManager>(data_dir_, deps);
        connect(frames_.get(), &FrameDriver::frame, ota_.get(), &OtaManager::process_frame);
    }
}

Services::~Services()
{
    // Reverse start-up order: every service goes before the services it uses.
    ota_.reset();
    online_.reset();
    game_.reset();
    sound_.reset();
    prefs_.reset();
    theme_.reset();
    i18n_.reset();
    config_.reset();
    frames_.reset();
    // Cleared after the resets, so a service being destroyed can still reach the owner. random_
    // and then writer_ go after this body, as members are destroyed in reverse order of
    // declaration.
    if (g_current == this)
        g_current = nullptr;
}

Services* Services::current() { return g_current; }
