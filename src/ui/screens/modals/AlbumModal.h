#pragma once

#include "ui/screens/modals/ModalContent.h"

// The album: a cell per day of the catalogue, three to a row, each claimable once its day is
// reached. A claim reopens the album, which then shows from its top.
class AlbumModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;
};
