#pragma once

#include <QString>

#include <optional>

// The dialogs of the modal host. Inside the game a modal is named by this id; its text form
// ("welcome", ..., "visit_shop") names it only where text is needed: object names, the tour and
// callers from outside that speak text.
enum class ModalId {
    Welcome,
    Offline,
    Gift,
    Wheel,
    Album,
    Festival,
    Settings,
    VisitShop,
    Statistics,
    SaveImport,
    DamagedSave,
};

QString modal_id_text(ModalId id);
// None for a text that names no modal.
std::optional<ModalId> modal_id_from_text(const QString& text);
