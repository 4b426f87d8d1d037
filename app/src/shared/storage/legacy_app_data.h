#pragma once
// An earlier installation kept the app's data under another bundle identifier, in a folder beside
// today's. Start-up moves that folder into place once, before anything opens a file in the data
// folder; the preferences file lives inside it and moves with it.

#include <QString>
#include <optional>

namespace pelto {

// The bundle identifier of the earlier installation.
inline constexpr const char *legacyAppBundleId = "com.example.peltoApp";

// The earlier installation's data folder beside the app's own; none when PELTO_DATA_DIR names the
// data folder (a folder chosen by hand has nothing beside it to take over) or there is no data folder.
std::optional<QString> legacyAppDataFolder();

// Renames the earlier installation's folder to the app's data folder when the former exists and the
// latter does not, and returns the former's path; none when there was nothing to move or the move
// failed. An existing data folder always wins: nothing is merged, and the old folder stays.
std::optional<QString> migrateLegacyAppData();

}  // namespace pelto
