#pragma once

#include "ui/kit/UiButton.h"
#include "ui/kit/UiServices.h"

class RoundedPanel;
class UiIcon;
class UiLabel;

// One item of the navigation bar: a flat button filling its slot with an icon over a label, a
// tinted patch while selected, and optionally a round count badge at its top-right corner.
class NavItem : public UiButton {
    Q_OBJECT

public:
    NavItem(const UiServices& ui, const QString& icon_name, bool with_badge, QWidget* parent = nullptr);

    // Colours come from the palette at each call, so a theme change is applied by calling it again.
    void set_selected(bool selected);
    bool is_selected() const { return selected_; }
    void set_label_text(const QString& text);
    // The badge shows only for a count above 0.
    void set_badge_count(int count);

    UiIcon* icon() const { return icon_; }
    UiLabel* label() const { return label_; }
    RoundedPanel* badge() const { return badge_; }
    UiLabel* badge_label() const { return badge_label_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UiIcon* icon_;
    UiLabel* label_;
    RoundedPanel* badge_ = nullptr;
    UiLabel* badge_label_ = nullptr;
    bool selected_ = false;
    const UiServices ui_;
};
