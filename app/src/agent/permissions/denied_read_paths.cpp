/*
 * Turns Read deny rules into a list of real paths that exist on disk. Each rule yields a glob and
 * an expression, and both go to one collector: a glob without wildcards is looked up directly, and
 * another is answered by walking the folder before its first wildcard and testing entries against
 * the expression. Both routes end in the same step, which resolves links, filters and removes
 * duplicates. The result list is shared by all rules, so the cap on paths spans them, while the
 * count of walked entries starts again for each walk.
 */
#include "agent/permissions/denied_read_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "agent/permissions/agent_rule_matchers.h"
#include "shared/core/file_paths.h"

namespace pelto::permissions {

namespace {

bool hasWildcard(const QString &segment) {
    return segment.contains(u'*') || segment.contains(u'?') || segment.contains(u'[');
}

class DeniedPaths {
public:
    // Without a project the real path stays empty, which switches off the project test in add().
    explicit DeniedPaths(const std::optional<QString> &project)
        : realProject_(project ? canonicalPath(normalizePath(*project)) : QString()) {}

    void cover(const QString &glob, const QRegularExpression &expression) {
        const QStringList segments = glob.split(u'/', Qt::SkipEmptyParts);
        qsizetype wild = 0;
        while (wild < segments.size() && !hasWildcard(segments[wild]))
            ++wild;
        const QString literal = u'/' + segments.mid(0, wild).join(u'/');
        if (wild == segments.size()) {
            add(literal);
            return;
        }
        if (QFileInfo(literal).isDir())
            walk(literal, expression);
    }

    // Moves the list out, so call it last.
    QStringList take() { return std::move(found_); }

private:
    // A folder that matches is hidden whole and not walked into; links are not followed, since
    // the rule names paths, and the real place of a linked match is what gets hidden.
    void walk(const QString &start, const QRegularExpression &expression) {
        // An explicit stack instead of recursion, so deep trees do not grow the call stack.
        QStringList pending{start};
        int walked = 0;
        while (!pending.isEmpty() && found_.size() < kMostHiddenPaths) {
            const QString folder = pending.takeLast();
            const QFileInfoList entries =
                QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo &entry : entries) {
                // Entries that do not match count too; reaching the limit ends this walk but keeps
                // what it found.
                if (++walked > kMostWalkedEntries)
                    return;
                const QString path = entry.absoluteFilePath();
                // The expression sees a lower-cased path, but add() gets the original spelling,
                // which a case-sensitive disk needs.
                if (expression.match(path.toLower()).hasMatch())
                    add(path);
                else if (entry.isDir() && !entry.isSymLink())
                    pending.append(path);
            }
        }
    }

    void add(const QString &path) {
        // With the project at /w/p, a match on /w or /w/p is dropped while /w/p/secrets is kept.
        const QString real = canonicalPath(path);
        // Covering the project, or a folder above it, would leave commands nothing to work on.
        if (real == QLatin1String("/") || (!realProject_.isEmpty() && isInsideFolder(realProject_, real)))
            return;
        if (found_.size() < kMostHiddenPaths && QFileInfo::exists(real) && !found_.contains(real))
            found_.append(real);
    }

    QString realProject_;
    QStringList found_;
};

}  // namespace

QStringList deniedReadPaths(const std::vector<ClaudePathRule> &rules, const std::optional<QString> &home,
                            const std::optional<QString> &project) {
    DeniedPaths denied(project);
    for (const ClaudePathRule &rule : rules) {
        if (rule.tool != ClaudePathTool::read || rule.pattern.isEmpty())
            continue;
        const std::optional<QString> glob = pathRuleGlob(rule, home, project);
        const std::optional<QRegularExpression> expression = pathRuleExpression(rule, home, project);
        // A rule that yields no glob or no expression is passed over, and the others still apply.
        if (glob && expression)
            denied.cover(normalizePath(*glob), *expression);
    }
    return denied.take();
}

}  // namespace pelto::permissions
