/*
 * Lays out the team view in two phases: build() creates the widgets with their values still empty,
 * and refresh_dynamic() reads the current branch from the game and fills them in. The labels, the
 * gauge and the list of cards are the link between the two, so build() has to run first, as
 * refresh_full() makes sure. A click calls the game state, sends a burst only when the game
 * accepts the action, then runs refresh_dynamic() either way. Without a game, the member cards are
 * left out and the values stay empty.
 */
#include "ui/screens/StaffTab.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/MoraleGauge.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiTwoLineButton.h"

#include <QBoxLayout>

#include <cmath>

namespace {

struct StaffStyle {
    int tab_gap = 10;
    int header_gap = 8;
    int count_font = 12;

    // Morale card.
    int gauge_side = 96;
    int morale_gap = 14;
    int morale_info_gap = 6;
    int caption_font = 11;
    int figures_gap = 18;
    int figure_caption_font = 11;
    int figure_font = 15;
    int warning_font = 12;
    int tea_font = 13;

    // Member cards.
    int card_pad_h = 12;
    int card_pad_v = 10;
    int card_gap = 10;
    int portrait = 54;
    int info_gap = 3;
    int name_font = 14;
    int level_font = 12;
    int role_font = 12;
    int trait_font = 10;
    QColor trait_fill = DesignColors::GOLD;
    QColor trait_text = DesignColors::INK;
    int eff_font = 11;
    int button_width = 104;
    int button_top_font = 13;
    int button_bottom_font = 11;
};
// There is no initialiser here, which compiles because the fields carry default values. A new int
// field without one would stop the build.
const StaffStyle STYLE;

// A caption over a value, the value in its accent colour.
QVBoxLayout* figure(const UiServices& ui, const char* caption_key, const QColor& value_col, UiLabel*& value)
{
    QVBoxLayout* column = UIHelpers::bare_column(1);
    column->addWidget(
        UIHelpers::make_label(ui.text(caption_key), STYLE.figure_caption_font, ui.color(Palette::TextMuted)));
    // The value label goes back to the caller through the reference parameter, so that
    // refresh_dynamic() can later write into salary_ or net_.
    value = UIHelpers::make_label(QString(), STYLE.figure_font, value_col, true);
    column->addWidget(value);
    return column;
}

} // namespace

// The column layout is created once, here, and build() fetches it again through layout(), so it
// must be installed before refresh_full() runs. Called from a constructor, refresh_full() resolves
// to this class's own version, even if a subclass overrides it.
StaffTab::StaffTab(const UiServices& ui, QWidget* parent) : TabScreen(ui, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(STYLE.tab_gap);
    refresh_full();
}

// Linear in morale: 0.55 plus up to 0.65, then rounded to a whole percent. Morale 45 gives 0.55 +
// 0.2925 = 0.8425, shown as 84. Nothing is clamped here, so a morale outside 0 to 100 gives a
// percentage outside 55 to 120.
int StaffTab::efficiency_pct(double morale)
{
    return int(std::lround((0.55 + morale / 100.0 * 0.65) * 100.0));
}

// ---- Building ------------------------------------------------------------------------------

void StaffTab::refresh_full()
{
    UIHelpers::clear_children(this);
    // The cards hold raw pointers to the widgets just cleared, so the list is emptied with them,
    // before build() appends new ones.
    cards_.clear();
    build();
    refresh_dynamic();
}

void StaffTab::build()
{
    auto* column = static_cast<QVBoxLayout*>(layout());

    // Header: the title and the head count.
    QHBoxLayout* header = UIHelpers::bare_row(STYLE.header_gap);
    header->addWidget(UIHelpers::title(ui_, ui_.text("staff_title")), 1);
    RoundedPanel* pill =
        UIHelpers::make_pill(QString(), ui_.color(Palette::AccentGreen), Qt::white, STYLE.count_font, 10, 4);
    // make_pill() returns the panel, not its label, so the label is looked up inside it. The next
    // line uses the result unchecked: the pill must contain a UiLabel.
    count_ = pill->findChild<UiLabel*>();
    count_->set_bold_look(true);
    header->addWidget(pill, 0, Qt::AlignVCenter);
    column->addLayout(header);

    column->addWidget(build_morale_card());

    const GameState* game = ui_.game;
    if (!game)
        return;
    const QList<StaffDef>& roster = game->config().STAFF_ROSTER();
    cards_.reserve(roster.size());
    // The loop variable has to be a reference: build_card() stores its address in the card, and
    // the address of a loop copy would dangle. For the same reason the roster must stay alive and
    // in place as long as the cards do.
    for (const StaffDef& row : roster) {
        Card card;
        column->addWidget(build_card(row, card));
        cards_.append(card);
    }
}

