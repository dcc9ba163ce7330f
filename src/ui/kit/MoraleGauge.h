#pragma once

#include "ui/kit/UiServices.h"

#include <QColor>
#include <QString>
#include <QWidget>

// The staff tab's morale ring: a track, a clockwise progress arc from twelve o'clock, the value in
// the middle and a small face that smiles, stays neutral or frowns. Ignores pointer input.
class MoraleGauge : public QWidget {
    Q_OBJECT

public:
    explicit MoraleGauge(const UiServices& ui, QWidget* parent = nullptr);

    // Stores the percentage clamped to 0..100 and picks the colours: from the palette when there is
    // a theme, else the fixed ring colours of the three bands. The gauge does not follow theme
    // changes itself; its owner calls this on every refresh.
    void set_morale(double pct);

    double morale_pct() const { return morale_pct_; }
    const QColor& ring_color() const { return ring_color_; }
    const QColor& track_color() const { return track_color_; }
    const QColor& text_color() const { return text_color_; }

    // The text in the middle: the percentage taken to the nearest whole number, then "%".
    QString value_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double morale_pct_;
    QColor ring_color_;
    QColor track_color_;
    QColor text_color_;
    const UiServices ui_;
};
