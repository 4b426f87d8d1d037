/*
 * Finds the stretch of a file most like a sought text and words the refusal that points to it.
 * Both texts are cut into lines, a stretch is scored at each candidate start, and the best one
 * that reaches the threshold wins. In a small search every start is a candidate; in a large one,
 * lines that occur exactly vote for the starts worth scoring. Lines are compared trimmed, but the
 * stretch is returned with the file's own indentation, since the reader is to copy it.
 */
#include "agent/tools/similar_text.h"

#include "agent/tools/character_pairs.h"
#include "shared/core/text_lines.h"
#include "shared/core/text_trim.h"

#include <QHash>
#include <algorithm>

namespace pelto::tools {

namespace {

// Counts line comparisons, that is, starts times sought lines: 3 sought lines in a file of 10,001
// lines have 9,999 starts and would need 29,997, so the vote is taken instead.
constexpr qsizetype comparisonBudget = 10000;
constexpr double enoughSimilarity = 0.7;
constexpr qsizetype longestQuote = 4000;
// Shorter lines (braces, "else", blank ones) are everywhere and would vote for every start.
constexpr qsizetype shortestVotingLine = 4;

// `trimmed` is a view into the caller's list of sought lines, which must outlive this.
struct SoughtLine {
    QStringView trimmed;
    std::vector<quint32> pairs;
    double weight = 0;
};

// Starts at which some longer sought line occurs exactly (trimmed), most votes first; earlier
// starts first among equal votes.
std::vector<qsizetype> votedStarts(const QStringList &fileLines, const std::vector<SoughtLine> &sought,
                                   qsizetype starts) {
    // A line may occur several times in the sought text, so each text keeps all its positions and
    // votes once for each.
    QHash<QStringView, std::vector<qsizetype>> soughtAt;
    for (qsizetype i = 0; i < qsizetype(sought.size()); ++i)
        if (sought[size_t(i)].trimmed.size() >= shortestVotingLine)
            soughtAt[sought[size_t(i)].trimmed].push_back(i);
    std::vector<int> votes(size_t(starts), 0);
    for (qsizetype h = 0; h < fileLines.size(); ++h) {
        const auto found = soughtAt.constFind(trimBlanks(fileLines[h]));
        if (found == soughtAt.constEnd())
            continue;
        for (qsizetype i : *found)
            if (h >= i && h - i < starts)
                ++votes[size_t(h - i)];
    }
    std::vector<qsizetype> voted;
    for (qsizetype s = 0; s < starts; ++s)
        if (votes[size_t(s)] > 0)
            voted.push_back(s);
    std::stable_sort(voted.begin(), voted.end(),
                     [&votes](qsizetype a, qsizetype b) { return votes[size_t(a)] > votes[size_t(b)]; });
    // Keeps the scoring within the budget: 3 sought lines leave room for 3,333 starts. A sought
    // text of more than 10,000 lines leaves room for none, and nothing is found.
    voted.resize(std::min(voted.size(), size_t(comparisonBudget / qsizetype(sought.size()))));
    return voted;
}

}  // namespace

std::optional<SimilarStretch> mostSimilarLines(const QString &fileText, const QString &sought) {
    const QStringList soughtLines = textLines(sought);
    const QStringList fileLines = textLines(fileText);
    const qsizetype n = soughtLines.size();
    // Later steps rely on this: with no sought lines `votedStarts` would divide by zero, and with
    // too few file lines `starts` would not be positive.
    if (n == 0 || fileLines.size() < n)
        return std::nullopt;
    const qsizetype starts = fileLines.size() - n + 1;

    std::vector<SoughtLine> lines;
    double totalWeight = 0;
    for (const QString &line : soughtLines) {
        const QStringView trimmed = trimBlanks(line);
        // The added 1 gives even a blank line some weight, so `totalWeight` can't be zero when the
        // score is divided by it.
        lines.push_back({trimmed, characterPairs(trimmed), double(trimmed.size() + 1)});
        totalWeight += lines.back().weight;
    }

    std::vector<qsizetype> candidates;
    if (n * starts <= comparisonBudget) {
        for (qsizetype s = 0; s < starts; ++s)
            candidates.push_back(s);
    } else {
        candidates = votedStarts(fileLines, lines, starts);
    }

    // A file line's pairs are made when a candidate first needs them, then kept.
    std::vector<std::optional<std::vector<quint32>>> filePairs(size_t(fileLines.size()));
    const auto score = [&](qsizetype start) {
        double sum = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const SoughtLine &line = lines[size_t(i)];
            const QStringView fileLine = trimBlanks(fileLines[start + i]);
            // Equal lines must be settled before the pairs are compared: a line of one character
            // has no pairs, and `dice` would give it 0 even against itself.
            if (fileLine == line.trimmed) {
                sum += line.weight;
                continue;
            }
            std::optional<std::vector<quint32>> &pairs = filePairs[size_t(start + i)];
            if (!pairs)
                pairs = characterPairs(fileLine);
            sum += dice(line.pairs, *pairs) * line.weight;
        }
        // A weighted mean. If a line of 36 characters matches and one of 2 has nothing in common,
        // the score is 37 / 40 = 0.925, well over the threshold.
        return sum / totalWeight;
    };

    std::optional<qsizetype> best;
    double bestScore = 0;
    for (qsizetype start : candidates) {
        const double candidateScore = score(start);
        // The strict comparison keeps the first of equal candidates: the earliest start when all
        // are scored, or the one with the most votes when they were voted for.
        if (candidateScore >= enoughSimilarity && (!best || candidateScore > bestScore)) {
            best = start;
            bestScore = candidateScore;
        }
    }
    if (!best)
        return std::nullopt;
    return SimilarStretch{*best + 1, *best + n, fileLines.mid(*best, n).join(u'\n')};
}

QString notFoundMessage(const QString &fileText, const QString &sought, const QString &path, const QString &what) {
    const QString missing = what + QStringLiteral(" isn't in ") + path + u'.';
    const std::optional<SimilarStretch> similar = mostSimilarLines(fileText, sought);
    if (!similar)
        return missing + QStringLiteral(" Read the file again and copy the text exactly, including whitespace.");
    const QString where = similar->first == similar->last
                              ? QStringLiteral("line %1").arg(similar->first)
                              : QStringLiteral("lines %1\u2013%2").arg(similar->first).arg(similar->last);
    // The limit is on the characters of the whole stretch, line breaks included; above it, the
    // message gives the line numbers alone.
    if (similar->text.size() <= longestQuote)
        return missing + QStringLiteral(" The most similar text in it, at ") + where + QStringLiteral(", is:\n```\n") +
               similar->text +
               QStringLiteral(
                   "\n```\nIf that's the text you meant, copy it exactly, including whitespace; otherwise "
                   "read the file again.");
    return missing + QStringLiteral(" The most similar text in it is at ") + where +
           QStringLiteral("; read those lines again and copy the text exactly, including whitespace.");
}

}  // namespace pelto::tools
