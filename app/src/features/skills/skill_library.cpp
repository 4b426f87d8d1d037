#include "features/skills/skill_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "features/skills/agent_files.h"
#include "shared/core/app_log.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_paths.h"
#include "shared/core/file_system_error.h"
#include "shared/core/json.h"
#include "shared/core/stoppable_worker.h"
#include "shared/core/text_trim.h"

namespace pelto {

namespace {

// Skills count in folders one to six levels below a root.
constexpr int deepestSearch = 5;

struct Roots {
    QStringList skills;
    QStringList commands;
};

const Roots &rootsOf(SkillScope scope) {
    static const Roots project{{QStringLiteral(".claude/skills"), QStringLiteral(".agents/skills"),
                                QStringLiteral(".agent/skills"), QStringLiteral(".gemini/skills")},
                               {QStringLiteral(".claude/commands")}};
    static const Roots user{{QStringLiteral(".claude/skills"), QStringLiteral(".agents/skills"),
                             QStringLiteral(".codex/skills"), QStringLiteral(".gemini/config/skills"),
                             QStringLiteral(".gemini/antigravity-cli/skills"), QStringLiteral(".gemini/skills")},
                            {QStringLiteral(".claude/commands"), QStringLiteral(".codex/prompts")}};
    return scope == SkillScope::project ? project : user;
}

QString joined(const QString &base, const QString &relative) { return base + u'/' + relative; }

class SkillSearch {
public:
    SkillSearch(const QString &root, const QString &boundary) : realRoot_(canonicalPath(root)), boundary_(boundary) {}

    void search(const QString &folder, int depth) {
        const QString real = canonicalPath(folder);
        if (visited_.contains(real))
            return;
        visited_.insert(real);
        QStringList entries;
        try {
            entries = folderEntries(folder);
        } catch (const FileSystemError &error) {
            appLog(QStringLiteral("Failed to read skills in ") + folder + QStringLiteral(": ") + error.reason());
            return;
        }
        for (const QString &entry : entries) {
            const QFileInfo info(entry);
            if (!info.isDir())
                continue;
            const QString file = entry + QStringLiteral("/SKILL.md");
            if (QFileInfo::exists(file)) {
                read(file, entry);
                continue;
            }
            // A linked folder that holds a skill is read above; one that leads out of the root is
            // not searched, so a link to a home folder or to "/" cannot pull in the whole disk.
            if (depth <= deepestSearch && !info.fileName().startsWith(u'.') &&
                isInsideFolder(canonicalPath(entry), realRoot_))
                search(entry, depth + 1);
        }
    }

    std::vector<Skill> take() {
        std::sort(skills_.begin(), skills_.end(), [](const Skill &a, const Skill &b) { return a.folder < b.folder; });
        return std::move(skills_);
    }

private:
    void read(const QString &file, const QString &folder) {
        try {
            skills_.push_back(Skill::parse(readFrontMatterFile(file, boundary_), folder,
                                           folder.section(u'/', -1, -1, QString::SectionSkipEmpty)));
        } catch (const RefusedFileError &refused) {
            logRefusedFile(refused);
        } catch (const NotUtf8Error &) {
            appLog(QStringLiteral("Skipped ") + file + QStringLiteral(", which isn't UTF-8 text"));
        } catch (const FileSystemError &error) {
            appLog(QStringLiteral("Failed to read ") + file + QStringLiteral(": ") + error.reason());
        }
    }

