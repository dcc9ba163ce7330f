/*
 * Runs the shop's economy on a clock. process_frame gathers frame time, and once a tick is due
 * run_tick turns the branches' net rates into cash, sale pulses, morale loss, ledger repayments,
 * new days, events and titles. The rates come from Economy, fed with a ShopContext built from this
 * object's cosmetics, title, weather and rival timer. Income enters through credit, which keeps
 * cash, lifetime earnings and the history's takings in step. The constructor sets up a new game,
 * and initialize must load the save before process_frame does anything.
 */
#include "core/GameState.h"

#include "core/AtomicFile.h"
#include "core/Economy.h"
#include "core/I18n.h"
#include "core/Random.h"
#include "core/SoundManager.h"
#include "core/TextFormat.h"

#include <QDir>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Level 0 means not hired. A staff member at level 5 still counts as one.
int hired_count(const BranchState& branch)
{
    int hired = 0;
    branch.staff.for_each([&](const QString&, int level) { hired += level > 0 ? 1 : 0; });
    return hired;
}

} // namespace

// The unix_now argument is moved from, so backups_ takes the member unix_now_, which the class
// declares earlier and so is already set. config and random are kept by reference and must outlive
// this object.
GameState::GameState(GameConfig& config, I18n* i18n, SoundManager* sound, const QString& data_dir,
                     UnixClock unix_now, Random& random, QObject* parent)
    : QObject(parent)
    , config_(config)
    , i18n_(i18n)
    , sound_(sound)
    , data_dir_(data_dir)
    , unix_now_(std::move(unix_now))
    , random_(random)
    , save_report_(std::make_shared<AtomicFile::Report>())
    , backups_(data_dir, unix_now_)
{
    for (const BranchDef& row : config_.BRANCHES())
        branches.push_back(new_branch(row));
    for (const CommodityDef& row : config_.COMMODITIES())
        borsa_inventory.insert(row.id, 0);
    // Cosmetics that cost neither apples nor cash are owned and worn from the start. If two of
    // them share a slot, the later row is the one worn.
    for (const CosmeticDef& row : config_.COSMETICS()) {
        if (row.cost_apples == 0 && row.cost_cash == 0) {
            owned_cosmetics << row.id;
            equipped_cosmetics.insert(row.slot, row.id);
        }
    }
    unlocked_mascots << QStringLiteral("kedi");
    festival_state = {{"level", 1}, {"progress", 0.0}, {"total_sales", 0.0}, {"reward_tier", 0}};
    daily_quests = fresh_daily_quests();
    gossip_log << text(QStringLiteral("gossip_welcome"));
    // Records the starting title so that the first tick does not announce it as a promotion.
    sync_last_title();
}

BranchState GameState::new_branch(const BranchDef& row) const
{
    BranchState branch;
    branch.id = row.id;
    // record_sales pairs level i with row i of UPGRADES, so these ids have to come in the same
    // order as those rows.
    branch.upgrades = LevelMap(config_.upgrade_ids());
    branch.staff = LevelMap(config_.staff_ids());
    // The neighbourhood stall opens with a fruit crate and one register.
    if (row.id == QLatin1String("mahalle")) {
        branch.unlocked = true;
        branch.popularity = 20;
        branch.upgrades.set(QStringLiteral("meyve"), 1);
        branch.upgrades.set(QStringLiteral("kasa1"), 1);
    }
    return branch;
}

// Each call builds new entries with no progress and nothing claimed. Pulses in run_tick are at
// least 1.35 seconds apart on average, so 25 sales from them take about 34 of a day's 75 seconds.
QList<DailyQuest> GameState::fresh_daily_quests()
{
    return {
        // id            type        target progress reward_apples reward_cash claimed
        {"q_sales",    "sales",    25, 0, 3, 150, false},
        {"q_upgrades", "upgrades", 3,  0, 4, 250, false},
        {"q_taps",     "taps",     15, 0, 2, 120, false},
        {"q_gifts",    "gifts",    1,  0, 3, 200, false},
    };
}

void GameState::initialize()
{
    if (initialized_)
        return;
    load_local();
    // Set only after the load, so process_frame cannot tick or autosave over a half-loaded game.
    initialized_ = true;
}

QString GameState::save_path() const { return QDir(data_dir_).filePath(QStringLiteral("save.json")); }

