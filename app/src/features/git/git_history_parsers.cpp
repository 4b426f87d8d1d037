/*
 * Builds the history records from git's separator-delimited and porcelain output. Log records,
 * refs and stashes are split at control characters, name-status output at NUL bytes, and blame is
 * read line by line with state carried between lines. A record with too few fields is skipped, so
 * one broken piece does not cost the rest. parseGitLog goes through parseGitCommitFields, which in
 * turn uses parseGitDecorations and gitTimeFromSeconds. The field positions here must match the
 * format strings given to git.
 */
#include "features/git/git_history_parsers.h"

#include <QRegularExpression>
#include <algorithm>

#include "features/git/git_status_parser.h"
#include "shared/core/file_name_text.h"

namespace pelto {

namespace {

QString trimmedEnd(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString trimmedStart(const QString &text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// Sort key for decorations: whatever marks HEAD, then local branches, remote branches and tags.
int rankOf(const GitRef &ref) {
    if (ref.pointsToHead || ref.kind == GitRefKind::head)
        return 0;
    switch (ref.kind) {
    case GitRefKind::local:
        return 1;
    case GitRefKind::remote:
        return 2;
    default:
        return 3;
    }
}

// The first number that `pattern` captures in `text`, 0 without a match.
qint64 firstCount(const QRegularExpression &pattern, const QString &text) {
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? parseGitCount(match.capturedView(1).toLatin1()).value_or(0) : 0;
}

}  // namespace

// The sign is left out of the digit check only; the conversion reads the whole text, so "-60" is a
// minute before the epoch. Empty, malformed or overlong text gives the epoch start.
QDateTime gitTimeFromSeconds(QStringView text) {
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    // Twelve digits reach far past any real commit; more would only overflow the date arithmetic.
    qint64 seconds = 0;
    if (!digits.isEmpty() && digits.size() <= 12 &&
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        seconds = text.toLongLong();
    return QDateTime::fromSecsSinceEpoch(seconds);
}

// Expects hash, parents, author name, e-mail, seconds and decorations, in this order. With fewer
// than six fields the commit comes back empty. The subject is left for the caller to fill.
GitCommit parseGitCommitFields(const QStringList &fields) {
    GitCommit commit;
    if (fields.size() < 6)
        return commit;
    commit.hash = fields[0];
    commit.parents = fields[1].split(u' ', Qt::SkipEmptyParts);
    commit.authorName = fields[2];
    commit.authorEmail = fields[3];
    commit.authorTime = gitTimeFromSeconds(fields[4]);
    commit.refs = parseGitDecorations(fields[5]);
    return commit;
}

std::vector<GitCommit> parseGitLog(const QString &output) {
    std::vector<GitCommit> commits;
    const QString unit = QString(QChar(kGitUnitSeparator));
    for (const QString &record : output.split(QChar(kGitRecordSeparator))) {
        // Line breaks between records would otherwise become part of the next hash.
        QStringList fields = trimmedStart(record).split(QChar(kGitUnitSeparator));
        if (fields.size() < 7)
            continue;
        GitCommit commit = parseGitCommitFields(fields);
        // The subject is the last field, so separators inside it only produce extra pieces, which
        // are joined again here.
        commit.subject = trimmedEnd(fields.mid(6).join(unit));
        commits.push_back(std::move(commit));
    }
    return commits;
}

// Expects full reference names: an entry without a known refs/ prefix is dropped. "HEAD ->
// refs/heads/main, tag: refs/tags/v1" becomes local main, pointing to head, and tag v1.
std::vector<GitRef> parseGitDecorations(const QString &decorations) {
    std::vector<GitRef> refs;
    for (const QString &piece : decorations.split(QStringLiteral(", "))) {
        QString entry = piece.trimmed();
        if (entry.isEmpty())
            continue;
        bool pointsToHead = false;
        if (entry.startsWith(QLatin1String("HEAD -> "))) {
            entry = entry.mid(8);
            pointsToHead = true;
        } else if (entry == QLatin1String("HEAD")) {
            // A bare HEAD is a detached one, so it has no name.
            refs.push_back(GitRef{GitRefKind::head, QString(), false});
            continue;
        }
        if (entry.startsWith(QLatin1String("tag: ")))
            entry = entry.mid(5);
        if (entry.startsWith(QLatin1String("refs/heads/"))) {
            refs.push_back(GitRef{GitRefKind::local, entry.mid(11), pointsToHead});
        } else if (entry.startsWith(QLatin1String("refs/remotes/"))) {
            // A remote's HEAD only stands for one of its other branches and would show up as a
            // branch of its own.
            if (!entry.endsWith(QLatin1String("/HEAD")))
                refs.push_back(GitRef{GitRefKind::remote, entry.mid(13), pointsToHead});
        } else if (entry.startsWith(QLatin1String("refs/tags/"))) {
            refs.push_back(GitRef{GitRefKind::tag, entry.mid(10), pointsToHead});
        }
    }
    // Stable, so refs of equal rank keep the order in which git listed them.
    std::stable_sort(refs.begin(), refs.end(), [](const GitRef &a, const GitRef &b) { return rankOf(a) < rankOf(b); });
    return refs;
}

// Reads a flat run of NUL-separated tokens: a status, then one path, or two for a rename or copy.
// The line counts come from the separate numstat output and are matched by path.
std::vector<GitFileChange> parseGitNameStatus(const QByteArray &nameStatus, const QByteArray &numstat) {
    const GitLineCounts counts = parseGitNumstat(numstat);
    std::vector<GitFileChange> files;
    const QList<QByteArrayView> tokens = splitBytes(nameStatus, '\0');
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QByteArrayView token = tokens[i];
        // Skips the empty piece after the final NUL and a status whose path is missing.
        if (token.isEmpty() || i + 1 >= tokens.size())
            continue;
        GitFileChange file;
        file.unstaged = true;
        const char letter = token.front();
        // The letter is followed by a similarity score, as in R100, so only the first character is
        // compared. The old path comes first, the new one second.
        if (letter == 'R' || letter == 'C') {
            if (i + 2 >= tokens.size())
                continue;
            file.path = fileNameText(tokens[i + 2]);
            if (letter == 'R') {
                file.status = GitFileStatus::renamed;
                file.oldPath = fileNameText(tokens[i + 1]);
            } else {
                // A copy leaves its source in place, so it counts as a new file and no old path is
                // kept.
                file.status = GitFileStatus::added;
            }
            // Together with the loop's own step this passes all three tokens.
            i += 2;
        } else {
            // Letters not named here, such as T for a type change, read as modified.
            file.status = letter == 'A'   ? GitFileStatus::added
                          : letter == 'D' ? GitFileStatus::deleted
                          : letter == 'U' ? GitFileStatus::conflicted
                                          : GitFileStatus::modified;
            file.path = fileNameText(tokens[i + 1]);
            i += 1;
        }
        // Looked up by the new path, so for a rename the numstat parser must use the new path as
        // its key too.
        const auto count = counts.constFind(file.path);
        if (count != counts.cend()) {
            file.additions = count->additions;
            file.deletions = count->deletions;
        }
        files.push_back(std::move(file));
    }
    return files;
}

// A ref line holds name, hash, upstream, tracking text and head mark; a stash line holds selector,
// hash and subject. Lines with fewer fields, such as the empty one after the last line break, are
// skipped.
GitRefs parseGitRefs(const QString &refsOutput, const QString &stashOutput) {
    static const QRegularExpression ahead(QStringLiteral("ahead (\\d+)"));
    static const QRegularExpression behind(QStringLiteral("behind (\\d+)"));
    GitRefs refs;
    const QString unit = QString(QChar(kGitUnitSeparator));
    for (const QString &line : refsOutput.split(u'\n')) {
        const QStringList fields = line.split(QChar(kGitUnitSeparator));
        if (fields.size() < 5)
            continue;
        const QString &name = fields[0];
        if (name.startsWith(QLatin1String("refs/heads/"))) {
            GitBranchRef branch;
            branch.name = name.mid(11);
            branch.hash = fields[1];
            if (!fields[2].isEmpty())
                branch.upstream = fields[2];
            // "[ahead 2, behind 1]" gives 2 and 1; a side that is not mentioned stays 0.
            branch.ahead = firstCount(ahead, fields[3]);
            branch.behind = firstCount(behind, fields[3]);
            branch.isHead = fields[4].trimmed() == QLatin1String("*");
            refs.localBranches.push_back(std::move(branch));
        } else if (name.startsWith(QLatin1String("refs/remotes/"))) {
            if (!name.endsWith(QLatin1String("/HEAD")))
                refs.remoteBranches.append(name.mid(13));
        } else if (name.startsWith(QLatin1String("refs/tags/"))) {
            refs.tags.append(name.mid(10));
        }
    }
    for (const QString &line : stashOutput.split(u'\n')) {
        const QStringList fields = line.split(QChar(kGitUnitSeparator));
        if (fields.size() < 3)
            continue;
        // The subject comes last in the line but second in the record, and is joined again in case
        // it holds a separator.
        refs.stashes.push_back(GitStashEntry{fields[0], fields.mid(2).join(unit), fields[1]});
    }
    // Tags must arrive in ascending order for this to give the descending order the record
    // promises.
    std::reverse(refs.tags.begin(), refs.tags.end());
    return refs;
}

// Works as a small state machine: a commit line opens an entry, header lines add to that commit's
// keys, and the tab-led text line emits the entry and closes it. Lines outside an open entry are
// ignored.
std::vector<GitBlameLine> parseGitBlame(const QString &output) {
    static const QRegularExpression commitLine(QStringLiteral("^([0-9a-f]{40,64}) \\d+ (\\d+)(?: \\d+)?$"));
    std::vector<GitBlameLine> lines;
    std::optional<QString> current;
    qint64 lineNumber = 0;
    // Porcelain output gives a commit's author, time and summary only at its first appearance.
    QHash<QString, QHash<QString, QString>> headers;
    for (const QString &line : output.split(u'\n')) {
        if (!line.startsWith(u'\t')) {
            const QRegularExpressionMatch match = commitLine.match(line);
            if (match.hasMatch()) {
                current = match.captured(1);
                lineNumber = parseGitCount(match.capturedView(2).toLatin1()).value_or(0);
                if (!headers.contains(*current))
                    headers.insert(*current, {});
                continue;
            }
            if (!current)
                continue;
            const qsizetype space = line.indexOf(u' ');
            QHash<QString, QString> &keys = headers[*current];
            // The first value of a key wins. A header without a value, such as boundary, has no
            // space and is left out.
            if (space >= 1 && !keys.contains(line.left(space)))
                keys.insert(line.left(space), line.mid(space + 1));
            continue;
        }
        if (!current)
            continue;
        // Filled at the commit's first appearance, so its later lines get the same author, time
        // and summary.
        const QHash<QString, QString> &keys = headers[*current];
        GitBlameLine blame;
        blame.hash = *current;
        blame.author = keys.value(QStringLiteral("author"));
        blame.time = gitTimeFromSeconds(keys.value(QStringLiteral("author-time")));
        blame.summary = keys.value(QStringLiteral("summary"));
        blame.lineNumber = lineNumber;
        // Drops only the leading tab; the line's own indentation stays.
        blame.text = line.mid(1);
        lines.push_back(std::move(blame));
        // The next text line needs its own commit line, so a stray one cannot take over this hash
        // and number.
        current.reset();
    }
    return lines;
}

}  // namespace pelto