QWidget* StaffTab::build_morale_card()
{
    RoundedPanel* panel = UIHelpers::make_card(ui_);
    QHBoxLayout* body = panel->make_row(STYLE.morale_gap);

    gauge_ = new MoraleGauge(ui_);
    gauge_->setFixedSize(STYLE.gauge_side, STYLE.gauge_side);
    body->addWidget(gauge_, 0, Qt::AlignVCenter);

    QVBoxLayout* info = UIHelpers::bare_column(STYLE.morale_info_gap);
    info->addWidget(
        UIHelpers::make_label(ui_.text("staff_morale"), STYLE.caption_font, ui_.color(Palette::TextMuted), true));

    QHBoxLayout* figures = UIHelpers::bare_row(STYLE.figures_gap);
    figures->addLayout(figure(ui_, "staff_salary", ui_.color(Palette::AccentCoral), salary_));
    figures->addLayout(figure(ui_, "staff_net", ui_.color(Palette::AccentGreen), net_));
    figures->addStretch(1);
    info->addLayout(figures);

    warning_ =
        UIHelpers::make_label(ui_.text("staff_sleeping"), STYLE.warning_font, ui_.color(Palette::AccentCoral), true);
    warning_->setWordWrap(true);
    // Hidden from the start, so it stays hidden when refresh_dynamic() returns early for want of a
    // game. Later only its visibility changes, not its text.
    warning_->hide();
    info->addWidget(warning_);

    // A free tea while the day has some left, else the apple feast.
    tea_ = UIHelpers::make_button(ui_, QString(), ui_.color(Palette::AccentGreen), Qt::white, STYLE.tea_font);
    tea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(tea_, &QAbstractButton::clicked, this, [this] {
        const QPoint from = burst_origin(tea_);
        GameState* game = ui_.game;
        // The kind of treat is settled before the game is called, because the call may change the
        // number of free teas. The last free tea must still count as tea and send coins, not
        // apples. The test mirrors the one in refresh_dynamic(), so the press does what the
        // button's text says.
        const bool apples = game && game->daily_free_tea_left <= 0;
        if (game && game->treat_staff_morale(game->current_branch_id, apples))
            emit burst_requested(from, apples ? BurstKind::Apples : BurstKind::Coins);
        refresh_dynamic();
    });
    info->addWidget(tea_);
    body->addLayout(info, 1);
    return panel;
}

// Builds one member's row and fills the caller's Card with the parts that change later. Name,
// portrait and trait are written once here, so a change of language reaches the trait only through
// refresh_full(), while the role is chosen again at each refresh_dynamic().
QWidget* StaffTab::build_card(const StaffDef& row, Card& card)
{
    card.row = &row;
    RoundedPanel* panel = UIHelpers::make_card(ui_, 16, Palette::Surface, 1, STYLE.card_pad_h, STYLE.card_pad_v);
    QHBoxLayout* body = panel->make_row(STYLE.card_gap);

    body->addWidget(UIHelpers::make_avatar(row.portrait_path, STYLE.portrait, ui_.color(Palette::AccentGreen), row.name,
                                           ui_.color(Palette::Border)),
                    0, Qt::AlignVCenter);

    // Name and level; role and salary; trait and efficiency.
    QVBoxLayout* info = UIHelpers::bare_column(STYLE.info_gap);
    QHBoxLayout* name_row = UIHelpers::bare_row(8);
    UiLabel* name = UIHelpers::make_label(row.name, STYLE.name_font, ui_.color(Palette::Text), true);
    name->set_elide_mode(Qt::ElideRight);
    name_row->addWidget(name);
    card.level = UIHelpers::make_label(QString(), STYLE.level_font, ui_.color(Palette::AccentGreen), true);
    name_row->addWidget(card.level);
    name_row->addStretch(1);
    info->addLayout(name_row);

    card.role = UIHelpers::make_label(QString(), STYLE.role_font, ui_.color(Palette::TextMuted));
    card.role->set_elide_mode(Qt::ElideRight);
    info->addWidget(card.role);

    QHBoxLayout* trait_row = UIHelpers::bare_row(8);
    const QString trait = ui_.english() ? row.trait_en : row.trait_tr;
    trait_row->addWidget(UIHelpers::make_pill(trait, STYLE.trait_fill, STYLE.trait_text, STYLE.trait_font, 8, 2), 0,
                         Qt::AlignVCenter);
    card.efficiency = UIHelpers::make_label(QString(), STYLE.eff_font, ui_.color(Palette::AccentGreen), true);
    trait_row->addWidget(card.efficiency, 0, Qt::AlignVCenter);
    trait_row->addStretch(1);
    info->addLayout(trait_row);
    body->addLayout(info, 1);

    // Hire or train, over the price of the next level.
    card.button = UiTwoLineButton::make(ui_, ui_.color(Palette::AccentGreen), Qt::white, STYLE.button_top_font,
                                        STYLE.button_bottom_font);
    // A fixed width keeps the buttons of all cards aligned while their captions and prices change
    // in length.
    card.button->setFixedWidth(STYLE.button_width);
    // The id and the button pointer are captured by value. The Card itself is a local variable of
    // build() that is copied into the list and gone by the time of a click.
    connect(card.button, &QAbstractButton::clicked, this, [this, id = row.id, button = card.button] {
        const QPoint from = burst_origin(button);
        if (GameState* game = ui_.game; game && game->hire_or_upgrade_staff(game->current_branch_id, id))
            emit burst_requested(from, BurstKind::Coins);
        refresh_dynamic();
    });
    body->addWidget(card.button, 0, Qt::AlignVCenter);
    return panel;
}