// ---- Accessors -------------------------------------------------------------------------------

BranchState* GameState::find_branch(const QString& id)
{
    // The pointer leads into the vector itself. Adding or removing branches would leave it
    // dangling.
    for (BranchState& branch : branches)
        if (branch.id == id)
            return &branch;
    return nullptr;
}

const BranchState* GameState::find_branch(const QString& id) const
{
    for (const BranchState& branch : branches)
        if (branch.id == id)
            return &branch;
    return nullptr;
}

BranchState& GameState::get_current_branch()
{
    if (BranchState* branch = find_branch(current_branch_id))
        return *branch;
    // An unknown current_branch_id falls back to the first stall. The result is dereferenced
    // unchecked, so BRANCHES must contain a "mahalle" row.
    return *find_branch(QStringLiteral("mahalle"));
}

const BranchState& GameState::get_current_branch() const
{
    // The cast only reuses the lookup above, which changes nothing.
    return const_cast<GameState*>(this)->get_current_branch();
}

int GameState::get_total_branch_count() const
{
    const auto open = std::count_if(branches.begin(), branches.end(), [](const BranchState& b) { return b.unlocked; });
    // Reports 1 even when no branch is open, so a caller can divide by it.
    return std::max(1, int(open));
}

int GameState::hired_staff_count(const QString& branch_id) const
{
    const BranchState* branch = find_branch(branch_id);
    return branch ? hired_count(*branch) : 0;
}

// ---- The clock -------------------------------------------------------------------------------

void GameState::process_frame(double delta)
{
    if (!initialized_)
        return;
    // A clock that stutters or jumps backwards must not run time backwards.
    if (!std::isfinite(delta) || delta < 0)
        delta = 0;

    tick_accumulator_ += delta;
    autosave_accumulator_ += delta;
    // Counts down in frame time rather than in ticks, and stops at exactly 0, which shop_context
    // reads as no penalty.
    if (rival_penalty_timer_ > 0)
        rival_penalty_timer_ = std::max(0.0, rival_penalty_timer_ - delta);

    if (tick_accumulator_ >= TICK_INTERVAL) {
        // All the gathered time goes into one tick instead of slices of 0.25. A frame of 0.6
        // seconds gives a single tick with dt 0.6, so no time is lost.
        const double dt = tick_accumulator_;
        tick_accumulator_ = 0;
        run_tick(dt);
    }
    // Checked after the tick, so the save includes its results. A long frame still causes one
    // save, because the counter restarts from 0.
    if (autosave_accumulator_ >= AUTOSAVE_INTERVAL) {
        autosave_accumulator_ = 0;
        save_local();
    }
}

void GameState::run_tick(double dt)
{
    // Income, with the current branch's share kept for the sale pulse.
    const Economy::ShopContext shop = shop_context();
    const BranchState& here = get_current_branch();
    double total = 0;
    double here_net = 0;
    // Closed branches keep their 0, so index i means the same branch here and in record_sales.
    QVarLengthArray<double, 8> nets(qsizetype(branches.size()), 0.0);
    for (size_t i = 0; i < branches.size(); ++i) {
        const BranchState& branch = branches[i];
        if (!branch.unlocked)
            continue;
        const double net = Economy::branch_net_rate(branch, shop);
        nets[qsizetype(i)] = net;
        total += net;
        if (&branch == &here)
            here_net = net;
    }
    // The history gets a breakdown only when credit took the money, so the two agree. A loss comes
    // off cash down to 0 and leaves lifetime earnings alone: a total of -4 per second over 0.25
    // seconds costs 1.
    const double earned = total * dt;
    if (earned > 0 && credit(earned))
        record_sales(earned, nets);
    else if (earned < 0)
        cash = std::max(0.0, cash + earned);

    // Sale pulse: a slow branch banks its time until it sells again.
    sale_accumulator_ += dt;
    // The amount is only reported, since the cash was credited above. At 10 per second with ticks
    // of 0.25, the sixth tick reaches 1.5 seconds and the pulse reports 15.
    if (here_net > 0.1 && sale_accumulator_ >= SALE_PULSE) {
        const double amount = here_net * sale_accumulator_;
        sale_accumulator_ = 0;
        emit sale_occurred(amount, current_branch_id);
        add_quest_progress(QStringLiteral("sales"), 1);
    }

    // Morale drains in every open branch that has staff, never below 15.
    for (BranchState& branch : branches) {
        if (!branch.unlocked)
            continue;
        const int hired = hired_count(branch);
        // With four hired the drain is 0.1 + 0.025 * 4 = 0.2 per second, or 15 over a day of 75
        // seconds.
        if (hired > 0)
            branch.morale = std::max(15.0, branch.morale - (0.1 + 0.025 * hired) * dt);
    }

    // Comes before the day can change, so the tick's time reaches the history ahead of start_day.
    history.advance(dt, total);

    day_accumulator_ += dt;
    if (day_accumulator_ >= DAY_LENGTH) {
        // The remainder carries over: 75.1 leaves 0.1 for the next day. One tick starts at most
        // one day, and any further surplus waits for the following ticks.
        day_accumulator_ -= DAY_LENGTH;
        advance_day();
    }

    advance_ledger(dt);

    // The event countdown pauses while an event waits for an answer.
    if (!active_event) {
        event_cooldown_ -= dt;
        if (event_cooldown_ <= 0) {
            // The next delay is drawn before the event appears, but it starts to run down only
            // once the event has been answered.
            event_cooldown_ = random_.uniform(EVENT_COOLDOWN_MIN, EVENT_COOLDOWN_MAX);
            spawn_random_event();
        }
    }

    // Runs after sales and ledger repayments, both of which raise lifetime earnings, so a title
    // earned in this tick is announced in it. The higher bonus counts from the next rate
    // calculation.
    check_title();
    emit state_changed();
}

