/*
 * Reads ignore files and turns each pattern into two ask rules. parseIgnorePatterns cleans one
 * file's lines and reshapes them so that pathRuleGlob looks for them in the project folder;
 * aiIgnoreRules merges the files, keeping the first of equal patterns.
 */
#include "agent/permissions/ai_ignore.h"

#include "shared/core/text_lines.h"
#include "shared/core/text_trim.h"

namespace pelto::permissions {

const QStringList &aiIgnoreFileNames() {
    static const QStringList names = {
        QStringLiteral(".cursorignore"), QStringLiteral(".clineignore"),   QStringLiteral(".geminiignore"),
        QStringLiteral(".aiderignore"),  QStringLiteral(".codeiumignore"), QStringLiteral(".rooignore"),
        QStringLiteral(".aiignore"),
    };
    return names;
}

QStringList parseIgnorePatterns(const QString &text) {
    QStringList patterns;
    for (const QString &line : textLines(text)) {
        QString pattern = trimBlanksEnd(line).toString();
        // Lines with "!" are dropped, so a file they would bring back still needs asking. The test
        // runs before leading blanks are trimmed: " #x" is a pattern, "#x" a comment.
        if (trimBlanks(pattern).isEmpty() || pattern.startsWith(u'#') || pattern.startsWith(u'!'))
            continue;
        if (pattern.size() > 1 && pattern[0] == u'\\' && (pattern[1] == u'#' || pattern[1] == u'!'))
            pattern.remove(0, 1);
        pattern = trimBlanks(pattern).toString();
        if (pattern.startsWith(u'/')) {
            // In a path rule "//x" is absolute and "~/x" lies in the home folder. A single slash,
            // or "./" in front of the tilde, keeps both inside the project.
            qsizetype slashes = 0;
            while (slashes < pattern.size() && pattern[slashes] == u'/')
                ++slashes;
            pattern = u'/' + pattern.sliced(slashes);
        } else if (pattern.startsWith(u'~')) {
            pattern.prepend(QStringLiteral("./"));
        }
        patterns.append(pattern);
    }
    return patterns;
}

AgentCommandRules aiIgnoreRules(const QStringList &texts) {
    QStringList patterns;
    for (const QString &text : texts)
        for (const QString &pattern : parseIgnorePatterns(text))
            if (!patterns.contains(pattern))
                patterns.append(pattern);
    AgentCommandRules rules;
    for (const QString &pattern : patterns)
        rules.askPaths.push_back({ClaudePathTool::read, pattern});
    for (const QString &pattern : patterns)
        rules.askPaths.push_back({ClaudePathTool::edit, pattern});
    return rules;
}

}  // namespace pelto::permissions
