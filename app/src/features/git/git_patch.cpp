/*
 * Turns the split lines of one unified diff into a smaller one. Body lines are counted from the
 * first hunk header, and partialPatch tests the picked indexes against that same count, so every
 * index a caller passes must come from diffBodyLines or hunkChangeLines on the same text. Each
 * hunk is rebuilt by itself, and only a running line shift is carried from one to the next.
 */
#include "features/git/git_patch.h"

#include <QRegularExpression>

namespace pelto {

namespace {

qsizetype firstHunkLine(const QStringList &lines) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("@@")))
            return i;
    }
    return -1;
}

QString asContext(const QString &line) { return u' ' + line.mid(1); }

}  // namespace

QStringList diffBodyLines(const QString &diff) {
    QStringList lines = diff.split(u'\n');
    const qsizetype first = firstHunkLine(lines);
    if (first < 0)
        return {};
    lines = lines.mid(first);
    // A diff ending in a line feed splits into one extra empty item, which would otherwise count
    // as a body line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QSet<int> hunkChangeLines(const QString &diff, int header) {
    const QStringList body = diffBodyLines(diff);
    QSet<int> lines;
    // A negative header or one past the end gives an empty set, since the loop never starts.
    for (qsizetype i = qsizetype(header) + 1; header >= 0 && i < body.size(); ++i) {
        const QString &line = body[i];
        if (line.startsWith(QLatin1String("@@")))
            break;
        if (line.startsWith(u'+') || line.startsWith(u'-'))
            lines.insert(int(i));
    }
    return lines;
}

bool canApplyPartially(const QString &diff) {
    const qsizetype firstHunk = diff.indexOf(QLatin1String("\n@@"));
    if (firstHunk < 0)
        return false;
    // Only the text before the first hunk is searched, because a removed line "-- /dev/null" reads
    // "--- /dev/null" inside a hunk.
    const QStringView header = QStringView(diff).first(firstHunk);
    for (const QLatin1String marker : {QLatin1String("\nnew file mode"), QLatin1String("\ndeleted file mode"),
                                       QLatin1String("\n--- /dev/null"), QLatin1String("\n+++ /dev/null")}) {
        if (header.contains(marker))
            return false;
    }
    // The markers above begin with a line feed, so one on the very first line needs its own test.
    return !header.startsWith(QLatin1String("new file mode"));
}

std::optional<QString> partialPatch(const QString &diff, const QSet<int> &picked, bool reverse) {
    static const QRegularExpression header(QStringLiteral("^@@ -(\\d+)(?:,\\d+)? \\+(\\d+)(?:,\\d+)? @@(.*)$"));
    const QStringList lines = diff.split(u'\n');
    const qsizetype first = firstHunkLine(lines);
    if (first < 0)
        return std::nullopt;
    QStringList out = lines.mid(0, first);
    const QStringList body = diffBodyLines(diff);
    // Lines added minus lines removed by the hunks kept so far; a hunk left out adds nothing.
    qint64 shift = 0;
    bool keptAny = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QRegularExpressionMatch match = header.match(body[i]);
        if (!match.hasMatch())
            continue;
        const qint64 oldStart = match.capturedView(1).toLongLong();
        const qint64 newStart = match.capturedView(2).toLongLong();
        const QString heading = match.captured(3);
        QStringList hunk;
        qint64 oldCount = 0, newCount = 0;
        bool previousKept = false, hasPick = false;
        qsizetype j = i + 1;
        for (; j < body.size() && !body[j].startsWith(QLatin1String("@@")); ++j) {
            const QString &line = body[j];
            const bool isPicked = picked.contains(int(j));
            // The no-newline marker belongs to the line above it, so it stays or goes with that
            // line and enters neither count.
            if (line.startsWith(u'\\')) {
                if (previousKept)
                    hunk.append(line);
                continue;
            }
            previousKept = true;
            if (line.startsWith(u'+')) {
                if (isPicked) {
                    hunk.append(line), ++newCount, hasPick = true;
                } else if (reverse) {
                    // The new side already holds this unpicked addition, so it must be there as
                    // context or the patch would not match.
                    hunk.append(asContext(line)), ++oldCount, ++newCount;
                } else {
                    previousKept = false;
                }
            } else if (line.startsWith(u'-')) {
                if (isPicked) {
                    hunk.append(line), ++oldCount, hasPick = true;
                } else if (!reverse) {
                    hunk.append(asContext(line)), ++oldCount, ++newCount;
                } else {
                    previousKept = false;
                }
            } else {
                // An empty body line is taken as blank context and gets its leading space back.
                hunk.append(line.isEmpty() ? QStringLiteral(" ") : asContext(line)), ++oldCount, ++newCount;
            }
        }
        // Steps back one so that the loop's increment lands on the next hunk header.
        i = j - 1;
        if (!hasPick)
            continue;
        const qint64 start = reverse ? newStart : oldStart;
        // The side the patch is applied to keeps its own start and the other is derived. With -10
        // +11 and an earlier +1 hunk left out, shift is 0: forward gives -10 +10, reverse gives
        // -11 +11.
        const qint64 keptOld = reverse ? start - shift : start;
        const qint64 keptNew = reverse ? start : start + shift;
        out.append(
            QStringLiteral("@@ -%1,%2 +%3,%4 @@%5").arg(keptOld).arg(oldCount).arg(keptNew).arg(newCount).arg(heading));
        out.append(hunk);
        shift += newCount - oldCount;
        keptAny = true;
    }
    if (!keptAny)
        return std::nullopt;
    return out.join(u'\n') + u'\n';
}

}  // namespace pelto
