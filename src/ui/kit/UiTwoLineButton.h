#pragma once

#include "ui/kit/UiButton.h"

class UiLabel;
struct UiServices;

// A kit button with two centred lines instead of one: a larger first line (what the press does,
// "+10", "Train") over a smaller second one (its price). An empty second line leaves the first one
// alone in the middle, at the same button height, so a row of such buttons stays even when one of
// them has nothing to quote. The lines take the button's text colours, grey while disabled.
class UiTwoLineButton : public UiButton {
    Q_OBJECT

public:
    UiTwoLineButton(const Looks& looks, int top_font, int bottom_font, QWidget* parent = nullptr);

    // A filled button with the kit's looks (UIHelpers::make_button) for the fill `bg`.
    static UiTwoLineButton* make(const UiServices& ui, const QColor& bg, const QColor& fg = Qt::white,
                                 int top_font = 14, int bottom_font = 11, int radius = 12, int pad_h = 10,
                                 int pad_v = 6);

    void set_lines(const QString& top, const QString& bottom);
    QString top_text() const;
    QString bottom_text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolor();

    UiLabel* top_ = nullptr;
    UiLabel* bottom_ = nullptr;
};
