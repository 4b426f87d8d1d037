#pragma once

namespace pelto {

// The app's own version, as crash reports and the updater name it.
inline constexpr char kAppVersion[] = "0.2.1";

}  // namespace pelto
