/*
 * Turns a modal's id into its text and back through one table indexed by the id's number, so the
 * texts must follow the order of the enum.
 */
#include "ui/screens/modals/ModalId.h"

#include <array>

namespace {

// In the order of the ids.
constexpr std::array<const char*, 11> TEXT_IDS{
    "welcome",  "offline",    "gift",       "wheel",       "album",        "festival",
    "settings", "visit_shop", "statistics", "save_import", "damaged_save",
};
// Catches a missing or extra text only; two swapped texts would still compile.
static_assert(TEXT_IDS.size() == size_t(ModalId::DamagedSave) + 1, "one text per modal");

} // namespace

QString modal_id_text(ModalId id) { return QString::fromLatin1(TEXT_IDS[size_t(id)]); }

std::optional<ModalId> modal_id_from_text(const QString& text)
{
    for (size_t i = 0; i < TEXT_IDS.size(); ++i) {
        if (text == QLatin1String(TEXT_IDS[i]))
            return ModalId(i);
    }
    return std::nullopt;
}
