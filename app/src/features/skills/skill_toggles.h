#pragma once
// Which skills are turned off. The switches live where Codex users already keep them, in the
// "[[skills.config]]" tables ("path" and "enabled") of ~/.codex/config.toml, so a skill turned off
// here is off for Codex too. The file is the user's: a change edits only the one "enabled" value
// it is about (or appends one table), and every other line stays byte for byte as it was.

#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/core/app_error.h"
#include "shared/models/skill.h"

namespace pelto {

// A config.toml that cannot be read or changed; the message names the file.
class CodexConfigError : public AppError {
public:
    using AppError::AppError;
};

struct SkillToggles {
    std::map<QString, bool> codex;  // by normalised skill file

    // A skill without a file (built-in and outside agents' commands) is always enabled.
    bool isEnabled(const Skill &skill) const;
    bool operator==(const SkillToggles &) const = default;
};

// "<home>/.codex/config.toml".
QString codexConfigFile(const QString &home);

// The switches of a config.toml text; "~/" paths are taken below `home`. Throws CodexConfigError
// naming `file` when the text is not TOML.
std::map<QString, bool> parseCodexSkillToggles(const QString &toml, const QString &home, const QString &file);

// The switches of the home's config.toml; empty without one. A file that cannot be read or parsed
// is logged with a sentence naming it and gives no switches.
std::map<QString, bool> readCodexSkillToggles(const std::optional<QString> &home);

// `toml` with the skill file's switch set to `enabled`, changing only the line of its last
// "enabled" value, or appending a "[[skills.config]]" table when it has none. Returns the text
// unchanged when nothing needs to change. Throws CodexConfigError naming `file`.
QString withSkillToggle(const QString &toml, const QString &skillFile, bool enabled, const QString &home,
                        const QString &file);

// Reads, changes and atomically writes the home's config.toml, and returns the switches it now
// holds. Throws CodexConfigError or FileSystemError.
std::map<QString, bool> setCodexSkillEnabled(const QString &home, const QString &skillFile, bool enabled);

// Holds the current switches; reads the file off the UI thread.
class SkillTogglesController : public QObject {
    Q_OBJECT
public:
    explicit SkillTogglesController(std::optional<QString> home, QObject *parent = nullptr);

    const SkillToggles &value() const { return value_; }
    QCoro::Task<void> reload();
    // Does nothing for a skill without a file. The new value is published once the file is written.
    QCoro::Task<void> setEnabled(Skill skill, bool enabled);
    // After a skill is deleted: a switch that turned it off is turned back on, so a new skill made
    // at the same place later does not start out off. A skill without a switch changes nothing.
    QCoro::Task<void> forget(Skill skill);

signals:
    void changed();

private:
    void publish(SkillToggles next);

    std::optional<QString> home_;
    SkillToggles value_;
};

}  // namespace pelto
