/*
 * Builds the outline in two passes: the first reads each file, extracts its declarations, formats
 * their lines and counts names, and the second writes the text. An outline that fits the budget is
 * written whole. Otherwise each declaration is scored, and the best are offered to a selection
 * that charges their cost against the budget. Scoring has to wait until every file is counted,
 * because a name's score depends on how many files use and declare it. Both passes refer to files
 * and declarations by index, so the list of files must not change once ranking starts.
 */
#include "agent/tools/repo_map_job.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

#include "agent/tools/declarations.h"
#include "agent/tools/searchable_file.h"
#include "shared/core/file_name_text.h"

namespace pelto::tools {

namespace {

// Caps only the printed spaces. Finding the enclosing declarations uses the real indents, so
// deeper nesting is still told apart.
constexpr int deepestShownIndent = 8;
// Room for a file's path line and its "more" line, charged when its first declaration is chosen.
constexpr qsizetype fileLineRoom = 25;

// A file with declarations and what ranking needs of it.
struct MappedFile {
    QString path;
    std::vector<Symbol> symbols;
    QStringList lines;  // each declaration's outline line, "\n" included
    int width = 0;
    double focusScore = 0;
    double fileScore = 0;
};

QString outlineLine(const Symbol &symbol, int width) {
    return QString::number(symbol.line).rightJustified(width, u' ') + QStringLiteral("│ ") +
           QString(std::min(symbol.indent, deepestShownIndent), u' ') + symbol.signature + u'\n';
}

QString moreLine(int width, qsizetype leftOut) {
    return QString(width, u' ') + QStringLiteral("⋮ ") + QString::number(leftOut) + QStringLiteral(" more\n");
}

class Counts {
public:
    // Expects each identifier once per file, so the count is the number of files that use a name,
    // not its number of occurrences. The views point into the file's bytes, which are gone after
    // that file's turn, so a stored key needs its own copy.
    void addUses(const std::vector<QByteArrayView> &identifiers) {
        for (const QByteArrayView identifier : identifiers) {
            // A view for the look-up; the key is copied only when the identifier is new.
            const auto found = uses_.find(QByteArray::fromRawData(identifier.data(), identifier.size()));
            if (found == uses_.end())
                uses_.insert(identifier.toByteArray(), 1);
            else
                ++*found;
        }
    }
    // Duplicates within a file are dropped first: a file that declares "run" in three classes
    // still adds 1, which keeps this count in files, like the uses.
    void addDefinitions(const std::vector<Symbol> &symbols) {
        QStringList names;
        for (const Symbol &symbol : symbols) {
            if (symbol.name)
                names.append(*symbol.name);
        }
        names.removeDuplicates();
        for (const QString &name : names)
            ++definitions_[name];
    }

    // Names recur across files (every "run", every "build"), so each is scored once.
    double nameScore(const std::optional<QString> &name) {
        // Unnamed declarations and names of one or two characters get nothing, but their file's
        // focus score can still lift them.
        if (!name || name->size() < 3)
            return 0;
        // A stored score is not updated by later counts, so no name may be scored before all files
        // have been added.
        const auto known = scores_.constFind(*name);
        if (known != scores_.constEnd())
            return *known;
        // The default of 1 keeps the logarithm at 0 for an unknown name, and the one below
        // prevents a division by zero.
        const int used = uses_.value(name->toUtf8(), 1);
        const int defined = definitions_.value(*name, 1);
        // "EventBus" used in 41 files and declared in one scores ln(41) / 1 * 10, about 37.1.
        // "run" used and declared in all 41 scores ln(41) / 41 * 0.1, about 0.009. A name used in
        // a single file scores 0, since ln(1) is 0.
        const double score = std::log(double(used)) / double(defined) * distinctness(*name);
        scores_.insert(*name, score);
        return score;
    }

private:
    // The underscore test comes first, so "_loadAllFiles" gets 0.1 despite its inner capitals.
    // "fooBar" has 6 characters and gets 1, "EventBus" has 8 and gets 10, and "helper" has no
    // inner word and gets 0.1.
    static double distinctness(const QString &name) {
        static const QRegularExpression innerWord(QStringLiteral("[a-z0-9][A-Z]|[A-Za-z0-9]_[A-Za-z0-9]"));
        if (name.startsWith(u'_'))
            return 0.1;
        if (innerWord.match(name).hasMatch())
            return name.size() < 8 ? 1.0 : 10.0;
        return 0.1;
    }

