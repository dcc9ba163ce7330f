#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class GameConfig;
class GameState;
class I18n;
class Random;

// Drives the real GameState headless in fixed frame steps, with a simulated Unix clock and its own
// temporary data directory, so a run never touches the player's data.
class Simulator {
public:
    enum class Strategy { Idle, Greedy };

    struct Options {
        double seconds = 75.0;
        double dt = 0.25;
        quint64 seed = 1;
        qint64 now = 0; // Unix time at the start of the run
        QString save_file;
        // A configuration override (JSON), applied to the catalogue before the run as the updater does.
        QString override_file;
        Strategy strategy = Strategy::Idle;
        QString lang = QStringLiteral("tr");
        bool record_samples = false; // one sample per simulated second, for CSV and chart
    };

    struct Sample {
        qint64 time = 0;
        int day = 0;
        double cash = 0;
        double lifetime_earnings = 0;
        double net_rate = 0;
        QString title_id;
        int branches_open = 0;
    };

    // When the shop first held a title or a branch.
    struct Milestone {
        QString kind; // "title" or "branch"
        QString id;
        double seconds = 0;
        int day = 0;
    };
    // The moment a game day ended.
    struct DayEnd {
        int day = 0;
        double seconds = 0;
        double net_rate = 0;
        double lifetime_earnings = 0;
    };

    explicit Simulator(const Options& options);
    ~Simulator();

    // False with a reason when the run cannot start (an unreadable --save file).
    bool run(QString* error = nullptr);

    QJsonObject summary() const;
    const QList<Sample>& samples() const { return samples_; }
    QByteArray csv() const;
    QImage chart() const;
    const QList<Milestone>& milestones() const { return milestones_; }
    const QList<DayEnd>& day_ends() const { return day_ends_; }
    // The milestones and the net rate at the end of each day, as a table to read.
    QString report() const;

    GameState& game() const { return *game_; }
    // How many times the game saved during the run.
    int saves() const { return saves_; }

    static bool parse_strategy(const QString& text, Strategy* strategy);

private:
    void play_greedy();
    void answer_event();
    void claim_rewards();
    void invest();
    void record_sample();
    void record_progress();

    Options options_;
    QTemporaryDir data_dir_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<GameConfig> config_;
    std::unique_ptr<I18n> i18n_;
    std::unique_ptr<GameState> game_;
    double elapsed_ = 0;
    qint64 steps_done_ = 0;
    int events_seen_ = 0;
    qint64 next_sample_second_ = 0;
    double invest_wait_until_cash_ = 0;
    int invest_recheck_in_ = 0;
    double visit_clock_ = 0;
    int saves_ = 0;
    QList<Sample> samples_;
    QList<Milestone> milestones_;
    QList<DayEnd> day_ends_;
    QString last_title_id_;
    int last_day_ = 0;
};
