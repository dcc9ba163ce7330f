#include "ui/screens/Modals.h"

#include "core/FrameDriver.h"
#include "core/Services.h"
#include "ui/kit/LuckyWheelCanvas.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>

#include <algorithm>

namespace {

struct HostStyle {
    QColor backdrop = QColor::fromRgbF(0.05f, 0.09f, 0.07f, 0.62f);

    int scroll_min_width = 468;
    int card_min_width = 464;
    int card_radius = 20;
    int card_border = 2;
    int card_pad_h = 18;
    int card_pad_v = 16;
    int column_gap = 12;

    // Long modals get a fixed height that leaves the screen's header and navigation in view.
    int fixed_height_max = 680;
    int screen_clearance = 110;
    int unknown_viewport_height = 900; // a host not laid out yet reports a tiny height
    int scroll_bar_width = 6;
    int scroll_bar_gap = 4; // between the card and the bar
    double scroll_handle_opacity = 0.5;

    int banner_radius = 14;
    int banner_pad_h = 14;
    int banner_pad_v = 10;
    int banner_font = 17;
    int close_side = 32;
    int close_font = 16;
    QColor close_fill = QColor(0, 0, 0, 64);
};
const HostStyle STYLE;

QString scroll_bar_style()
{
    // The bar lies on the darkened backdrop beside the card, where a light handle reads in both themes.
    QColor handle = Qt::white;
    handle.setAlphaF(float(STYLE.scroll_handle_opacity));
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: %2px 0 %2px %3px; }"
                          "QScrollBar::handle:vertical { background: %4; border-radius: %5px; min-height: 32px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(STYLE.scroll_bar_width + STYLE.scroll_bar_gap)
        .arg(STYLE.card_radius)
        .arg(STYLE.scroll_bar_gap)
        .arg(handle.name(QColor::HexArgb))
        .arg(STYLE.scroll_bar_width / 2);
}

} // namespace

const QList<Modals::ModalDef>& Modals::MODAL_TABLE()
{
    static const QList<ModalDef> rows{
        // id          builder                    fixed height
        {"welcome",  &Modals::build_welcome,  false},
        {"offline",  &Modals::build_offline,  false},
        {"gift",     &Modals::build_gift,     false},
        {"wheel",    &Modals::build_wheel,    false},
        {"album",    &Modals::build_album,    true},
        {"festival", &Modals::build_festival, false},
        {"settings", &Modals::build_settings, true},
        {"visit_shop", &Modals::build_visit,  false},
    };
    return rows;
}

const Modals::ModalDef* Modals::find_modal(const QString& modal_id)
{
    for (const ModalDef& row : MODAL_TABLE()) {
        if (modal_id == QLatin1String(row.id))
            return &row;
    }
    return nullptr;
}

Modals::Modals(const UiServices& ui, QWidget* parent) : QWidget(parent), ui_(ui)
{
    // Closed: invisible and letting every tap reach the screen below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    if (FrameDriver* frames = service<FrameDriver>())
        connect(frames, &FrameDriver::frame, this, &Modals::process_frame);
    subscribe_settings();
    subscribe_visit();
}

void Modals::open_modal(const QString& modal_id, const QVariantMap& payload)
{
    remove_modal();
    active_id_ = modal_id;
    payload_ = payload;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    show();
    raise();

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    // The card's rounded corners and shadow show the backdrop, not a viewport fill.
    scroll_->viewport()->setAutoFillBackground(false);
    // A long card scrolls under a finger, and shows a slim bar beside it.
    QScroller::grabGesture(scroll_->viewport(), QScroller::TouchGesture);
    scroll_->verticalScrollBar()->setStyleSheet(scroll_bar_style());

    card_ = UIHelpers::make_card(STYLE.card_radius, QStringLiteral("surface"), STYLE.card_border, STYLE.card_pad_h,
                                 STYLE.card_pad_v);
    card_->setMinimumWidth(STYLE.card_min_width);
    // Taps on the card stop there instead of bubbling up to the backdrop.
    card_->installEventFilter(this);
    QVBoxLayout* column = card_->make_column(STYLE.column_gap);

    const ModalDef* def = find_modal(modal_id);
    fixed_height_ = def && def->fixed_height;
    if (def)
        (this->*def->build)(column);
    // Content shorter than a fixed height stays at the top instead of spreading out.
    column->addStretch(1);

    scroll_->setWidget(card_);
    // The scroll area turns its widget's background fill on; the card paints its own body.
    card_->setAutoFillBackground(false);
    fit_modal();
    scroll_->show();
}