    QHash<QByteArray, int> uses_;
    QHash<QString, int> definitions_;
    QHash<QString, double> scores_;
};

// The identifiers must be sorted, as the binary search relies on it. Identifiers match whole and
// with case, while the path matches any part without case: "feature_12" adds 100 for
// lib/feature_12.dart, and 50 more only if the file also uses that exact identifier.
double focusScoreOf(const QString &path, const std::vector<QByteArrayView> &identifiers,
                    const QStringList &focusWords) {
    double score = 0;
    const QString lowerPath = path.toLower();
    for (const QString &word : focusWords) {
        const QByteArray bytes = word.toUtf8();
        if (std::binary_search(identifiers.begin(), identifiers.end(), QByteArrayView(bytes)))
            score += 50;
        if (lowerPath.contains(word.toLower()))
            score += 100;
    }
    return score;
}

struct Candidate {
    qsizetype file;
    qsizetype symbol;
    double score;
};

// Chooses declarations, best first, while they fit: each with the declarations that enclose it.
class Selection {
public:
    Selection(const std::vector<MappedFile> &files, int budget) : files_(files), budget_(budget) {
        chosen_.reserve(files.size());
        for (const MappedFile &file : files)
            chosen_.emplace_back(file.symbols.size(), false);
        anyChosen_.assign(files.size(), false);
    }

    // Takes the whole group or nothing. A group that does not fit is passed over without ending
    // the selection, so a later, shorter one can still use the remaining room.
    void offer(const Candidate &candidate) {
        std::vector<bool> &chosen = chosen_[size_t(candidate.file)];
        // Already taken, perhaps as the encloser of a better declaration, so it must not be
        // charged twice.
        if (chosen[size_t(candidate.symbol)])
            return;
        const MappedFile &file = files_[size_t(candidate.file)];
        std::vector<qsizetype> group{candidate.symbol};
        int indentTaken = file.symbols[size_t(candidate.symbol)].indent;
        // Walks back to each nearest declaration with a smaller indent, until one at indent 0 is
        // reached. From a method at indent 4 it skips siblings at 4, takes the class at 2, then
        // the one at 0. Enclosers chosen before still lower the indent but cost nothing.
        for (qsizetype earlier = candidate.symbol - 1; earlier >= 0 && indentTaken > 0; --earlier) {
            const int indent = file.symbols[size_t(earlier)].indent;
            if (indent >= indentTaken)
                continue;
            indentTaken = indent;
            if (!chosen[size_t(earlier)])
                group.push_back(earlier);
        }
        // The first choice in a file pays for its path and a possible "more" line, so the finished
        // text stays within the budget although that line is written only in outline().
        qsizetype cost = anyChosen_[size_t(candidate.file)] ? 0 : file.path.size() + fileLineRoom;
        for (const qsizetype symbol : group)
            cost += file.lines[symbol].size();
        if (used_ + cost > budget_)
            return;
        used_ += cost;
        anyChosen_[size_t(candidate.file)] = true;
        for (const qsizetype symbol : group)
            chosen[size_t(symbol)] = true;
    }

