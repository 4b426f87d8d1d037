#pragma once
// The files and folders the user's read deny rules name, found on disk, for the command sandbox to
// hide: a rule that refuses readFile must not be stepped around by a sandboxed `cat`. A rule whose
// pattern names a path outright, or a folder with everything in it ("secrets/**"), costs one look;
// a pattern with a wildcard before its last part ("**/.env") is matched against a bounded walk of
// the folder it starts in. The walk is bounded, so a huge tree can leave some matches visible;
// commands outside the sandbox that name a denied path are asked about instead.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "agent/permissions/claude_settings_rules.h"

namespace pelto::permissions {

// The most entries a pattern's walk looks at, and the most paths hidden in all.
inline constexpr int kMostWalkedEntries = 20000;
inline constexpr int kMostHiddenPaths = 256;

// The real paths of the existing files and folders that the Read rules among `rules` cover, in
// rule order without duplicates, leaving out any that would hide the project folder itself (a rule
// that denies everything cannot be a mount). Reads the disk; never fails.
QStringList deniedReadPaths(const std::vector<ClaudePathRule> &rules, const std::optional<QString> &home,
                            const std::optional<QString> &project);

}  // namespace pelto::permissions
