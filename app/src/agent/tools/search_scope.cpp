/*
 * Turns the loosely typed input of a search call into a folder, numbers and a file predicate, and
 * puts file lists in order. inputText and inputInteger replace unusable values with none or a
 * fallback instead of throwing. pathToAskFor builds on inputText and resolveSearchFolder, so a
 * prompt names the same folder that resolveSearchFolder gives for that input. searchExclusions and
 * sortedProjectFiles are coroutines that take their arguments by value, since a caller's
 * references could be gone when they resume.
 */
#include "agent/tools/search_scope.h"

#include <QDir>
#include <algorithm>

#include "agent/permissions/agent_rule_matchers.h"
#include "agent/permissions/agent_rules_loader.h"
#include "agent/permissions/path_access.h"
#include "agent/tools/file_tool_routines.h"
#include "shared/core/app_log.h"
#include "shared/core/file_paths.h"

namespace pelto::tools {

namespace {

// An empty home means the platform gave none; the process's current folder then keeps the result
// from being empty.
QString fallbackFolder() {
    const QString home = homeDirectory();
    return home.isEmpty() ? QDir::currentPath() : home;
}

}  // namespace

QString resolveSearchFolder(const std::optional<QString> &path, const std::optional<QString> &workingFolder) {
    QString folder;
    const QString trimmed = path ? path->trimmed() : QString();
    // Blank text and "." skip resolvePath and take the working folder as it was given; other text,
    // such as "src/../lib", is resolved.
    if (!trimmed.isEmpty() && trimmed != u'.')
        folder = resolvePath(trimmed, workingFolder);
    else
        folder = workingFolder.value_or(fallbackFolder());
    // The size test keeps the root: "/w/p/" becomes "/w/p", but "/" would otherwise become an
    // empty string.
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// The trim serves only the blank test. Callers get " src " with its spaces and must trim it
// themselves before using it as a path.
std::optional<QString> inputText(const Json &input, const char *key) {
    if (!input.is_object())
        return std::nullopt;
    const auto found = input.find(key);
    if (found == input.end() || !found->is_string())
        return std::nullopt;
    QString text = found->get<QString>();
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(std::move(text));
}

qint64 inputInteger(const Json &input, const char *key, qint64 fallback) {
    if (!input.is_object())
        return fallback;
    const auto found = input.find(key);
    if (found == input.end() || !found->is_number())
        return fallback;
    // Reading through double gives whole and fractional JSON numbers one path, so 12.5 and 12 both
    // end as 12.
    const double value = found->get<double>();
    // Converting a double that doesn't fit qint64 is undefined, so the range is tested first. The
    // negated form also catches NaN, which fails both comparisons and yields the fallback; 1e300
    // yields 1e12, and -1e300 the fallback.
    if (!(value > -1e12 && value < 1e12))
        return value > 0 ? qint64(1e12) : fallback;
    return qint64(value);
}

qint64 limitOf(const Json &input) { return inputInteger(input, "limit", kDefaultResultLimit); }

std::optional<QString> pathToAskFor(const QString &toolName, const Json &input,
                                    const std::optional<QString> &workingFolder) {
    static const QStringList searchTools = {"listDirectory", "glob", "grep", "repoMap", "codeNav"};
    if (!input.is_object())
        return std::nullopt;
    const std::optional<QString> path = inputText(input, "path");
    std::optional<QString> candidate;
    // Without a path, readFile leaves the candidate empty and nothing is asked. A search tool
    // still has a folder to work in then, so its branch passes the empty path on.
    if (toolName == QLatin1String("readFile")) {
        if (path)
            candidate = resolvePath(path->trimmed(), workingFolder);
    } else if (searchTools.contains(toolName)) {
        candidate = resolveSearchFolder(path, workingFolder);
    }
    if (!candidate || !needsAccessApproval(*candidate, workingFolder))
        return std::nullopt;
    return candidate;
}

QCoro::Task<std::optional<ExclusionTest>> searchExclusions(std::optional<QString> workingFolder) {
    if (!workingFolder)
        co_return std::nullopt;
    const QString homeText = homeDirectory();
    const std::optional<QString> home = homeText.isEmpty() ? std::nullopt : std::optional(homeText);
    try {
        // Deny and ask rules apply without approval, so no approved project entries are needed.
        QCoro::Task<permissions::LoadedAgentRules> loading =
            permissions::loadAgentCommandRules(*workingFolder, home, QSet<QString>());
        const permissions::LoadedAgentRules loaded = co_await loading;
        // Ask rules count like deny rules here: a file that would need a prompt is left out of the
        // search instead.
        std::vector<permissions::ClaudePathRule> candidates = loaded.rules.denyPaths;
        candidates.insert(candidates.end(), loaded.rules.askPaths.begin(), loaded.rules.askPaths.end());
        const bool anyRead = std::any_of(candidates.begin(), candidates.end(), [](const auto &rule) {
            return rule.tool == permissions::ClaudePathTool::read;
        });
        // None tells the caller that there is nothing to test, which differs from a predicate that
        // answers false for each file.
        if (!anyRead)
            co_return std::nullopt;
        const std::function<bool(const QString &)> matcher =
            permissions::pathRulesMatcher(candidates, home, workingFolder);
        // The search asks again with the real path of a file it reached through a link; where the
        // project's own folder is reached through a link, that path is matched as the project names it.
        const QString folder = normalizePath(*workingFolder);
        const QString realFolder = canonicalPath(folder);
        // The lambda holds its own copies, so the test stays usable after this coroutine has
        // ended.
        co_return ExclusionTest([matcher, folder, realFolder](const QString &path) {
            if (matcher(path))
                return true;
            const QString written = asWrittenUnder(path, folder, realFolder);
            // An unchanged path was already matched above, so the inequality saves a second run of
            // the matcher.
            return written != path && matcher(written);
        });
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to load the rules for a search: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// The clamp works on qint64 before narrowing, so 5000000000 becomes 1000 and can't wrap around in
// int.
int clampLimit(qint64 limit) { return int(std::clamp<qint64>(limit, 1, kMostResults)); }

// For a, b/c, b/d, z, c, a0, y the ordered start ends after z; the tail is sorted to a0, c, y and
// the merge gives a, a0, b/c, b/d, c, y, z. With a fully ordered list the tail is empty and both
// later steps do nothing.
void sortMostlyOrdered(QStringList &files) {
    const auto orderedEnd = std::is_sorted_until(files.begin(), files.end());
    std::sort(orderedEnd, files.end());
    std::inplace_merge(files.begin(), orderedEnd, files.end());
}

QCoro::Task<ProjectFiles> sortedProjectFiles(QString folder, GitFileLister gitFiles, ExistenceCheck check) {
    // listProjectFiles wants a lister without arguments, so the folder is bound here by copy.
    GitFileList gitList = [gitFiles = std::move(gitFiles), folder] { return gitFiles(folder); };
    QCoro::Task<ProjectFiles> listing = listProjectFiles(folder, std::move(gitList), check);
    ProjectFiles listed = co_await listing;
    sortMostlyOrdered(listed.files);
    co_return listed;
}

QString walkCutNote(const QString &what) {
    // The first arg call fills both places marked %1 with the limit, which leaves %2 for the verb.
    return QStringLiteral(
               "This folder isn't in a git repository and holds more than %1 files, so only the first "
               "%1 found were %2: the answer may miss files. To cover them all, give a smaller folder "
               "as `path`.")
        .arg(kProjectWalkLimit)
        .arg(what);
}

}  // namespace pelto::tools