void Modals::close_modal()
{
    if (wheel_spinning_ || !scroll_)
        return;
    active_id_.clear();
    hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    remove_modal();
    emit modal_closed();
}

Modals::~Modals()
{
    if (scroll_)
        QScroller::ungrabGesture(scroll_->viewport());
}

void Modals::remove_modal()
{
    if (scroll_) {
        // Every grab registers a gesture recogniser with the application until it is ungrabbed.
        QScroller::ungrabGesture(scroll_->viewport());
        // Detached at once so a rebuild within the same press never sees the old elements; deleted
        // later because the press that asked for it may still be running inside them.
        scroll_->hide();
        scroll_->setParent(nullptr);
        scroll_->deleteLater();
    }
    scroll_ = nullptr;
    card_ = nullptr;
    fixed_height_ = false;
    wheel_ = nullptr;
    wheel_result_ = nullptr;
    wheel_button_ = nullptr;
    wheel_spinning_ = false;
    spin_ = {};
    forget_settings_elements();
    forget_visit_elements();
}

void Modals::fit_modal()
{
    if (!scroll_ || !card_)
        return;
    const int viewport_h = height() > 10 ? height() : STYLE.unknown_viewport_height;
    const int max_h = std::max(0, viewport_h - STYLE.screen_clearance);

    const int card_w = std::max(STYLE.scroll_min_width, card_->minimumSizeHint().width());
    int w = card_w;
    int h = 0;
    if (fixed_height_) {
        w += scroll_->verticalScrollBar()->sizeHint().width();
        h = std::min(STYLE.fixed_height_max, max_h);
    } else {
        const int content_h = card_->hasHeightForWidth() ? card_->heightForWidth(card_w) : card_->sizeHint().height();
        // Taller content than the screen allows scrolls rather than pushing buttons off screen.
        h = std::min(content_h, max_h);
    }
    scroll_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void Modals::process_frame(double delta)
{
    if (wheel_spinning_)
        advance_wheel_spin(delta);
}

bool Modals::backdrop_closes() const { return active_id_ != QLatin1String("welcome") && !wheel_spinning_; }

bool Modals::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == card_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Modals::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && backdrop_closes())
        close_modal();
}

void Modals::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), STYLE.backdrop);
}

void Modals::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit_modal();
}

void Modals::add_banner(QVBoxLayout* column, const QString& title, const QColor& bg, bool closable)
{
    RoundedPanel* banner = UIHelpers::make_solid_panel(bg, STYLE.banner_radius, STYLE.banner_pad_h, STYLE.banner_pad_v);
    QHBoxLayout* row = banner->make_row(8);

    UiLabel* label = UIHelpers::make_label(title, STYLE.banner_font, Qt::white, true);
    label->setWordWrap(true);
    row->addWidget(label, 1);

    if (closable) {
        UiButton* close = UIHelpers::make_button(QStringLiteral("×"), STYLE.close_fill, Qt::white, STYLE.close_font,
                                                 PanelLook::FULLY_ROUNDED, 0, 0);
        close->setObjectName(QStringLiteral("modal_close"));
        close->setFixedSize(STYLE.close_side, STYLE.close_side);
        connect(close, &QAbstractButton::clicked, this, [this] {
            UIHelpers::sfx(QStringLiteral("click"));
            close_modal();
        });
        row->addWidget(close, 0, Qt::AlignVCenter);
    }
    column->addWidget(banner);
}
