#include "ui/screens/modals/WheelModal.h"

#include "core/GameState.h"
#include "core/WheelPrizes.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/LuckyWheelCanvas.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct WheelStyle {
    int body_font = 13;
    int wheel_side = 248;
    double spin_seconds = 2.2;
    int spin_turns = 5;
};
const WheelStyle STYLE;

// The wheel's slices in prize order; the labels are the same in both languages.
const QStringList WHEEL_LABELS{
    QStringLiteral("Kasa"),       QStringLiteral("+5 Elma"),  QStringLiteral("+35 Moral"),
    QStringLiteral("Büyük Kasa"), QStringLiteral("+10 Elma"), QStringLiteral("+3 Çay"),
};

} // namespace

void WheelModal::build(QVBoxLayout* column)
{
    add_banner(column, ui_.text("modal_wheel_title"), ui_.color(Palette::AccentBlue), true);

    // The canvas gives the slices its first six fills: the fills of the six prizes.
    wheel_ = new LuckyWheelCanvas;
    // Grows with the text size, so the slice labels keep the room they have at the design's size.
    const int side = Fonts::scaled_px(STYLE.wheel_side);
    wheel_->setFixedSize(side, side);
    QList<QVariantMap> slices;
    for (const QString& label : WHEEL_LABELS)
        slices.append({{QStringLiteral("label"), label}});
    wheel_->set_slices(slices);
    column->addWidget(wheel_, 0, Qt::AlignHCenter);

    // Empty until the spin ends, but with its line reserved so the card does not jump.
    result_ = paragraph(QString(), STYLE.body_font, ui_.color(Palette::AccentGreen), true);
    result_->setObjectName(QStringLiteral("wheel_result"));
    result_->setMinimumHeight(QFontMetrics(result_->font()).height());
    column->addWidget(result_);

    const GameState* game = ui_.game;
    const bool spun_today = !game || game->wheel_last_spin_day == game->day_count;
    button_ = wide_button(ui_.text(spun_today ? "modal_wheel_done" : "modal_wheel_spin"),
                          ui_.color(Palette::AccentGold), DesignColors::INK);
    button_->setObjectName(QStringLiteral("wheel_spin"));
    button_->setEnabled(!spun_today);
    connect(button_, &QAbstractButton::clicked, this, &WheelModal::start_spin);
    column->addWidget(button_);
}

void WheelModal::process_frame(double delta)
{
    if (spinning_)
        advance_spin(delta);
}

void WheelModal::start_spin()
{
    GameState* game = ui_.game;
    if (spinning_ || !game)
        return;
    // The prize is granted and saved here; the animation only shows it.
    const WheelResult result = game->spin_lucky_wheel();
    if (!result.ok)
        return;
    spinning_ = true;
    button_->setEnabled(false);

    // Whole turns plus the angle that brings the middle of the prize's slice under the pointer.
    constexpr double PI = std::numbers::pi;
    const double step = 2.0 * PI / double(WHEEL_LABELS.size());
    elapsed_ = 0;
    target_ = -PI / 2.0 - (result.index + 0.5) * step + STYLE.spin_turns * 2.0 * PI;
    prize_label_ = result.prize_label;
    const QList<WheelPrize>& prizes = WheelPrize::table();
    const auto prize =
        std::find_if(prizes.begin(), prizes.end(), [&](const WheelPrize& p) { return p.index == result.index; });
    const bool apples = prize != prizes.end() && prize->kind == WheelPrize::Kind::Apples;
    prize_burst_ = apples ? BurstKind::Apples : BurstKind::Coins;
}

void WheelModal::advance_spin(double delta)
{
    elapsed_ += std::max(0.0, delta);
    const double t = std::min(1.0, elapsed_ / STYLE.spin_seconds);
    // Quartic ease-out: fast at first, settling softly on the prize.
    wheel_->set_angle(target_ * (1.0 - std::pow(1.0 - t, 4)));
    if (t < 1.0)
        return;

    spinning_ = false;
    result_->setText(ui_.text("modal_wheel_won", {{"prize", prize_label_}}));
    button_->setText(ui_.text("modal_wheel_done"));
    fit();
    // The prize flies to the header once the wheel shows it.
    burst(wheel_, prize_burst_);
}
