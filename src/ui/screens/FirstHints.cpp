#include "ui/screens/FirstHints.h"

#include "core/FrameDriver.h"
#include "core/I18n.h"
#include "core/Preferences.h"
#include "core/ThemeManager.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

struct HintStyle {
    int width = 250;
    int side_margin = 10; // from the edges of the screen
    int pad_h = 14;
    int pad_v = 10;
    double radius = 12.0;
    double border_w = 1.5;
    QColor border = DesignColors::GOLD;
    int font = 13;
    int arrow_half_width = 9;
    int arrow_height = 10;
    int target_gap = 2; // between the arrow's tip and the place it points at
    // The cross in the top right corner.
    double cross_half = 4.0;
    double cross_width = 1.6;
    int cross_room = 16; // kept free right of the text
};
const HintStyle STYLE;

} // namespace

const std::array<FirstHints::Hint, 3>& FirstHints::HINTS()
{
    static const std::array<Hint, 3> rows{{
        {"crates", "hint_crates"},
        {"upgrades", "hint_upgrades"},
        {"staff", "hint_staff"},
    }};
    return rows;
}

FirstHints::FirstHints(const UiServices& ui, Locator locate, QWidget* parent)
    : QWidget(parent), ui_(ui), locate_(std::move(locate))
{
    setCursor(Qt::PointingHandCursor);
    label_ = UIHelpers::make_label(QString(), STYLE.font, Qt::white, true);
    label_->setParent(this);
    label_->setWordWrap(true);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A new language, theme or text size restyles the bubble on show.
    if (I18n* i18n = ui_.i18n)
        connect(i18n, &I18n::language_changed, this, &FirstHints::restyle);
    if (ThemeManager* theme = ui_.theme)
        connect(theme, &ThemeManager::theme_changed, this, &FirstHints::restyle);
    if (Preferences* prefs = ui_.prefs)
        connect(prefs, &Preferences::preferences_changed, this, &FirstHints::restyle);
    hide();
}

// ---- The sequence --------------------------------------------------------------------------

void FirstHints::begin_after_welcome()
{
    if (Preferences* prefs = ui_.prefs)
        prefs->mark_hints_seen({QString::fromLatin1(WELCOME_ID)});
    start();
}

void FirstHints::start()
{
    if (!current_.isEmpty())
        return;
    show_next();
}

void FirstHints::dismiss()
{
    if (current_.isEmpty())
        return;
    ui_.play(QStringLiteral("click"));
    const QString seen = current_;
    current_.clear();
    if (Preferences* prefs = ui_.prefs)
        prefs->mark_hints_seen({seen});
    show_next();
}

void FirstHints::show_next()
{
    const Preferences* prefs = ui_.prefs;
    current_.clear();
    for (const Hint& hint : HINTS()) {
        const QString id = QString::fromLatin1(hint.id);
        if (prefs && !prefs->hint_seen(id)) {
            current_ = id;
            break;
        }
    }
    if (current_.isEmpty()) {
        disconnect(frames_);
        frames_ = {};
        hide();
        return;
    }
    // The place moves with the column, the tab and the dialogs: the bubble follows it frame by frame
    // while a hint is due, and stops listening once the last one is dismissed.
    if (!frames_ && ui_.frames)
        frames_ = connect(ui_.frames, &FrameDriver::frame, this, &FirstHints::place);
    restyle();
}

void FirstHints::restyle()
{
    if (current_.isEmpty())
        return;
    for (const Hint& hint : HINTS()) {
        if (current_ == QLatin1String(hint.id))
            label_->setText(ui_.text(hint.text_key));
    }
    setAccessibleName(label_->text());
    label_->set_font_size(STYLE.font);
    place();
    update();
}

// ---- Placing -------------------------------------------------------------------------------

int FirstHints::bubble_height(int width) const
{
    const int text_w = width - 2 * STYLE.pad_h - STYLE.cross_room;
    return label_->heightForWidth(text_w) + 2 * STYLE.pad_v;
}

void FirstHints::place()
{
    const QWidget* host = parentWidget();
    const QRect target = current_.isEmpty() || !locate_ ? QRect() : locate_(current_);
    if (!host || target.isEmpty()) {
        hide();
        return;
    }
    // Over a place in the lower half the bubble stands above it, pointing down; otherwise below it.
    const int w = std::min(STYLE.width, host->width() - 2 * STYLE.side_margin);
    const int bubble_h = bubble_height(w);
    const int h = bubble_h + STYLE.arrow_height;
    points_down_ = target.center().y() > host->height() / 2;
    const int x = std::clamp(target.center().x() - w / 2, STYLE.side_margin,
                             std::max(STYLE.side_margin, host->width() - STYLE.side_margin - w));
    const int y = points_down_ ? target.top() - STYLE.target_gap - h : target.bottom() + 1 + STYLE.target_gap;
    // The arrow stays on the straight part of the edge.
    const int corner = int(STYLE.radius) + STYLE.arrow_half_width;
    arrow_x_ = std::clamp(target.center().x() - x, corner, std::max(corner, w - corner));

    const int bubble_top = points_down_ ? 0 : STYLE.arrow_height;
    label_->setGeometry(STYLE.pad_h, bubble_top + STYLE.pad_v, w - 2 * STYLE.pad_h - STYLE.cross_room,
                        bubble_h - 2 * STYLE.pad_v);
    const QRect area(x, y, w, h);
    if (geometry() != area) {
        setGeometry(area);
        update();
    }
    if (isHidden()) {
        show();
        raise();
    }
}

// ---- Input and painting --------------------------------------------------------------------

void FirstHints::mousePressEvent(QMouseEvent* event)
{
    // The whole bubble is the button: a tap anywhere on it, the cross included, dismisses it.
    event->accept();
    dismiss();
}

void FirstHints::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = STYLE.border_w / 2;
    const QRectF bubble(inset, (points_down_ ? 0 : STYLE.arrow_height) + inset, width() - 2 * inset,
                        height() - STYLE.arrow_height - 2 * inset);

    // Bubble and arrow, one outline.
    QPainterPath shape;
    shape.addRoundedRect(bubble, STYLE.radius, STYLE.radius);
    const double edge_y = points_down_ ? bubble.bottom() : bubble.top();
    const double tip_y = points_down_ ? height() - inset : inset;
    QPainterPath arrow;
    arrow.moveTo(arrow_x_ - STYLE.arrow_half_width, edge_y + (points_down_ ? -inset : inset));
    arrow.lineTo(arrow_x_, tip_y);
    arrow.lineTo(arrow_x_ + STYLE.arrow_half_width, edge_y + (points_down_ ? -inset : inset));
    arrow.closeSubpath();
    shape = shape.united(arrow);
    painter.setPen(QPen(STYLE.border, STYLE.border_w));
    painter.setBrush(ui_.color(Palette::HeaderBg));
    painter.drawPath(shape);

    // Cross: the sign that a tap closes the bubble.
    const QPointF centre(bubble.right() - STYLE.pad_h, bubble.top() + STYLE.pad_v + STYLE.cross_half);
    painter.setPen(QPen(QColor(Qt::white), STYLE.cross_width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-STYLE.cross_half, -STYLE.cross_half),
                     centre + QPointF(STYLE.cross_half, STYLE.cross_half));
    painter.drawLine(centre + QPointF(-STYLE.cross_half, STYLE.cross_half),
                     centre + QPointF(STYLE.cross_half, -STYLE.cross_half));
}
