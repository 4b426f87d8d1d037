#pragma once
// How the chat's agent goes about changes: asking first, accepting file edits, running commands
// unasked, or only looking and proposing a plan. The chat keeps three flags; the mode is what they
// add up to, plan mode winning over auto-run and auto-run over accepting edits.

#include <QColor>
#include <QString>
#include <array>
#include <optional>

#include "shared/theme/app_theme.h"

namespace pelto {

// In the order the cycle-mode key steps through them.
enum class ComposerMode { ask, acceptEdits, autoRun, plan };

inline constexpr std::array<ComposerMode, 4> kComposerModes = {ComposerMode::ask, ComposerMode::acceptEdits,
                                                               ComposerMode::autoRun, ComposerMode::plan};

ComposerMode composerModeOf(bool planMode, bool autoRunCommands, bool acceptEdits);
// The mode after this one, from plan back to ask.
ComposerMode next(ComposerMode mode);
QString label(ComposerMode mode);
QString description(ComposerMode mode);
// The colour the box's border takes in this mode; none for asking first.
std::optional<QColor> color(ComposerMode mode, const AppColorScheme &scheme);

// The chat's three flags as a mode switch changes them.
struct ComposerModeFlags {
    bool acceptEdits = false;
    bool autoRunCommands = false;
    bool planMode = false;

    bool operator==(const ComposerModeFlags &) const = default;
};

}  // namespace pelto
