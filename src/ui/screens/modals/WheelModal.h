#pragma once

#include "ui/screens/modals/ModalContent.h"

#include <QString>

class LuckyWheelCanvas;

// The lucky wheel: one spin a day. The prize is granted when the spin starts; the wheel then turns
// for a while onto it, and until it settles nothing closes the dialog.
class WheelModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;
    bool holds_open() const override { return spinning_; }
    void process_frame(double delta) override;

    bool is_spinning() const { return spinning_; }

private:
    void start_spin();
    void advance_spin(double delta);

    LuckyWheelCanvas* wheel_ = nullptr;
    UiLabel* result_ = nullptr;
    UiButton* button_ = nullptr;

    bool spinning_ = false;
    double elapsed_ = 0;
    double target_ = 0; // the angle the wheel settles at
    QString prize_label_;
    BurstKind prize_burst_ = BurstKind::Coins;
};
