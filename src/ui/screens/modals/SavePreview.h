#pragma once

#include "ui/kit/UiServices.h"

#include <optional>

class RoundedPanel;
struct SaveSummary;

// What the save dialogs and the settings' backup list show of a save before it replaces the running
// game: the shop's name, its title and day, its lifetime earnings and, for a backup, when it was kept.
namespace SavePreview {

// The moment in the player's language, in the device's time zone: "31 Ara 2026 21:05".
QString kept_time_text(const UiServices& ui, qint64 kept_unix);
// "Usta Manav · Day 12"
QString rank_text(const UiServices& ui, const SaveSummary& summary);
RoundedPanel* make_panel(const UiServices& ui, const SaveSummary& summary, std::optional<qint64> kept_unix);

} // namespace SavePreview
