#pragma once

#include "ui/screens/modals/ModalContent.h"

// The daily gift: today's reward with the amounts of the claim itself, claimed once or, while visit
// bonuses are left, doubled.
class GiftModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;
};