void GameState::advance_day()
{
    // Saturates at COUNT_LIMIT. The new number must be in place before the history, the season and
    // the gossip line use it.
    day_count = add_count(day_count, 1);
    history.start_day(day_count);
    daily_free_tea_left = 3;
    daily_visit_bonuses_left = 3;
    season = Economy::season_of_day(day_count);
    // The weather is drawn for the season just set, so the two lines cannot swap places.
    weather = Economy::weather_for(season, random_.uniform());
    // Replaces the whole list: unfinished progress and unclaimed rewards of the old day are gone.
    daily_quests = fresh_daily_quests();
    add_gossip(text(QStringLiteral("hud_day"), {{"day", day_count}}) + QStringLiteral(" — ")
               + text(QStringLiteral("weather_") + weather) + QStringLiteral(", ")
               + text(QStringLiteral("season_") + season));
    save_local();
}

void GameState::sync_last_title() { last_title_id_ = get_current_title().id; }

void GameState::check_title()
{
    // Compares ids on each tick and stays silent while they match. The new id is stored before
    // anything is announced, so each change is reported once.
    const TitleDef& title = get_current_title();
    if (title.id == last_title_id_)
        return;
    last_title_id_ = title.id;
    const QString name = language_is_tr() ? title.name_tr : title.name_en;
    const QString message = text(QStringLiteral("modal_title_up"),
                                 {{"name", name.isEmpty() ? title.id : name}, {"bonus", qint64(title.bonus_pct)}});
    toast(message, false);
    add_gossip(message);
    play("gift");
    emit title_upgraded(title);
}

// ---- Economy ---------------------------------------------------------------------------------

Economy::ShopContext GameState::shop_context() const
{
    Economy::ShopContext shop;
    // The context borrows a pointer to config_ and is a snapshot otherwise. Build a new one after
    // any change to cosmetics, branch, title or weather.
    shop.config = &config_;
    for (const QString& id : owned_cosmetics) {
        if (id == QLatin1String("mascot_lale"))
            shop.owns_lale = true;
        else if (id == QLatin1String("sign_neon"))
            shop.owns_neon = true;
        else if (id == QLatin1String("mascot_karabas"))
            shop.owns_karabas = true;
        else if (id == QLatin1String("awning_gold"))
            shop.owns_gold_awning = true;
        else if (id == QLatin1String("awning_crimson"))
            shop.owns_crimson_awning = true;
        else if (id == QLatin1String("outfit_royal"))
            shop.owns_royal_outfit = true;
        else if (id == QLatin1String("mascot_cemil"))
            shop.cemil_at_sahil = current_branch_id == QLatin1String("sahil");
    }
    shop.rival_penalty = rival_penalty_timer_ > 0;
    shop.title_bonus_pct = get_current_title().bonus_pct;
    shop.weather = weather;
    return shop;
}

