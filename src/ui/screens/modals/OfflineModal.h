#pragma once

#include "ui/screens/modals/ModalContent.h"

// The earnings made while the game was closed, from the payload ("seconds", "amount") or else the
// game's pending values. Only OK marks them as seen.
class OfflineModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;
};
