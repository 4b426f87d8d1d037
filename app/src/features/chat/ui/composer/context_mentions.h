#pragma once
// The context an "@" can name besides files: the uncommitted changes, the branch's changes since it
// split from the default branch, what the chat's terminal shows, and a process of the computer.
// Which kinds a typed query offers, which terminal a mention reads, and reading the content once
// the user picks one, which goes to the model as an attachment.

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace pelto {

class GitClient;
class TerminalModel;
class TerminalTab;
struct TerminalTabs;

// In the order they are offered.
enum class ContextMention { diff, branch, terminal, process };
inline constexpr ContextMention kContextMentions[] = {ContextMention::diff, ContextMention::branch,
                                                      ContextMention::terminal, ContextMention::process};

enum class ContextMentionProblem { noChanges, noBaseBranch, onBaseBranch, emptyTerminal, failed };

// Exactly one of the two, except for a process, which is never read.
struct ContextMentionContent {
    std::optional<ContextMentionProblem> problem;
    std::optional<QString> text;
    bool operator==(const ContextMentionContent &) const = default;
};

inline constexpr int kTerminalTailLines = 400;
inline constexpr qsizetype kTerminalTailCharacters = 80000;

// "diff", "branch", "terminal", "process": what is typed after the "@".
QString contextMentionName(ContextMention kind);
std::optional<ContextMention> contextMentionNamed(const QString &name);
// "noChanges" and so on, as the probe prints a problem.
QString contextMentionProblemName(ContextMentionProblem problem);

// The kinds whose names begin with the query (ignoring case), in their order; the git kinds only in
// a repository, the terminal only when one is at hand.
std::vector<ContextMention> matchingContextMentions(const QString &query, bool terminalAtHand, bool inRepository);

// The terminal a "terminal" mention reads: the active tab when it works in the folder, else the
// last tab that does, else the active tab wherever it is. Folders compare as Linux paths do, by
// their exact characters: two projects whose names differ only in case are two projects.
std::shared_ptr<TerminalTab> terminalFor(const TerminalTabs &tabs, const QString &folder);

// A terminal's scroll-back and screen as text, one line each; a row the terminal wrapped is joined
// with the row it continues on.
QString terminalText(const TerminalModel &terminal);
// The last 400 lines that are not blank at the ends, each without its trailing blanks, and at most
// the last 80,000 characters of them, marked as cut.
QString terminalTail(const QString &text);

// What a picked mention attaches, read in `folder`. `terminal` is the text of the terminal the
// mention reads, none when there is no terminal. A git failure gives `failed`.
QCoro::Task<ContextMentionContent> readContextMention(ContextMention kind, QString folder,
                                                      std::shared_ptr<const GitClient> git,
                                                      std::optional<QString> terminal);

}  // namespace pelto
