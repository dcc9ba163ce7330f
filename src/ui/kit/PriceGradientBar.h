#pragma once

#include <QWidget>

// The fixed green-yellow-red scale under the shop's price-policy slider, with ticks at the cheap,
// normal and luxury marks. The slider's knob shows the policy, so the painting never depends on the
// ratio. Ignores pointer input.
class PriceGradientBar : public QWidget {
    Q_OBJECT

public:
    explicit PriceGradientBar(QWidget* parent = nullptr);

    // Stores the ratio clamped to 0..1; the shop passes (policy − 0.5) / 1.5.
    void set_ratio(double ratio);
    double ratio() const { return ratio_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double ratio_;
};
