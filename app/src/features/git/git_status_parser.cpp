/*
 * Turns the NUL-separated output of git's status (porcelain v2) and numstat into values. Header
 * items fill in the branch fields, and each entry item becomes one file change, its kind told by
 * its first character. A rename spreads over several items, so both loops move their index past
 * the extra ones. Malformed entries are skipped rather than reported.
 */
#include "features/git/git_status_parser.h"

#include "shared/core/file_name_text.h"

namespace pelto {

namespace {

// The text after the `spaces`-th space of an item, which is where git puts the path.
std::optional<QByteArrayView> afterSpaces(QByteArrayView item, int spaces) {
    // Starting at -1 makes the first search begin at 0. Only the counted spaces matter, so a path
    // may contain spaces itself.
    qsizetype at = -1;
    for (int i = 0; i < spaces; ++i) {
        at = item.indexOf(' ', at + 1);
        if (at < 0)
            return std::nullopt;
    }
    return item.sliced(at + 1);
}

// Added is tested first, so "AD" counts as added and ".D" as deleted; any other code is modified.
GitFileStatus statusOfCode(QByteArrayView code) {
    if (code.contains('A'))
        return GitFileStatus::added;
    if (code.contains('D'))
        return GitFileStatus::deleted;
    return GitFileStatus::modified;
}

// "+3" or "-1": the number after the sign, 0 when it does not parse.
qint64 signedCount(QByteArrayView word) { return word.size() > 1 ? parseGitCount(word.sliced(1)).value_or(0) : 0; }

// For "branch.ab +2 -1" the key is "branch.ab" and the rest "+2 -1", giving ahead 2 and behind 1.
// Unknown keys are ignored.
void readHeader(QByteArrayView header, GitStatusListing &listing) {
    const qsizetype space = header.indexOf(' ');
    const QByteArrayView key = space < 0 ? header : header.first(space);
    const QByteArrayView rest = space < 0 ? QByteArrayView() : header.sliced(space + 1);
    if (key == "branch.oid") {
        if (rest == "(initial)")
            listing.hasHead = false;
    } else if (key == "branch.head") {
        listing.branch = rest == "(detached)" ? std::nullopt : std::optional(fileNameText(rest));
    } else if (key == "branch.upstream") {
        listing.upstream = fileNameText(rest);
    } else if (key == "branch.ab") {
        const qsizetype gap = rest.indexOf(' ');
        if (gap > 0) {
            listing.ahead = signedCount(rest.first(gap));
            listing.behind = signedCount(rest.sliced(gap + 1));
        }
    }
}

// The code is at bytes 2 and 3, after the kind and a space; the length check keeps the slice in
// range.
QString codeOf(QByteArrayView item) { return item.size() >= 4 ? QString::fromLatin1(item.sliced(2, 2)) : QString(); }

}  // namespace

std::optional<qint64> parseGitCount(QByteArrayView text) {
    // Eighteen digits always fit a qint64, so the sum below cannot overflow. Signs and the "-" of
    // a binary file give none.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

GitStatusListing parseGitStatusListing(const QByteArray &output) {
    GitStatusListing listing;
    // The items are views into the output, so names are converted to text before they are stored.
    const QList<QByteArrayView> items = splitBytes(output, '\0');
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QByteArrayView item = items[i];
        if (item.isEmpty())
            continue;
        if (item.startsWith("# ")) {
            readHeader(item.sliced(2), listing);
            continue;
        }
        GitFileChange file;
        std::optional<QByteArrayView> path;
        switch (item.front()) {
        case '1':
            // Eight fields precede the path here; a rename has one more, its score, and a conflict
            // has ten.
            path = afterSpaces(item, 8);
            file.status = statusOfCode(item.size() >= 4 ? item.sliced(2, 2) : QByteArrayView());
            break;
        case '2':
            path = afterSpaces(item, 9);
            file.status = GitFileStatus::renamed;
            if (i + 1 < items.size() && !items[i + 1].isEmpty())
                file.oldPath = fileNameText(items[i + 1]);
            // The old path is skipped even when empty, or it would be read as an entry of its own.
            ++i;
            break;
        case 'u':
            path = afterSpaces(item, 10);
            file.status = GitFileStatus::conflicted;
            break;
        case '?':
            path = item.sliced(std::min<qsizetype>(2, item.size()));
            file.status = GitFileStatus::untracked;
            break;
        default:
            // Continues the loop, not just the switch, so nothing is added.
            continue;  // ignored files
        }
        if (!path || path->isEmpty())
            continue;
        file.path = fileNameText(*path);
        if (file.status == GitFileStatus::untracked) {
            file.code = QStringLiteral("??");
            file.unstaged = true;
            listing.untracked.append(file.path);
        } else if (file.status == GitFileStatus::conflicted) {
            file.code = codeOf(item);
            file.unstaged = true;
        } else {
            file.code = codeOf(item);
            // "M." is staged only, ".M" unstaged only and "MM" both.
            file.staged = file.code.size() == 2 && file.code[0] != u'.';
            file.unstaged = file.code.size() == 2 && file.code[1] != u'.';
        }
        listing.files.push_back(std::move(file));
    }
    return listing;
}

GitLineCounts parseGitNumstat(const QByteArray &output) {
    GitLineCounts counts;
    const QList<QByteArrayView> items = splitBytes(output, '\0');
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A path may hold tabs: only the first two separate fields.
        const QByteArrayView item = items[i];
        // In "3\t1\ta.txt" the tabs are at 1 and 3, so the path starts at 4.
        const qsizetype firstTab = item.indexOf('\t');
        const qsizetype secondTab = firstTab < 0 ? -1 : item.indexOf('\t', firstTab + 1);
        if (secondTab < 0)
            continue;
        QByteArrayView path = item.sliced(secondTab + 1);
        if (path.isEmpty()) {
            // A rename needs two more items, old path then new; a record cut short ends the
            // reading.
            if (i + 2 >= items.size())
                break;
            path = items[i + 2];
            i += 2;
        }
        if (path.isEmpty())
            continue;
        counts.insert(fileNameText(path),
                      GitLineCount{parseGitCount(item.first(firstTab)),
                                   parseGitCount(item.sliced(firstTab + 1, secondTab - firstTab - 1))});
    }
    return counts;
}

}  // namespace pelto
