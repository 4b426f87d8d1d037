/*
 * Reads per-skill switches out of a TOML config and edits them in place. Reading parses the text,
 * turns each usable table into an entry with a normalised path and the position of its value, and
 * folds the entries into a map. Editing uses those positions to overwrite one word in the raw
 * text, or appends a table, then parses the result again before it may be written. The controller
 * runs both as stoppable work on copies of its data and publishes the map that comes back.
 */
#include "features/skills/skill_toggles.h"

#include <QFileInfo>

// The system's toml++ is a shared library, not the header-only build.
#define TOML_HEADER_ONLY 0
#define TOML_SHARED_LIB 1
#include <toml++/toml.h>

#include "features/skills/agent_files.h"
#include "shared/core/app_log.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_paths.h"
#include "shared/core/file_system_error.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

// One switch as the file holds it, with where its value is written.
struct Entry {
    QString path;  // normalised
    bool enabled = true;
    toml::source_position at{};
};

// Only a leading "~/" is expanded: with home "/home/u", "~/a" becomes "/home/u/a", while a bare
// "~" or "~name/a" stays as written.
QString expanded(const QString &path, const QString &home) {
    if (path.startsWith(QStringLiteral("~/")))
        return home + u'/' + path.mid(2);
    return path;
}

toml::table parsed(const QString &toml, const QString &file) {
    // The parser gets a view into these bytes, so they need a name that outlives the call.
    const QByteArray bytes = toml.toUtf8();
    try {
        return toml::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const toml::parse_error &error) {
        const auto &at = error.source().begin;
        throw CodexConfigError(QStringLiteral("Couldn't read the skills turned off in %1: line %2: %3")
                                   .arg(file)
                                   .arg(at.line)
                                   .arg(QString::fromUtf8(error.description().data(),
                                                          static_cast<qsizetype>(error.description().size()))));
    }
}

std::vector<Entry> entriesOf(const toml::table &root, const QString &home) {
    std::vector<Entry> entries;
    // A missing "skills", one that isn't a table, or a "config" that isn't an array all end up as
    // a null pointer here, so such files simply have no switches.
    const toml::array *config = root["skills"]["config"].as_array();
    if (!config)
        return entries;
    for (const toml::node &element : *config) {
        const toml::table *table = element.as_table();
        if (!table)
            continue;
        const auto *path = (*table)["path"].as_string();
        const auto *enabled = (*table)["enabled"].as_boolean();
        // A table counts only with a non-empty string path and a real boolean: enabled = "false"
        // is a string, so its table is skipped rather than read as off.
        if (!path || !enabled || path->get().empty())
            continue;
        const QString text = QString::fromStdString(path->get());
        entries.push_back({normalizePath(expanded(text, home)), enabled->get(), enabled->source().begin});
    }
    return entries;
}

QString tomlString(const QString &text) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            quoted += QStringLiteral("\\") + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + u'"';
}

// The text with the boolean at a line and column (1-based; columns count code points) replaced.
QString replacedValue(const QString &toml, const toml::source_position &at, bool enabled, const QString &file) {
    // Splitting and joining on the same character gives back the other lines exactly, including a
    // carriage return at the end of a line.
    QStringList lines = toml.split(u'\n');
    const qsizetype index = static_cast<qsizetype>(at.line) - 1;
    if (index < 0 || index >= lines.size())
        throw CodexConfigError(QStringLiteral("Couldn't change the skills turned off in ") + file +
                               QStringLiteral(": the switch's line wasn't found."));
    // QString counts UTF-16 units, so a character outside the basic plane is one column but two
    // units. The prefix is therefore cut in code points, and its length in units then finds the
    // rest of the line.
    const QList<uint> codePoints = lines[index].toUcs4();
    const qsizetype column = static_cast<qsizetype>(at.column) - 1;
    const QString before =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), qMin(column, codePoints.size()));
    const QString rest = lines[index].mid(before.size());
    // "false" is just the assumption when the text isn't "true"; the check below confirms it. A
    // column past the end of the line leaves an empty rest and fails there too.
    const QString old = rest.startsWith(QLatin1String("true")) ? QStringLiteral("true") : QStringLiteral("false");
    if (!rest.startsWith(old))
        throw CodexConfigError(QStringLiteral("Couldn't change the skills turned off in ") + file +
                               QStringLiteral(": the switch's value wasn't found on line %1.").arg(at.line));
    lines[index] = before + (enabled ? QStringLiteral("true") : QStringLiteral("false")) + rest.mid(old.size());
    return lines.join(u'\n');
}

}  // namespace

bool SkillToggles::isEnabled(const Skill &skill) const {
    const std::optional<QString> file = skill.file();
    if (!file)
        return true;
    // The map's keys are normalised, so the skill's path must be as well, or a switch would be
    // missed. A skill with no entry counts as enabled.
    const auto found = codex.find(normalizePath(*file));
    return found == codex.end() || found->second;
}

QString codexConfigFile(const QString &home) { return home + QStringLiteral("/.codex/config.toml"); }

std::map<QString, bool> parseCodexSkillToggles(const QString &toml, const QString &home, const QString &file) {
    std::map<QString, bool> toggles;
    // Entries come in file order, so when a path appears twice the later one overwrites the
    // earlier.
    for (const Entry &entry : entriesOf(parsed(toml, file), home))
        toggles.insert_or_assign(entry.path, entry.enabled);
    return toggles;
}