double GameState::net_rate_of(const BranchState& branch, const Economy::ShopContext& shop) const
{
    return branch.unlocked ? Economy::branch_net_rate(branch, shop) : 0.0;
}

PriceMetrics GameState::get_price_metrics(const QString& branch_id) const
{
    // An empty id means the current branch, while an unknown one falls back to "mahalle".
    const BranchState* branch = branch_id.isEmpty() ? &get_current_branch() : find_branch(branch_id);
    if (!branch)
        branch = find_branch(QStringLiteral("mahalle"));
    return Economy::price_metrics(*branch, shop_context());
}

double GameState::get_branch_salary_rate(const QString& branch_id) const
{
    const BranchState* branch = find_branch(branch_id);
    return branch && branch->unlocked ? Economy::salary_rate(*branch, config_) : 0.0;
}

double GameState::get_branch_net_rate(const QString& branch_id) const
{
    const BranchState* branch = find_branch(branch_id);
    return branch ? net_rate_of(*branch, shop_context()) : 0.0;
}

// Can be negative when salaries outrun takings. One context serves all branches, so they are
// measured under the same conditions.
double GameState::get_total_net_rate() const
{
    const Economy::ShopContext shop = shop_context();
    double total = 0;
    for (const BranchState& branch : branches)
        total += net_rate_of(branch, shop);
    return total;
}

void GameState::set_price_policy(double value)
{
    // std::clamp would let NaN through and spoil each later rate. Infinities are fine, as they
    // land on the nearest limit.
    if (std::isnan(value))
        return;
    get_current_branch().price_policy = std::clamp(value, Economy::PRICE_POLICY_MIN, Economy::PRICE_POLICY_MAX);
    emit state_changed();
}

const TitleDef& GameState::get_current_title() const
{
    const auto& titles = config_.TITLES();
    // The last title whose requirement is met wins, so TITLES must be non-empty and sorted by
    // rising req_earnings. With requirements 0, 1000 and 5000, earnings of 1200 give the second.
    const TitleDef* answer = &titles.front();
    for (const TitleDef& title : titles)
        if (title.req_earnings <= lifetime_earnings)
            answer = &title;
    return *answer;
}

const TitleDef* GameState::get_next_title() const
{
    // Relies on the same rising order. Null means the top title is reached.
    for (const TitleDef& title : config_.TITLES())
        if (title.req_earnings > lifetime_earnings)
            return &title;
    return nullptr;
}

// ---- Helpers shared by the operations --------------------------------------------------------

void GameState::add_quest_progress(const QString& type, int amount)
{
    // Progress stops at the target: 24 of 25 plus 3 gives 25.
    for (DailyQuest& quest : daily_quests)
        if (!quest.claimed && quest.type == type)
            quest.progress = std::min(quest.target, quest.progress + amount);
}

int GameState::add_count(int value, qint64 added)
{
    // The addend is clamped first so that the 64-bit sum cannot overflow. 999,999,990 plus 50
    // gives 1,000,000,000, and 5 minus 8 gives 0.
    return int(std::clamp(qint64(value) + std::clamp(added, -COUNT_LIMIT, COUNT_LIMIT), qint64(0), COUNT_LIMIT));
}

void GameState::earn(double amount)
{
    // Recorded with an empty branch id under the "other" kind, and only if credit accepted the
    // amount.
    if (credit(amount))
        history.add_source(QString(), ShopHistory::other_kind(), amount);
}

bool GameState::credit(double amount)
{
    // A hostile save can make rates overflow; money stays a finite number whatever happens, so the
    // save never holds a value JSON cannot write.
    if (!std::isfinite(amount) || amount <= 0 || !std::isfinite(cash + amount)
        || !std::isfinite(lifetime_earnings + amount))
        return false;
    // Every check is done by now, so a refusal leaves all three totals untouched.
    cash += amount;
    lifetime_earnings += amount;
    history.add_takings(day_count, amount);
    return true;
}

