#pragma once

#include <QString>
#include <optional>

namespace pelto {

// The app's bundle identifier, which names its data folder.
inline constexpr const char *appBundleId = "com.velmarka.pelto";

// The folder of the app's own data: PELTO_DATA_DIR when set and not empty, else
// $XDG_DATA_HOME/<bundle id>, else ~/.local/share/<bundle id>. None without any of these variables.
std::optional<QString> appDataFolder();

}  // namespace pelto
