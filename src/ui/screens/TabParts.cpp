/*
 * Makes the small labels, rows, columns and icons that tab screens are assembled from, leaning on
 * UIHelpers for colours, texts and language. Nothing is remembered between calls: colour and
 * wording are looked up at the moment of the call, so a change of theme or language means asking
 * again.
 */
#include "ui/screens/TabParts.h"

#include "core/I18n.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiIcon.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>

namespace {

struct PartsStyle {
    int title_font = 19;
    int heading_font = 14;
    int heading_top_gap = 4; // a heading sits a little closer to the cards it introduces
};
const PartsStyle STYLE;

} // namespace

namespace TabParts {

QColor tok(const char* token) { return UIHelpers::color(QString::fromLatin1(token)); }

QColor hex_or(const QString& hex, const QColor& fallback)
{
    return QColor::isValidColorName(hex) ? QColor::fromString(hex) : fallback;
}

QString text(const char* key) { return UIHelpers::tr_text(QString::fromLatin1(key)); }

bool english()
{
    // Without an I18n object the answer is false, so apple_word() then gives "Elma".
    const I18n* i18n = UIHelpers::i18n();
    return i18n && i18n->is_english();
}

QString apple_word() { return english() ? QStringLiteral("Apple") : QStringLiteral("Elma"); }

UiLabel* title(const QString& text)
{
    UiLabel* label = UIHelpers::make_label(text, STYLE.title_font, tok("text"), true);
    label->setWordWrap(true);
    return label;
}

UiLabel* heading(const QString& text)
{
    UiLabel* label = UIHelpers::make_label(text, STYLE.heading_font, tok("text"), true);
    label->setWordWrap(true);
    label->setContentsMargins(0, STYLE.heading_top_gap, 0, 0);
    return label;
}

QHBoxLayout* bare_row(int spacing)
{
    // Made without a parent, so the caller owns the layout until it is added to another one or set
    // on a widget.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QVBoxLayout* bare_column(int spacing)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

UiIcon* fixed_icon(const QString& name, int sz, const QColor& col)
{
    UiIcon* icon = UiIcon::make(name, sz, col);
    // Equal minimum and maximum sizes leave a layout no room to stretch or squeeze the icon.
    icon->setFixedSize(sz, sz);
    return icon;
}

} // namespace TabParts