// A tick's income goes to the branches in proportion to what each earns (a branch whose salaries
// outrun its takings made none of it), and within a branch to the kinds of upgrade in proportion
// to their gross income. The multipliers of a branch apply to all its upgrades alike, so the gross
// shares are the shares of the takings; salaries come off every kind in the same proportion.
// It runs on every tick, so it reuses the tick's branch rates and sums the kinds over all branches
// before it touches the history.
void GameState::record_sales(double amount, std::span<const double> nets)
{
    // Only earning branches share the amount. Nets of 30, 10 and -20 over 0.25 seconds make 5,
    // which is split over 40 into 3.75 and 1.25.
    double positive = 0;
    for (const double net : nets) {
        if (net > 0 && std::isfinite(net))
            positive += net;
    }
    // Finite nets can still add up to infinity, which would turn the shares into 0.
    if (!(positive > 0) || !std::isfinite(positive))
        return;
    const QStringList& kinds = ShopHistory::income_kinds();
    constexpr size_t OTHER = 3; // after the three kinds of income_kinds()
    std::array<double, OTHER + 1> by_kind{};
    const QList<UpgradeDef>& rows = config_.UPGRADES();
    for (size_t b = 0; b < branches.size() && b < nets.size(); ++b) {
        const double net = nets[b];
        if (!(net > 0) || !std::isfinite(net))
            continue;
        const BranchState& branch = branches[b];
        const double share = amount * net / positive;
        history.add_branch_income(branch.id, share);
        std::array<double, OTHER + 1> gross{};
        double gross_total = 0;
        for (int i = 0; i < rows.size() && i < branch.upgrades.known_count(); ++i) {
            const double g = Economy::upgrade_gross(&rows[i], branch.upgrades.at(i));
            if (g > 0 && std::isfinite(g)) {
                const qsizetype k = kinds.indexOf(rows[i].kind);
                // indexOf gives -1 for a kind not in the list, which is then counted as OTHER.
                gross[k >= 0 && size_t(k) < OTHER ? size_t(k) : OTHER] += g;
                gross_total += g;
            }
        }
        // Without a usable gross there is nothing to divide by, so the branch's whole share goes
        // to OTHER and the kinds still add up to the amount.
        if (!(gross_total > 0) || !std::isfinite(gross_total)) {
            by_kind[OTHER] += share;
            continue;
        }
        // A share of 3.75 with gross incomes of 40 and 10 becomes 3 and 0.75.
        for (size_t k = 0; k < gross.size(); ++k)
            by_kind[k] += share * gross[k] / gross_total;
    }
    for (size_t k = 0; k < by_kind.size(); ++k) {
        if (by_kind[k] > 0)
            history.add_kind_income(k < OTHER ? kinds[qsizetype(k)] : ShopHistory::other_kind(), by_kind[k]);
    }
}

void GameState::gain_apples(qint64 apples)
{
    const int before = golden_apples;
    golden_apples = add_count(golden_apples, apples);
    // Records what was really added: at 5 below the limit, a gain of 10 counts as 5.
    history.add_apples_earned(qint64(golden_apples) - before);
}

void GameState::pay_apples(int apples)
{
    // Pays at most what is held and does not report a shortfall, so callers check the price
    // beforehand. A negative price pays nothing.
    const int paid = std::clamp(apples, 0, golden_apples);
    golden_apples -= paid;
    history.add_apples_spent(paid);
}

// Any shortfall is dropped: spending 50 with 30 in hand leaves 0. Lifetime earnings stay as they
// are.
void GameState::spend(double amount) { cash = std::max(0.0, cash - amount); }

QString GameState::text(const QString& key, const QVariantMap& args) const
{
    return i18n_ ? i18n_->t(key, args) : key;
}

QString GameState::money_text(double amount) const
{
    return i18n_ ? i18n_->format_money(amount) : TextFormat::format_money(amount, false);
}

// Without a translator the game counts as Turkish, which decides the title name in check_title.
bool GameState::language_is_tr() const { return !i18n_ || i18n_->lang() == QLatin1String("tr"); }

void GameState::play(const char* sfx_name) const
{
    if (sound_)
        sound_->play(QLatin1String(sfx_name));
}

void GameState::toast(const QString& msg, bool is_error) { emit toast_requested(msg, is_error); }

void GameState::refuse(const char* text_key, const QVariantMap& args)
{
    toast(text(QLatin1String(text_key), args), true);
    play("error");
}

void GameState::changed_and_saved()
{
    // Listeners run before the save, so whatever they change directly is written too.
    emit state_changed();
    save_local();
}
