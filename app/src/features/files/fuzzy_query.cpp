/*
 * Scores how well a query's characters appear, in order, within a path, and ranks lists of paths
 * by that score. Each search runs twice, once from the start of the file name and once from the
 * start of the path, and the better result counts, with the file name winning a tie. Pure ASCII
 * input takes a path that compares characters in place; other input goes through a lower-cased
 * copy that maps back to the original positions. Both use the same points, so their scores can be
 * ranked together.
 */
#include "features/files/fuzzy_query.h"

#include "features/files/first_sorted.h"

namespace pelto::files {

namespace {

constexpr QChar matchSeparator = u'/';

bool isSeparator(QChar c) { return c == u'/' || c == u'\\' || c == u'_' || c == u'-' || c == u'.' || c == u' '; }

bool isAsciiCapital(char16_t c) { return c >= u'A' && c <= u'Z'; }

char16_t foldAscii(char16_t c) { return isAsciiCapital(c) ? char16_t(c + 32) : c; }

// A capital starts a word only after a character that is no capital: "fooBar" has a start at "B",
// but "HTTPServer" has none at "S".
bool isAsciiWordStart(QStringView path, qsizetype p) {
    if (p == 0)
        return true;
    return isSeparator(path[p - 1]) || (isAsciiCapital(path[p].unicode()) && !isAsciiCapital(path[p - 1].unicode()));
}

bool isCapital(QChar c) { return c.toUpper() == c && c.toLower() != c; }

bool isWordStart(QStringView path, qsizetype p) {
    if (p == 0)
        return true;
    const QChar before = path[p - 1];
    return isSeparator(before) || (isCapital(path[p]) && before == before.toLower());
}

// Without a "/" lastIndexOf gives -1, so the name starts at 0 and the whole path counts as the
// name.
qsizetype nameStartOf(QStringView path) { return path.lastIndexOf(matchSeparator) + 1; }

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

// The path lower-cased character by character, and for each code unit of the copy the position of
// the path character it came from.
struct LoweredPath {
    QString text;
    std::vector<qsizetype> origin;

