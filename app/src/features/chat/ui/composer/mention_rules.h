#pragma once
// How the message box reads what is being typed: a "/" command at the start of the text, an "@"
// mention at the caret, a "!" shell command and a "#" note. All of them are pure functions of the
// text, worked out again on every keystroke; the ranking of project files for a mention keeps the
// last answer, since a build that changes neither the query nor the file list would rank anew.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "shared/models/skill.h"

namespace pelto {

// An "@" mention being typed: what stands between the "@" and the caret, and where the "@" is.
struct Mention {
    QString query;
    int start = 0;
    bool operator==(const Mention &) const = default;
};

// A project file matched by a mention: its path relative to the folder and the positions of the
// path the fuzzy match used (none for an empty query).
struct RankedFile {
    std::vector<qsizetype> indexes;
    QString path;
    bool operator==(const RankedFile &) const = default;
};

inline constexpr qsizetype kMentionFileCount = 50;

// "# note" (a "#", white space, then the note over any number of lines): the note, trimmed.
std::optional<QString> noteIn(const QString &text);
// "!command": the command after the "!", trimmed, when there is one.
std::optional<QString> shellCommandIn(const QString &text);
// The mention whose "@" stands at the start of the text or after white space, with no white space
// between it and the caret; none for a caret outside the text.
std::optional<Mention> mentionBefore(const QString &text, int caret);
// For a text that is "/" and no white space: the commands whose names hold what follows the "/"
// (ignoring case), those that begin with it first, each group in the order given.
std::vector<Skill> matchingSkills(const QString &text, const std::vector<Skill> &commands);
// For a query that begins with "process:" in any case: what follows it, as typed.
std::optional<QString> processQueryOf(const QString &query);
// The best 50 files for a query; an empty query gives the shallowest paths, by lower-cased path
// within a depth.
std::vector<RankedFile> rankFileMatches(const QStringList &paths, const QString &query);

// The last ranking, kept while the same file list (the very same object) is asked with an equal
// query.
class FileRanking {
public:
    const std::vector<RankedFile> &rank(const std::shared_ptr<const QStringList> &paths, const QString &query);

private:
    std::shared_ptr<const QStringList> paths_;
    QString query_;
    std::vector<RankedFile> result_;
};

}  // namespace pelto
