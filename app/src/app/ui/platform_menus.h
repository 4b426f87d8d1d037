#pragma once

namespace pelto {

// Whether the app menu bar installs the desktop's native menu bar; start-up switches it on before
// the first screen is built, so a view made outside start-up (a test, the gallery) keeps its own.
inline bool platformMenusEnabled = false;

}  // namespace pelto