std::map<QString, bool> readCodexSkillToggles(const std::optional<QString> &home) {
    if (!home)
        return {};
    const QString file = codexConfigFile(*home);
    // Having no config file is an ordinary state, so it returns before the read and logs nothing.
    if (!QFileInfo::exists(file))
        return {};
    // CodexConfigError derives from AppError, so its handler has to come before the general one.
    // Its message already names the file and is logged as it stands.
    try {
        // The user's own switches, never put in a prompt: read wherever the user keeps them.
        return parseCodexSkillToggles(readAgentFile(file, QString()), *home, file);
    } catch (const CodexConfigError &error) {
        appLog(error.message());
    } catch (const FileSystemError &error) {
        appLog(QStringLiteral("Couldn't read the skills turned off in ") + file + QStringLiteral(": ") +
               error.reason());
    } catch (const AppError &error) {
        appLog(QStringLiteral("Couldn't read the skills turned off in ") + file + QStringLiteral(": ") +
               error.message());
    }
    return {};
}

QString withSkillToggle(const QString &toml, const QString &skillFile, bool enabled, const QString &home,
                        const QString &file) {
    const QString wanted = normalizePath(skillFile);
    const std::vector<Entry> entries = entriesOf(parsed(toml, file), home);
    // The last match is the one that takes effect when the file is parsed, so changing an earlier
    // duplicate would have no effect. The pointer leads into the entries vector, which must not
    // change while it is used.
    const Entry *last = nullptr;
    for (const Entry &entry : entries)
        if (entry.path == wanted)
            last = &entry;
    QString changed;
    if (last) {
        if (last->enabled == enabled)
            return toml;
        changed = replacedValue(toml, last->at, enabled, file);
    } else {
        // A skill without an entry is already on, so only turning one off needs a new table.
        if (enabled)
            return toml;
        changed = toml;
        // A last line without a line break is ended first, or the table header would be glued to
        // it. The second break leaves an empty line between the old text and the new table; an
        // empty file gets neither.
        if (!changed.isEmpty() && !changed.endsWith(u'\n'))
            changed += u'\n';
        if (!changed.isEmpty())
            changed += u'\n';
        changed += QStringLiteral("[[skills.config]]\npath = ") + tomlString(skillFile) +
                   QStringLiteral("\nenabled = false\n");
    }
    // The edit is checked by reading it back: a skills list written as an inline array cannot take
    // another table, and the user's file must never be left unreadable.
    std::map<QString, bool> after;
    // A parse failure leaves the map empty, so broken TOML and a switch that didn't take effect
    // both end in the one error below.
    try {
        after = parseCodexSkillToggles(changed, home, file);
    } catch (const CodexConfigError &) {
    }
    const auto found = after.find(wanted);
    if (found == after.end() || found->second != enabled)
        throw CodexConfigError(QStringLiteral("Couldn't change the skills turned off in ") + file +
                               QStringLiteral(": its skills list can't take another entry; add a "
                                              "[[skills.config]] table for ") +
                               skillFile + QStringLiteral(" by hand."));
    return changed;
}

std::map<QString, bool> setCodexSkillEnabled(const QString &home, const QString &skillFile, bool enabled) {
    const QString file = codexConfigFile(home);
    const QString old = QFileInfo::exists(file) ? readAgentFile(file, QString()) : QString();
    // This throws before anything is written, so an edit that is refused leaves the file on disk
    // as it was.
    const QString changed = withSkillToggle(old, skillFile, enabled, home, file);
    // Without a difference there is no write, so turning on a skill that has no switch doesn't
    // create a config file.
    if (changed != old)
        writeStringAtomicallySync(file, changed);
    return parseCodexSkillToggles(changed, home, file);
}

SkillTogglesController::SkillTogglesController(std::optional<QString> home, QObject *parent)
    : QObject(parent), home_(std::move(home)) {}

QCoro::Task<void> SkillTogglesController::reload() {
    // The work captures a copy, so it never reaches into the controller while it runs.
    const std::optional<QString> home = home_;
    std::function<std::map<QString, bool>(const StopToken &)> work = [home](const StopToken &) {
        return readCodexSkillToggles(home);
    };
    std::map<QString, bool> codex = co_await runStoppable<std::map<QString, bool>>(std::move(work));
    publish({std::move(codex)});
}

QCoro::Task<void> SkillTogglesController::setEnabled(Skill skill, bool enabled) {
    const std::optional<QString> file = skill.file();
    if (!file || !home_)
        co_return;
    const QString home = *home_;
    const QString skillFile = *file;
    std::function<std::map<QString, bool>(const StopToken &)> work = [home, skillFile, enabled](const StopToken &) {
        return setCodexSkillEnabled(home, skillFile, enabled);
    };
    std::map<QString, bool> codex = co_await runStoppable<std::map<QString, bool>>(std::move(work));
    publish({std::move(codex)});
}

QCoro::Task<void> SkillTogglesController::forget(Skill skill) {
    QCoro::Task<void> enabling = setEnabled(std::move(skill), true);
    co_await enabling;
}

void SkillTogglesController::publish(SkillToggles next) {
    // Reloading an unchanged file emits no signal. Otherwise the value is stored first, so slots
    // that call value() already see the new switches.
    if (next == value_)
        return;
    value_ = std::move(next);
    emit changed();
}

}  // namespace pelto
