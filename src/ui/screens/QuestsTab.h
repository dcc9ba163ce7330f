#pragma once

#include "ui/screens/TabScreen.h"

#include <QColor>
#include <QList>

#include <functional>

class GameState;
class UiButton;
struct DailyQuest;
struct VeresiyeEntry;

// The quests tab: the day's quests with their claim buttons, three weekly goals shown as progress,
// the credit ledger with its countdowns, and a preview of the fruit album with the button that
// opens it. Each list is rebuilt only when a short signature of its data changes, so the four
// state updates a second cost a few string compares.
class QuestsTab : public TabScreen {
    Q_OBJECT

public:
    // A weekly goal: a fixed target the player sees progress towards; no reward, no claim.
    struct WeeklyGoal {
        const char* title_tr;
        const char* title_en;
        std::function<qint64(const GameState&)> current; // already limited to the target
        qint64 target;
        QColor bar;
    };
    static const QList<WeeklyGoal>& WEEKLY_GOALS();

    static constexpr int ALBUM_COLUMNS = 6;

    explicit QuestsTab(const UiServices& ui, QWidget* parent = nullptr);

    void refresh_full() override;
    void refresh_dynamic() override;

    // Change signatures of the three lists.
    static QString quests_signature(const QList<DailyQuest>& quests);
    static QString ledger_signature(const QList<VeresiyeEntry>& ledger);
    static QString album_signature(int day_count, int claimed_days);

    // A quest's target, at least 1, and its progress, at most the target.
    static int quest_target(const DailyQuest& quest);
    static int quest_progress(const DailyQuest& quest);
    // "+138 ₺ (42sn)": the repayment and the seconds left, rounded up.
    static QString ledger_amount_text(const UiServices& ui, const VeresiyeEntry& entry);

    QWidget* daily_list() const { return daily_; }
    QWidget* weekly_list() const { return weekly_; }
    QWidget* ledger_list() const { return ledger_; }
    QWidget* album_grid() const { return album_; }
    UiButton* album_button() const { return album_button_; }

private:
    void build();
    void rebuild_daily(const GameState& game);
    void rebuild_weekly(const GameState& game);
    void rebuild_ledger(const GameState& game);
    void rebuild_album(const GameState& game);
    QWidget* build_quest_card(const DailyQuest& quest);

    QWidget* daily_ = nullptr;
    QWidget* weekly_ = nullptr;
    QWidget* ledger_ = nullptr;
    QWidget* album_ = nullptr;
    UiButton* album_button_ = nullptr;
    QString quests_sig_;
    QString ledger_sig_;
    QString album_sig_;
};
