#pragma once

#include <QColor>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class UiIcon;
class UiLabel;

// Small building blocks shared by the tab screens: the tab title and section headings in one type
// scale, bare rows and columns, fixed-size icons, and the colour and language lookups every tab
// repeats. Like UIHelpers, every function returns a new element for the caller to place.
namespace TabParts {

// A palette token of the current theme.
QColor tok(const char* token);
// A catalogue colour such as "#1E8E5A"; `fallback` when it is empty or not a colour.
QColor hex_or(const QString& hex, const QColor& fallback);
// A text of the string catalogue.
QString text(const char* key);

bool english();
// The apple unit after a count: "Elma" in Turkish, "Apple" in English.
QString apple_word();

// The screen's title at the top of a tab, and a heading over a group of cards.
UiLabel* title(const QString& text);
UiLabel* heading(const QString& text);

QHBoxLayout* bare_row(int spacing);
QVBoxLayout* bare_column(int spacing);

// An icon that keeps its size in any layout.
UiIcon* fixed_icon(const QString& name, int sz, const QColor& col);

} // namespace TabParts
