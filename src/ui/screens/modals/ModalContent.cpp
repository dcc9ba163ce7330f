/*
 * Gives the dialogs their common parts: the title band, centred paragraphs, wide buttons and the
 * way back to the host. A dialog never closes or replaces itself; close(), open(), fit() and
 * burst() pass the request on to the Modals object it was made with. That host is also the QObject
 * parent, so it must outlive the dialog.
 */
#include "ui/screens/modals/ModalContent.h"

#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/screens/Modals.h"

#include <QBoxLayout>

namespace {

struct ContentStyle {
    int banner_radius = 14;
    int banner_pad_h = 14;
    int banner_pad_v = 10;
    int banner_gap = 8;
    int banner_font = 17;
    int close_side = 32;
    int close_font = 16;
    QColor close_fill = QColor(0, 0, 0, 64);

    int button_font = 15;
};
const ContentStyle STYLE;

} // namespace

ModalContent::ModalContent(const UiServices& ui, Modals& host, const QVariantMap& payload)
    : QObject(&host), ui_(ui), payload_(payload), host_(host)
{
}

// Does nothing by default, so a dialog without a running animation need not override it.
void ModalContent::process_frame(double) {}

void ModalContent::add_banner(QVBoxLayout* column, const QString& title, const QColor& bg, bool closable)
{
    RoundedPanel* banner = UIHelpers::make_solid_panel(bg, STYLE.banner_radius, STYLE.banner_pad_h, STYLE.banner_pad_v);
    QHBoxLayout* row = banner->make_row(STYLE.banner_gap);

    UiLabel* label = UIHelpers::make_label(title, STYLE.banner_font, Qt::white, true);
    label->setWordWrap(true);
    // The title takes all the free width and wraps, which keeps the "×" at the right edge at its
    // fixed size.
    row->addWidget(label, 1);

    if (closable) {
        UiButton* close_button = UIHelpers::make_button(ui_, QStringLiteral("×"), STYLE.close_fill, Qt::white,
                                                        STYLE.close_font, PanelLook::FULLY_ROUNDED, 0, 0);
        close_button->setObjectName(QStringLiteral("modal_close"));
        close_button->setFixedSize(STYLE.close_side, STYLE.close_side);
        connect(close_button, &QAbstractButton::clicked, this, [this] {
            ui_.play(QStringLiteral("click"));
            close();
        });
        row->addWidget(close_button, 0, Qt::AlignVCenter);
    }
    column->addWidget(banner);
}

UiLabel* ModalContent::paragraph(const QString& text, int font_size, const QColor& col, bool bold_look)
{
    UiLabel* label = UIHelpers::make_label(text, font_size, col, bold_look);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

UiButton* ModalContent::wide_button(const QString& text, const QColor& bg, const QColor& fg, int font_size) const
{
    UiButton* button = UIHelpers::make_button(ui_, text, bg, fg, font_size);
    // Grows sideways with the card but keeps its own height, so spare height never stretches a
    // button.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

UiButton* ModalContent::wide_button(const QString& text, const QColor& bg, const QColor& fg) const
{
    return wide_button(text, bg, fg, STYLE.button_font);
}

void ModalContent::close() { host_.close_modal(); }

void ModalContent::open(ModalId id, const QVariantMap& payload) { host_.open_modal(id, payload); }

void ModalContent::fit() { host_.fit_modal(); }

void ModalContent::burst(const QWidget* control, BurstKind kind)
{
    // The origin is worked out from the control during this call, so the control must still exist
    // and stand in its place; hence a burst comes before close() or open().
    emit host_.burst_requested(burst_origin(control), kind);
}
