#pragma once

#include "ui/screens/modals/ModalContent.h"

// The first-run greeting: the player names the shop and starts. No "×" and no close from outside:
// the start button is the only way out.
class WelcomeModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;
    bool closes_from_outside() const override { return false; }
};
