/*
 * Formats a checker's problem as one line of text and finds the problems a later check adds, by
 * counting equal ones under a key without their position.
 */
#include "agent/tools/diagnostic.h"

#include <QHash>

namespace pelto::tools {

namespace {

constexpr qsizetype summaryMessageLimit = 300;

QString problemKey(const Diagnostic &d) {
    // The fields are joined with a separator that no checker's text holds.
    return QStringList{d.path.value_or(QString()), d.severity, d.code.value_or(QString()), d.message}.join(QChar(0));
}

}  // namespace

QString Diagnostic::summary() const {
    // A cut message has 301 characters, as the ellipsis comes on top of the limit.
    const QString shown = message.size() > summaryMessageLimit ? message.left(summaryMessageLimit) + u'…' : message;
    QString out = QStringLiteral("%1:%2 %3: %4").arg(line).arg(column).arg(severity, shown);
    if (code)
        out += QStringLiteral(" [") + *code + u']';
    return out;
}

std::vector<Diagnostic> newDiagnostics(const std::vector<Diagnostic> &before, const std::vector<Diagnostic> &after) {
    QHash<QString, qsizetype> counts;
    for (const Diagnostic &d : before)
        ++counts[problemKey(d)];
    std::vector<Diagnostic> out;
    for (const Diagnostic &d : after) {
        // A key unseen in `before` starts at zero here; each match uses up one earlier occurrence,
        // so the surplus is reported.
        qsizetype &count = counts[problemKey(d)];
        if (count > 0)
            --count;
        else
            out.push_back(d);
    }
    return out;
}

}  // namespace pelto::tools