    // The blocks of the files with chosen declarations, in path order, and how many there are.
    std::pair<QString, qsizetype> outline() const {
        QString text;
        qsizetype shown = 0;
        for (size_t index = 0; index < files_.size(); ++index) {
            if (!anyChosen_[index])
                continue;
            ++shown;
            const MappedFile &file = files_[index];
            text += file.path + u'\n';
            qsizetype leftOut = 0;
            for (size_t symbol = 0; symbol < file.symbols.size(); ++symbol) {
                if (chosen_[index][symbol])
                    text += file.lines[qsizetype(symbol)];
                else
                    ++leftOut;
            }
            if (leftOut > 0)
                text += moreLine(file.width, leftOut);
        }
        return {text, shown};
    }

private:
    // Held by reference: the files must outlive the selection and keep their order, since both
    // tables below are indexed the same way.
    const std::vector<MappedFile> &files_;
    qsizetype budget_;
    qsizetype used_ = 0;
    std::vector<std::vector<bool>> chosen_;
    std::vector<bool> anyChosen_;
};

RepoMapJobResult ranked(std::vector<MappedFile> &files, Counts &counts, int budget, const QStringList &focusWords,
                        const StopToken &stop) {
    std::vector<Candidate> candidates;
    for (size_t index = 0; index < files.size(); ++index) {
        MappedFile &file = files[index];
        QStringList names;
        for (const Symbol &symbol : file.symbols) {
            if (symbol.name)
                names.append(*symbol.name);
        }
        names.removeDuplicates();
        // Breaks ties between files: the focus score plus the score of each distinct name, so
        // repeating a name does not raise its file.
        file.fileScore = file.focusScore;
        for (const QString &name : names)
            file.fileScore += counts.nameScore(name);
        for (size_t symbol = 0; symbol < file.symbols.size(); ++symbol) {
            const std::optional<QString> &name = file.symbols[symbol].name;
            // Only a declaration whose name equals a focus word, case included, gets this; its
            // neighbours get just the file's focus score.
            const double named = name && focusWords.contains(*name) ? 200 : 0;
            candidates.push_back(
                {qsizetype(index), qsizetype(symbol), counts.nameScore(name) + file.focusScore + named});
        }
    }
    // The files are in path order, so after the scores the file's index stands for its path.
    std::sort(candidates.begin(), candidates.end(), [&files](const Candidate &a, const Candidate &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.file == b.file)
            return a.symbol < b.symbol;
        const double scoreA = files[size_t(a.file)].fileScore, scoreB = files[size_t(b.file)].fileScore;
        if (scoreA != scoreB)
            return scoreA > scoreB;
        return a.file < b.file;
    });
    Selection selection(files, budget);
    for (size_t at = 0; at < candidates.size(); ++at) {
        // Also true at the first candidate, which catches a stop that came during the sort. The
        // empty result drops what was chosen so far.
        if (at % 4096 == 0 && stop.stopRequested())
            return {};
        selection.offer(candidates[at]);
    }
    RepoMapJobResult result;
    std::tie(result.map, result.shown) = selection.outline();
    // Holds whenever this runs: the whole outline was over the budget, and the selection charges
    // at least the real length, so something is left out.
    result.truncated = true;
    return result;
}

}  // namespace

RepoMapJobResult RepoMapJob::run(const StopToken &stop) const {
    RepoMapJobResult result;
    Counts counts;
    std::vector<MappedFile> mapped;
    for (const FilePair &pair : files) {
        if (stop.stopRequested())
            return result;
        const std::optional<QByteArray> bytes = searchableBytes(fileNameBytes(pair.absolute), kLargestMappedFile,
                                                                confinedTo, keptOut ? &*keptOut : nullptr);
        // Files that give no bytes are not counted as read. Those without declarations are
        // counted, but their identifiers add nothing to the uses.
        if (!bytes)
            continue;
        ++result.mapped;
        std::vector<Symbol> symbols = extractSymbolsFromUtf8(pair.relative, *bytes);
        if (symbols.empty())
            continue;
        const std::vector<QByteArrayView> identifiers = distinctIdentifiers(*bytes);
        counts.addUses(identifiers);
        counts.addDefinitions(symbols);
        MappedFile file{pair.relative, std::move(symbols), {}, 0, 0, 0};
        file.focusScore = focusScoreOf(file.path, identifiers, focusWords);
        // The last declaration is taken to have the highest line number, so its digits plus two
        // blanks fit all the others. The list is not empty here.
        file.width = int(QString::number(file.symbols.back().line).size()) + 2;
        for (const Symbol &symbol : file.symbols)
            file.lines.append(outlineLine(symbol, file.width));
        mapped.push_back(std::move(file));
    }
    std::stable_sort(mapped.begin(), mapped.end(),
                     [](const MappedFile &a, const MappedFile &b) { return a.path < b.path; });
    result.withSymbols = qsizetype(mapped.size());

    qsizetype fullLength = 0;
    // The exact length of the text written below, with one newline for each path and no "more"
    // lines.
    for (const MappedFile &file : mapped) {
        fullLength += file.path.size() + 1;
        for (const QString &line : file.lines)
            fullLength += line.size();
    }
    if (fullLength <= budget) {
        result.map.reserve(fullLength);
        for (const MappedFile &file : mapped)
            result.map += file.path + u'\n' + file.lines.join(QString());
        result.shown = result.withSymbols;
        return result;
    }
    RepoMapJobResult ranking = ranked(mapped, counts, budget, focusWords, stop);
    // The ranking starts from a fresh result, so both counts are carried over, also when a stop
    // left its map empty.
    ranking.mapped = result.mapped;
    ranking.withSymbols = result.withSymbols;
    return ranking;
}

}  // namespace pelto::tools
