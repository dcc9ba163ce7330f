#pragma once

#include "ui/screens/modals/ModalContent.h"

// At start, when the save file could not be read: the newest readable backup, to load instead of
// the new game, or the new game after all. Only an answer closes it.
class DamagedSaveModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;
    bool closes_from_outside() const override { return false; }
};