// ---- Values --------------------------------------------------------------------------------

void StaffTab::refresh_dynamic()
{
    GameState* game = ui_.game;
    if (!game)
        return;
    const QString& branch_id = game->current_branch_id;
    const BranchState& branch = game->get_current_branch();
    const double morale = branch.morale;
    const bool english = ui_.english();

    int hired = 0;
    // Level 0 means not hired. With five cards and levels 2, 0, 1, 0, 0, the count is 2 and the
    // maximum 5.
    for (const Card& card : cards_)
        hired += branch.staff.level(card.row->id) > 0 ? 1 : 0;
    count_->setText(
        ui_.text("staff_count", {{QStringLiteral("count"), hired}, {QStringLiteral("max"), int(cards_.size())}}));

    // Morale, salary and net income.
    gauge_->set_morale(morale);
    // The minus is put in front by hand, so the salary rate is expected as a positive amount.
    salary_->setText(QStringLiteral("-") + ui_.rate(game->get_branch_salary_rate(branch_id)));
    const double net = game->get_branch_net_rate(branch_id);
    // Zero counts as a gain and gets a plus. A negative net gets no prefix here, so its sign has
    // to come from the formatted rate.
    net_->setText((net >= 0 ? QStringLiteral("+") : QString()) + ui_.rate(net));
    // The comparison is strict: at exactly 45 the warning is hidden.
    warning_->setVisible(morale < TIRED_MORALE);

    if (game->daily_free_tea_left > 0) {
        tea_->setText(ui_.text("staff_treat_tea_free", {{QStringLiteral("left"), game->daily_free_tea_left}}));
        tea_->setEnabled(true);
    } else {
        tea_->setText(ui_.text("staff_treat_tea_apple"));
        // Once the free teas are used up, the button needs the full price of the feast: with 4
        // golden apples it is disabled, with 5 it can be pressed.
        tea_->setEnabled(game->golden_apples >= FEAST_APPLES);
    }

    // Members.
    const QString efficiency = ui_.text("staff_eff", {{QStringLiteral("val"), efficiency_pct(morale)}});
    for (const Card& card : cards_) {
        const StaffDef& row = *card.row;
        // The level drives the whole card. Pay is the base salary times the level, with 1 as the
        // least factor: a base of 2 shows 2 at level 0, 2 at level 1 and 6 at level 3.
        const int level = branch.staff.level(row.id);
        const bool hired_member = level > 0;
        card.level->setText(hired_member ? ui_.text("hud_level", {{QStringLiteral("lvl"), level}}) : QString());
        // An unhired member shows what the first level would pay.
        const QString salary = ui_.rate(row.base_salary * std::max(1, level));
        card.role->setText((english ? row.role_en : row.role_tr) + QStringLiteral("  •  -") + salary);
        card.efficiency->setText(hired_member ? efficiency : QString());
        // The same call prices both hiring and training, and the cost is asked for again at each
        // refresh, since a successful press may have changed the level. Cash equal to the cost is
        // enough to enable the button.
        const double cost = game->get_staff_upgrade_cost(branch_id, row.id);
        card.button->set_lines(ui_.text(hired_member ? "staff_upgrade" : "staff_hire"), ui_.money(cost));
        card.button->setEnabled(game->cash >= cost);
    }
}
