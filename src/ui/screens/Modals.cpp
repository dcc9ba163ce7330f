#include "ui/screens/Modals.h"

#include "core/FrameDriver.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/screens/modals/AlbumModal.h"
#include "ui/screens/modals/DamagedSaveModal.h"
#include "ui/screens/modals/FestivalModal.h"
#include "ui/screens/modals/GiftModal.h"
#include "ui/screens/modals/ModalContent.h"
#include "ui/screens/modals/OfflineModal.h"
#include "ui/screens/modals/SaveImportModal.h"
#include "ui/screens/modals/SettingsModal.h"
#include "ui/screens/modals/StatisticsModal.h"
#include "ui/screens/modals/VisitModal.h"
#include "ui/screens/modals/WelcomeModal.h"
#include "ui/screens/modals/WheelModal.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>

#include <algorithm>

namespace {

struct HostStyle {
    QColor backdrop = QColor::fromRgbF(0.05f, 0.09f, 0.07f, 0.62f);
    int backdrop_band_rows = 64; // device rows filled at a time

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

template <typename Modal> ModalContent* make(const UiServices& ui, Modals& host, const QVariantMap& payload)
{
    return new Modal(ui, host, payload);
}

} // namespace

const QList<Modals::ModalDef>& Modals::MODAL_TABLE()
{
    static const QList<ModalDef> rows{
        // id                  class                   fixed height
        {ModalId::Welcome,   &make<WelcomeModal>,   false},
        {ModalId::Offline,   &make<OfflineModal>,   false},
        {ModalId::Gift,      &make<GiftModal>,      false},
        {ModalId::Wheel,     &make<WheelModal>,     false},
        {ModalId::Album,     &make<AlbumModal>,     true},
        {ModalId::Festival,  &make<FestivalModal>,  false},
        {ModalId::Settings,  &make<SettingsModal>,  true},
        {ModalId::VisitShop, &make<VisitModal>,     false},
        {ModalId::Statistics, &make<StatisticsModal>, true},
        {ModalId::SaveImport, &make<SaveImportModal>, false},
        {ModalId::DamagedSave, &make<DamagedSaveModal>, false},
    };
    return rows;
}

const Modals::ModalDef* Modals::find_modal(ModalId modal_id)
{
    for (const ModalDef& row : MODAL_TABLE()) {
        if (row.id == modal_id)
            return &row;
    }
    return nullptr;
}

Modals::Modals(const UiServices& ui, QWidget* parent) : QWidget(parent), ui_(ui)
{
    // Closed: invisible and letting every tap reach the screen below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    if (parent)
        setGeometry(parent->rect());
    // Sees the parent's resizes, the presses on the card and the keys wherever the focus is, even
    // with none at all.
    qApp->installEventFilter(this);
    if (FrameDriver* frames = ui_.frames)
        connect(frames, &FrameDriver::frame, this, &Modals::process_frame);
}

Modals::~Modals()
{
    qApp->removeEventFilter(this);
    if (scroll_)
        QScroller::ungrabGesture(scroll_->viewport());
    // Before the card's elements, which the dialog may still point to.
    delete content_;
}

void Modals::open_modal(ModalId modal_id, const QVariantMap& payload) { open(modal_id, payload); }

void Modals::open_modal(const QString& modal_id, const QVariantMap& payload)
{
    open(modal_id_from_text(modal_id), payload);
}

void Modals::open(std::optional<ModalId> modal_id, const QVariantMap& payload)
{
    remove_modal();
    active_id_ = modal_id;
    payload_ = payload;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    show();
    raise();

    // ---- Scroll area ----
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

    // ---- Card and dialog ----
    card_ = UIHelpers::make_card(ui_, STYLE.card_radius, Palette::Surface, STYLE.card_border, STYLE.card_pad_h,
                                 STYLE.card_pad_v);
    card_->setMinimumWidth(STYLE.card_min_width);
    QVBoxLayout* column = card_->make_column(STYLE.column_gap);

    const ModalDef* def = modal_id ? find_modal(*modal_id) : nullptr;
    fixed_height_ = def && def->fixed_height;
    if (def) {
        content_ = def->make(ui_, *this, payload_);
        content_->build(column);
    }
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
    if (!scroll_ || (content_ && content_->holds_open()))
        return;
    active_id_.reset();
    hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    remove_modal();
    emit modal_closed();
}

void Modals::remove_modal()
{
    // Its connections to the game's services go with it, so nothing reaches the old elements.
    delete content_;
    content_ = nullptr;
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
    if (content_)
        content_->process_frame(delta);
}

void Modals::close_from_outside()
{
    if (!content_ || content_->closes_from_outside())
        close_modal();
}

bool Modals::is_back_key(QObject* watched, QEvent* event) const
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape && key->key() != Qt::Key_Back)
        return false;
    return static_cast<QWidget*>(watched)->window() == window() && isVisible() && is_open();
}

bool Modals::eventFilter(QObject* watched, QEvent* event)
{
    if (is_back_key(watched, event)) {
        close_from_outside();
        // While any modal is up the key belongs to it, so the back key does not leave the game.
        return true;
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == card_) {
        switch (event->type()) {
        // Taps on the card stop there instead of bubbling up to the backdrop.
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
    if (event->button() == Qt::LeftButton)
        close_from_outside();
}

void Modals::paintEvent(QPaintEvent* event)
{
    // The scene under the backdrop repaints many times a second, and this fill with it. Qt hands a
    // translucent fill of more than about 96 rows to its worker threads, whose hand-over costs
    // more than the fill, so only the part asked for is filled, in bands of whole rows.
    QPainter painter(this);
    const int band = std::max(1, int(STYLE.backdrop_band_rows / devicePixelRatioF()));
    for (const QRect& area : event->region()) {
        for (int top = area.top(); top <= area.bottom(); top += band)
            painter.fillRect(QRect(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top)),
                             STYLE.backdrop);
    }
}

void Modals::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit_modal();
}
