#pragma once

#include "ui/screens/modals/ModalContent.h"

// The festival stall: its progress towards the next reward, a sale per tap and the stall's upgrade.
// Every action reopens the dialog with the state after it.
class FestivalModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;
};
