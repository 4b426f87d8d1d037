#pragma once
// Ranks paths against what the user types: the query's characters must appear in the path in
// order, and matches in the file name, at word starts and in runs score higher; shorter paths win
// among equal points. Go-to-file, the composer's file mentions and the command palette rank with
// it and highlight the positions it gives. ASCII paths are scanned in place without allocating;
// other paths are lower-cased once, with a map back to the path's own positions, because lower-
// casing can change a text's length.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace pelto::files {

struct FuzzyMatch {
    std::vector<qsizetype> indexes;  // per query character, its position in the path (UTF-16)
    qint64 score = 0;
    bool operator==(const FuzzyMatch &) const = default;
};

struct FuzzyResult {
    std::vector<qsizetype> indexes;
    QString path;
    qint64 score = 0;
    bool operator==(const FuzzyResult &) const = default;
};

inline constexpr qsizetype kFuzzyBestCount = 50;

class FuzzyQuery {
public:
    // Spaces (U+0020 only) removed, then lower-cased.
    explicit FuzzyQuery(const QString &text);

    const QString &text() const { return query_; }

    // None when the path does not match; an empty query matches every path with score 0.
    std::optional<FuzzyMatch> match(QStringView path) const;
    // The score `match` gives, without positions.
    std::optional<qint64> score(QStringView path) const;
    // The best matches, highest score first, equal scores in input order.
    std::vector<FuzzyResult> best(const QStringList &paths, qsizetype count = kFuzzyBestCount) const;

private:
    std::optional<qint64> scoreFrom(QStringView path, qsizetype start, qsizetype nameStart,
                                    std::vector<qsizetype> *positions) const;
    std::optional<FuzzyMatch> generalMatch(QStringView path, bool wantPositions) const;
    std::optional<FuzzyMatch> asciiMatch(QStringView path, bool wantPositions) const;

    QString query_;
    bool ascii_ = true;
};

}  // namespace pelto::files