    QString realRoot_;
    QString boundary_;
    QSet<QString> visited_;
    std::vector<Skill> skills_;
};

}  // namespace

std::vector<Skill> skillsIn(const QString &root, const QString &boundary) {
    if (!QFileInfo(root).isDir())
        return {};
    SkillSearch search(root, boundary);
    search.search(root, 1);
    return search.take();
}

std::vector<Skill> commandsIn(const QString &root, const QString &boundary) {
    if (!QFileInfo(root).isDir())
        return {};
    std::vector<Skill> commands;
    static const QRegularExpression blank(QStringLiteral("\\s"));
    try {
        for (const QString &path : filesBelow(root)) {
            if (!path.toLower().endsWith(QLatin1String(".md")))
                continue;
            const QString name = withoutMdEnding(path);
            if (name.isEmpty() || name.contains(blank))
                continue;
            try {
                commands.push_back(Skill::parseCommand(readFrontMatterFile(path, boundary), path, name));
            } catch (const RefusedFileError &refused) {
                logRefusedFile(refused);
            } catch (const NotUtf8Error &) {
                appLog(QStringLiteral("Skipped ") + path + QStringLiteral(", which isn't UTF-8 text"));
            }
        }
    } catch (const FileSystemError &error) {
        appLog(QStringLiteral("Failed to read commands in ") + root + QStringLiteral(": ") + error.message());
    }
    std::sort(commands.begin(), commands.end(),
              [](const Skill &a, const Skill &b) { return a.commandFile < b.commandFile; });
    return commands;
}

std::vector<Skill> discoverSkillsSync(const std::optional<QString> &project, const std::optional<QString> &home) {
    std::vector<std::pair<SkillScope, QString>> scopes;
    if (project)
        scopes.emplace_back(SkillScope::project, *project);
    if (home)
        scopes.emplace_back(SkillScope::user, *home);
    std::vector<Skill> found;
    for (const auto &[scope, base] : scopes) {
        for (const QString &root : rootsOf(scope).skills)
            for (const Skill &skill : skillsIn(joined(base, root), base))
                found.push_back(skill.inScope(scope));
        for (const QString &root : rootsOf(scope).commands)
            for (const Skill &skill : commandsIn(joined(base, root), base))
                found.push_back(skill.inScope(scope));
    }
    return found;
}

QCoro::Task<std::vector<Skill>> discoverSkills(std::optional<QString> project, std::optional<QString> home) {
    std::function<std::vector<Skill>(const StopToken &)> work = [project, home](const StopToken &) {
        return discoverSkillsSync(project, home);
    };
    co_return co_await runStoppable<std::vector<Skill>>(std::move(work));
}

std::vector<Skill> usableSkills(const std::vector<Skill> &discovered, const SkillFilter &enabled) {
    std::vector<Skill> kept;
    QSet<QString> names;
    for (const Skill &skill : discovered) {
        if (names.contains(skill.name) || !enabled(skill))
            continue;
        names.insert(skill.name);
        kept.push_back(skill);
    }
    std::sort(kept.begin(), kept.end(), [](const Skill &a, const Skill &b) { return a.name < b.name; });
    return kept;
}

QCoro::Task<std::vector<Skill>> loadSkills(std::optional<QString> project, SkillFilter enabled,
                                           std::optional<QString> home) {
    auto awaited = discoverSkills(std::move(project), std::move(home));
    const std::vector<Skill> discovered = co_await awaited;
    co_return usableSkills(discovered, enabled);
}

bool isShadowed(const Skill &skill, const std::vector<Skill> &skills, const SkillFilter &enabled) {
    for (const Skill &earlier : skills) {
        if (&earlier == &skill)
            return false;
        if (earlier.name == skill.name && enabled(earlier))
            return true;
    }
    return false;
}

QString newSkillRoot(const QString &base, SkillScope scope) {
    for (const QString &root : rootsOf(scope).skills)
        if (QFileInfo(joined(base, root)).isDir())
            return joined(base, root);
    return joined(base, QStringLiteral(".agents/skills"));
}

QString yamlValue(const QString &text) {
    static const QRegularExpression lineBreak(QStringLiteral("\\s*\\n\\s*"));
    static const QRegularExpression indicator(QStringLiteral("^[-?:,\\[\\]{}#&*!|>'\"%@`]"));
    const QString value = QString(text).replace(lineBreak, QStringLiteral(" "));
    const bool plain = !value.isEmpty() && !value.contains(QLatin1String(": ")) &&
                       !value.contains(QLatin1String(" #")) && !indicator.match(value).hasMatch() &&
                       !value.endsWith(u':');
    return plain ? value : QString::fromUtf8(toJsonBytes(Json(value)));
}

Skill createSkill(const QString &description, const QString &instructions, const QString &name, const QString &root,
                  SkillScope scope) {
    const QString folder = joined(root, name);
    if (QFileInfo(folder).isDir())
        throw FileSystemError(QStringLiteral("create"), folder, QStringLiteral("Already exists"));
    QStringList words = name.split(u'-');
    for (QString &word : words)
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    QString body = trimBlanks(instructions).toString();
    if (body.isEmpty())
        body = QStringLiteral("# ") + words.join(u' ') +
               QStringLiteral("\n\nDescribe here, step by step, what to do when this skill is used.");
    const QString content = QStringLiteral("---\nname: ") + name + QStringLiteral("\ndescription: ") +
                            yamlValue(trimBlanks(description).toString()) + QStringLiteral("\n---\n\n") + body + u'\n';
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("create"), folder, QStringLiteral("the folder can't be made"));
    writeStringAtomicallySync(folder + QStringLiteral("/SKILL.md"), content);
    return Skill::parse(content, folder, name).inScope(scope);
}

void deleteSkill(const Skill &skill) {
    if (skill.folder) {
        const QString folder = *skill.folder;
        const QFileInfo info(folder);
        // Removing recursively through a link would empty the linked folder, which may be the only
        // copy of the user's skill in their dotfiles.
        if (info.isSymLink()) {
            if (!QFile::remove(folder))
                throw FileSystemError(QStringLiteral("delete"), folder, QStringLiteral("the link can't be removed"));
            return;
        }
        if (info.exists() && !QDir(folder).removeRecursively())
            throw FileSystemError(QStringLiteral("delete"), folder, QStringLiteral("the folder can't be removed"));
        return;
    }
    if (skill.commandFile && QFileInfo::exists(*skill.commandFile) && !QFile::remove(*skill.commandFile))
        throw FileSystemError(QStringLiteral("delete"), *skill.commandFile,
                              QStringLiteral("the file can't be removed"));
}

}  // namespace pelto
