/*
 * Composes a tab button from child widgets: the base button gets an empty text, and an icon and a
 * label stand in a column on top of it. Selection is shown through colour alone, which
 * set_selected works out from the palette and gives to the button, the icon and the label
 * together. The badge is optional and stands outside the column, so resizeEvent has to place it.
 */
#include "ui/screens/NavItem.h"

#include "ui/kit/ColorMath.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiIcon.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>

namespace {

struct NavItemStyle {
    int icon_size = 21;
    int label_size = 9;
    int gap = 3;
    int patch_radius = 14;
    double patch_opacity = 0.14;
    int pad = 2;
    int badge_size = 16;
    int badge_inset = 4; // from the item's top and right edges
    int badge_font = 9;
    QColor badge_fill = DesignColors::CORAL;
    QColor accent_fallback = DesignColors::GREEN;
    QColor muted_fallback{0x5A, 0x6D, 0x62};
};
const NavItemStyle STYLE;

// The patch colour fills the item in each state, while the accent serves only as the focus colour.
UiButton::Looks item_looks(const QColor& patch, const QColor& accent)
{
    PanelLook look;
    look.fill = patch;
    look.radius = STYLE.patch_radius;
    look.pad_h = STYLE.pad;
    look.pad_v = STYLE.pad;
    // Hover and press keep the resting look: the item has no look of its own for them.
    UiButton::Looks looks{look, look, look, look};
    looks.focus = accent;
    return looks;
}

} // namespace

NavItem::NavItem(const UiServices& ui, const QString& icon_name, bool with_badge, QWidget* parent)
    : UiButton(QString(), item_looks(Qt::transparent, STYLE.accent_fallback), STYLE.label_size, parent), ui_(ui)
{
    // The width ignores the label, so equal stretches in the bar give equal slots whatever the
    // texts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);

    // Icon over label, centred.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(STYLE.gap);
    column->addStretch(1);
    icon_ = UiIcon::make(icon_name, STYLE.icon_size);
    icon_->setFixedSize(STYLE.icon_size, STYLE.icon_size);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    label_ = UIHelpers::make_label(QString(), STYLE.label_size, Qt::white, true);
    label_->setAlignment(Qt::AlignCenter);
    label_->set_elide_mode(Qt::ElideRight);
    // Lets a press on the text reach the button beneath; the badge does the same.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(label_);
    column->addStretch(1);

    // Badge: outside the layout, pinned to the top-right corner in resizeEvent.
    if (with_badge) {
        badge_ = UIHelpers::make_solid_panel(STYLE.badge_fill, PanelLook::FULLY_ROUNDED, 0, 0);
        // No layout adopts the badge, so its parent is set by hand, which also makes its position
        // relative to the item.
        badge_->setParent(this);
        badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge_->setFixedSize(STYLE.badge_size, STYLE.badge_size);
        badge_label_ = UIHelpers::make_label(QStringLiteral("0"), STYLE.badge_font, Qt::white, true);
        badge_label_->setAlignment(Qt::AlignCenter);
        badge_->make_row()->addWidget(badge_label_);
        badge_->hide();
    }
    // Needs the icon and label to exist. It replaces the fallback accent given to the base with
    // the palette's colours.
    set_selected(false);
}

void NavItem::set_selected(bool selected)
{
    selected_ = selected;
    const QColor accent = ui_.color(Palette::AccentGreen, STYLE.accent_fallback);
    const QColor fg = selected ? accent : ui_.color(Palette::TextMuted, STYLE.muted_fallback);
    set_looks(item_looks(selected ? with_alpha(accent, STYLE.patch_opacity) : QColor(Qt::transparent), accent));
    icon_->set_color(fg);
    label_->set_color(fg);
}

void NavItem::set_label_text(const QString& text)
{
    // Read again at the player's text size, which may have changed since the bar was made.
    label_->set_font_size(STYLE.label_size);
    label_->setText(text);
}

void NavItem::set_badge_count(int count)
{
    // An item made without a badge ignores counts.
    if (!badge_)
        return;
    badge_label_->setText(QString::number(count));
    badge_->setVisible(count > 0);
}

void NavItem::resizeEvent(QResizeEvent* event)
{
    UiButton::resizeEvent(event);
    if (badge_) {
        // In an item 80 wide the badge's left edge is at 80 - 4 - 16 = 60, which leaves 4 free on
        // the right.
        badge_->move(width() - STYLE.badge_inset - STYLE.badge_size, STYLE.badge_inset);
        badge_->raise();
    }
}
