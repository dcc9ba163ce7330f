/*
 * Creates the random events, applies the player's answer, settles customer credit and keeps the
 * gossip log. run_tick calls spawn_random_event when the cooldown runs out, and the event then
 * waits in active_event until resolve_active_event clears it. Credit granted there becomes a
 * ledger entry, which advance_ledger counts down on each tick and pays back through earn. Outcomes
 * and repayments are told by toast and gossip.
 */
#include "core/GameState.h"

#include "core/Economy.h"
#include "core/EventMath.h"
#include "core/Random.h"

#include <QJsonValue>

#include <algorithm>

namespace {

const QString kUnnamedCustomer = QStringLiteral("Müşteri");

} // namespace

void GameState::spawn_random_event()
{
    // One draw picks the type: 36% tahsildar, 36% veresiye and 28% rival. A draw of 0.5 gives
    // veresiye.
    const double r = random_.uniform();
    // Costs are worked out now from the current branch's net rate and the cash in hand, then
    // stored in the event. The answer is charged at the price the text showed, even if the
    // player's income has changed since.
    const double reference = EventMath::reference(net_rate_of(get_current_branch(), shop_context()));

    ActiveEvent event;
    if (r < 0.36) {
        event.type = QStringLiteral("tahsildar");
        event.cost = EventMath::tahsildar_cost(reference, cash);
        event.title = text(QStringLiteral("event_tahsildar_title"));
        event.desc = text(QStringLiteral("event_tahsildar_desc"), {{"cost", money_text(event.cost)}});
        event.npc_name = QStringLiteral("Tahsildar Tahsin");
    } else if (r < 0.72) {
        const auto& regulars = config_.REGULARS();
        // The draw is used directly as an index, so REGULARS must not be empty.
        const RegularDef& regular = regulars[random_.bounded(int(regulars.size()))];
        event.type = QStringLiteral("veresiye");
        event.cost = EventMath::veresiye_cost(reference, cash);
        event.repay_amount = EventMath::veresiye_repay(event.cost);
        event.title = text(QStringLiteral("event_regular_title"), {{"name", regular.name}});
        event.desc = text(QStringLiteral("event_regular_desc"),
                          {{"name", regular.name}, {"cost", money_text(event.cost)}});
        event.npc_name = regular.name;
        event.regular_id = regular.id;
    } else {
        // The leaderboard may not have named a rival yet, or named one with a blank shop name.
        const QString reported = rival_info.value(QLatin1String("shop_name")).toString();
        const QString rival = reported.trimmed().isEmpty() ? QStringLiteral("Köşe Rakibi") : reported;
        event.type = QStringLiteral("rival");
        event.cost = EventMath::rival_cost(reference, cash);
        event.title = text(QStringLiteral("event_rival_title"));
        event.desc = text(QStringLiteral("event_rival_desc"), {{"name", rival}});
        event.npc_name = rival;
    }

    // Stored before the signals go out, so a listener can already read or answer it. They carry
    // the local copy, which stays valid if the listener clears active_event.
    active_event = event;
    history.add_event_met(event.type);
    play("event_alert");
    emit event_triggered(event);
    emit state_changed();
}

void GameState::resolve_active_event(const QString& action)
{
    if (!active_event)
        return;
    // Copied and cleared before any effect, so a second answer, even one sent by a listener during
    // this call, finds no event and charges nothing.
    const ActiveEvent event = *active_event;
    active_event.reset();

    // Any action other than "primary" is taken as the second choice.
    const bool primary = action == QLatin1String("primary");
    // A counter-promotion the player cannot pay for counts as ignoring the rival.
    const bool answered_primary = primary && (event.type != QLatin1String("rival") || cash >= event.cost);
    history.add_event_answer(event.type, answered_primary);
    QString outcome;
    if (event.type == QLatin1String("tahsildar")) {
        if (primary) {
            spend(event.cost);
            outcome = text(QStringLiteral("event_resolved_paid"));
            play("coin");
        } else if (random_.uniform() < 0.55) {
            spend(event.cost * 0.5);
            outcome = text(QStringLiteral("event_resolved_bargain_ok"));
            play("gift");
        } else {
            spend(event.cost);
            outcome = text(QStringLiteral("event_resolved_bargain_fail"));
            play("error");
        }
    } else if (event.type == QLatin1String("veresiye")) {
        if (primary) {
            spend(event.cost);
            VeresiyeEntry entry;
            entry.name = event.npc_name.isEmpty() ? kUnnamedCustomer : event.npc_name;
            entry.amount = event.cost;
            // An event that carries no repayment gets one worked out from its cost, as
            // spawn_random_event does.
            entry.repay_amount = event.repay_amount > 0 ? event.repay_amount : EventMath::veresiye_repay(event.cost);
            // Seconds of tick time until repayment; only advance_ledger runs them down.
            entry.time_left = random_.uniform(35.0, 60.0);
            veresiye_ledger.append(entry);
            outcome = text(QStringLiteral("event_resolved_veresiye_ok"), {{"name", entry.name}});
        } else {
            outcome = text(QStringLiteral("event_resolved_veresiye_no"));
        }
        play("click");
    } else if (event.type == QLatin1String("rival")) {
        if (answered_primary) {
            spend(event.cost);
            BranchState& branch = get_current_branch();
            // Capped at 100, so 97 rises by 3 only.
            branch.popularity = std::min(100.0, branch.popularity + 5.0);
            outcome = text(QStringLiteral("event_resolved_rival_ok"));
            play("upgrade");
        } else {
            // Sets the full time instead of adding to what is left. process_frame counts it down,
            // and shop_context applies the penalty to the rates meanwhile.
            rival_penalty_timer_ = RIVAL_PENALTY_SECONDS;
            outcome = text(QStringLiteral("event_resolved_rival_ignore"));
            play("error");
        }
    }

    // An event of an unknown type has no outcome text, so nothing is announced, yet it is still
    // cleared and saved.
    if (!outcome.isEmpty()) {
        toast(outcome, false);
        add_gossip(outcome);
        emit event_resolved(outcome);
    }
    changed_and_saved();
}

void GameState::advance_ledger(double dt)
{
    // Settled entries leave the ledger before anyone hears of them, so a listener never sees a
    // credit that is both repaid and still outstanding.
    QList<VeresiyeEntry> due;
    for (auto it = veresiye_ledger.begin(); it != veresiye_ledger.end();) {
        it->time_left -= dt;
        if (it->time_left <= 0) {
            due.append(*it);
            // erase returns the following entry, so the iterator must not be advanced as well.
            it = veresiye_ledger.erase(it);
        } else {
            ++it;
        }
    }

    // Walks the separate list, so listeners may change the ledger meanwhile. The money is credited
    // before the message goes out.
    for (const VeresiyeEntry& entry : due) {
        earn(entry.repay_amount);
        const QString message = text(QStringLiteral("event_veresiye_repaid"),
                                     {{"name", entry.name.isEmpty() ? kUnnamedCustomer : entry.name},
                                      {"amount", money_text(entry.repay_amount)}});
        add_gossip(message);
        toast(message, false);
        play("coin");
    }
}

void GameState::add_gossip(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    // Newest first, so trimming drops the oldest lines. The loop also shortens a log that was
    // already over the limit, and blank text adds no line and sends no signal.
    gossip_log.prepend(text);
    while (gossip_log.size() > GOSSIP_LIMIT)
        gossip_log.removeLast();
    emit gossip_added(text);
}
