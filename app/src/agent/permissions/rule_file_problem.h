#pragma once
// A rules file, or a part of one, that was left out, with where it is, so the user can find and fix
// it while the rest of that file and the other files still apply.

#include <QString>

namespace pelto::permissions {

struct RuleFileProblem {
    QString what;  // "Failed to read the command rules in", "Skipped a prefix_rule call in", "Failed to read"
    QString file;  // empty while the reader does not know the file yet
    int line = 0;  // counted from 1; 0 when the whole file is meant
    QString why;

    bool operator==(const RuleFileProblem &) const = default;
    // "<what> <file>, line <n>: <why>", without the line when the whole file is meant.
    QString sentence() const {
        const QString where = line > 0 ? QStringLiteral("%1, line %2").arg(file).arg(line) : file;
        return what + u' ' + where + QStringLiteral(": ") + why;
    }
};

// The 1-based line of the character at `offset` in `text`.
inline int lineAt(QStringView text, qsizetype offset) {
    return static_cast<int>(text.first(qMin(offset, text.size())).count(u'\n')) + 1;
}

}  // namespace pelto::permissions