    explicit LoweredPath(QStringView path) {
        text.reserve(path.size());
        origin.reserve(size_t(path.size()));
        for (qsizetype i = 0; i < path.size();) {
            // A surrogate pair is lowered as one character, as its halves have no case alone.
            // Lowering may also lengthen the text, and then each new unit gets the same origin.
            const qsizetype width = path[i].isHighSurrogate() && i + 1 < path.size() ? 2 : 1;
            const QString lower = path.sliced(i, width).toString().toLower();
            text += lower;
            origin.insert(origin.end(), size_t(lower.size()), i);
            i += width;
        }
    }
};

}  // namespace

FuzzyQuery::FuzzyQuery(const QString &text) {
    QString withoutSpaces = text;
    withoutSpaces.remove(u' ');
    query_ = withoutSpaces.toLower();
    ascii_ = isAscii(query_);
}

// Takes the first place for each query character and never goes back. For "ab" in "a/b.c" from 0,
// "a" earns 1 + 4 and "b" earns 3 + 4 as a word start in the name, so the score is 12 * 100 - 5 =
// 1195.
std::optional<qint64> FuzzyQuery::scoreFrom(QStringView path, qsizetype start, qsizetype nameStart,
                                            std::vector<qsizetype> *positions) const {
    qsizetype position = start;
    qsizetype previous = -1;
    qint64 points = 0;
    const qsizetype length = path.size();
    for (qsizetype q = 0; q < query_.size(); ++q) {
        const char16_t wanted = query_[q].unicode();
        while (position < length && foldAscii(path[position].unicode()) != wanted)
            ++position;
        if (position >= length) {
            if (positions)
                positions->clear();
            return std::nullopt;
        }
        if (positions)
            positions->push_back(position);
        points += position < nameStart ? 1 : 3;
        if (q > 0 && position == previous + 1)
            points += 5;
        if (isAsciiWordStart(path, position))
            points += 4;
        previous = position;
        ++position;
    }
    // One point outweighs 100 characters of length, so length mostly decides between paths with
    // equal points.
    return points * 100 - length;
}

std::optional<FuzzyMatch> FuzzyQuery::asciiMatch(QStringView path, bool wantPositions) const {
    const qsizetype nameStart = nameStartOf(path);
    const std::optional<qint64> nameOnly = scoreFrom(path, nameStart, nameStart, nullptr);
    const std::optional<qint64> full = nameStart > 0 ? scoreFrom(path, 0, nameStart, nullptr) : std::optional<qint64>();
    if (!nameOnly && !full)
        return std::nullopt;
    // For "ab" in "ab/xaxb" the name alone gives 593 and the whole path 1093, so the search starts
    // at 0.
    const qsizetype start = !full ? nameStart : !nameOnly ? 0 : (*nameOnly < *full ? 0 : nameStart);
    FuzzyMatch found;
    found.score = start == nameStart && nameOnly ? *nameOnly : *full;
    if (wantPositions)
        scoreFrom(path, start, nameStart, &found.indexes);
    return found;
}

std::optional<FuzzyMatch> FuzzyQuery::generalMatch(QStringView path, bool wantPositions) const {
    const LoweredPath lowered(path);
    const qsizetype nameStart = nameStartOf(path);
    // The name start in the lowered copy: its first code unit that came from the file name.
    const qsizetype loweredNameStart =
        std::lower_bound(lowered.origin.begin(), lowered.origin.end(), nameStart) - lowered.origin.begin();
    std::optional<FuzzyMatch> best;
    for (const qsizetype start : {loweredNameStart, qsizetype(0)}) {
        FuzzyMatch attempt;
        qint64 points = 0;
        qsizetype from = start;
        qsizetype previous = -1;
        bool matched = true;
        for (qsizetype q = 0; q < query_.size(); ++q) {
            const qsizetype found = lowered.text.indexOf(query_[q], from);
            if (found < 0) {
                matched = false;
                break;
            }
            const qsizetype original = lowered.origin[size_t(found)];
            points += original < nameStart ? 1 : 3;
            // Neighbours are judged in the lowered copy, while points for the name and word starts
            // use the original position.
            if (q > 0 && found == previous + 1)
                points += 5;
            if (isWordStart(path, original))
                points += 4;
            attempt.indexes.push_back(original);
            previous = found;
            from = found + 1;
        }
        if (!matched)
            continue;
        attempt.score = points * 100 - path.size();
        // The name is tried first, so the strict comparison keeps it on a tie.
        if (!best || attempt.score > best->score)
            best = std::move(attempt);
    }
    if (best && !wantPositions)
        best->indexes.clear();
    return best;
}

std::optional<FuzzyMatch> FuzzyQuery::match(QStringView path) const {
    if (query_.isEmpty())
        return FuzzyMatch{};
    // An ASCII query can still match a non-ASCII path, since some such characters lower to ASCII
    // letters; the Kelvin sign becomes "k".
    if (!ascii_ || !isAscii(path))
        return generalMatch(path, true);
    return asciiMatch(path, true);
}

std::optional<qint64> FuzzyQuery::score(QStringView path) const {
    if (query_.isEmpty())
        return 0;
    const std::optional<FuzzyMatch> found =
        !ascii_ || !isAscii(path) ? generalMatch(path, false) : asciiMatch(path, false);
    if (!found)
        return std::nullopt;
    return found->score;
}

std::vector<FuzzyResult> FuzzyQuery::best(const QStringList &paths, qsizetype count) const {
    struct Scored {
        qsizetype index;
        qint64 score;
    };
    std::vector<Scored> kept;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (const std::optional<qint64> found = score(paths[i]))
            kept.push_back({i, *found});
    }
    // A higher score compares as earlier, and equal scores keep the order of `paths`. An empty
    // query scores 0 everywhere and so returns the first `count` paths.
    const std::vector<Scored> top = firstSorted(kept, count, [](const Scored &a, const Scored &b) {
        return a.score > b.score ? -1 : a.score < b.score ? 1 : 0;
    });
    std::vector<FuzzyResult> results;
    results.reserve(top.size());
    for (const Scored &item : top) {
        const QString &path = paths[item.index];
        // Positions are worked out only for the chosen paths, which spares the others the extra
        // pass.
        std::optional<FuzzyMatch> found = match(path);
        results.push_back({found ? std::move(found->indexes) : std::vector<qsizetype>(), path, item.score});
    }
    return results;
}

}  // namespace pelto::files
