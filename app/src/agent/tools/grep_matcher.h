#pragma once
// A grep pattern compiled for one search worker: PCRE2 on UTF-8 bytes, just-in-time compiled, with
// a bound on the work of one match so a pattern that backtracks catastrophically (a repeat inside
// a repeat on a long line) fails at that bound instead of running on. A pattern without special
// characters is searched as plain bytes. Not shared between threads: each worker compiles its own.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace pelto::tools {

struct GrepPatternOptions {
    bool ignoreCase = false;
    bool multiline = false;  // "^" and "$" at line ends, "." across lines
    // The most backtracking steps one match may take before it gives up.
    uint32_t matchLimit = 10'000'000;
};

// Where a match was found in a subject, in bytes.
struct GrepMatchSpan {
    qsizetype start = 0;
    qsizetype end = 0;
};

class GrepMatcher {
public:
    // The outcome of one search: a match, none, or the match bound reached.
    enum class Outcome { found, none, limitReached };

    // The compiled pattern, or the compiler's message.
    static std::unique_ptr<GrepMatcher> compile(const QString &pattern, const GrepPatternOptions &options,
                                                QString *errorMessage);
    ~GrepMatcher();
    GrepMatcher(const GrepMatcher &) = delete;
    GrepMatcher &operator=(const GrepMatcher &) = delete;

    // The first match in `subject` (valid UTF-8) that starts at or after `from`; `span` receives it.
    Outcome find(QByteArrayView subject, qsizetype from, GrepMatchSpan &span) const;

    // True when the pattern is plain text that cannot match across a line end.
    bool isLiteral() const { return !literal_.isEmpty(); }

    // False when `text` cannot hold a match: it lacks a run of plain characters that every match
    // contains. Much faster than a search when the pattern starts with something common.
    bool mayMatch(QByteArrayView text) const;

private:
    GrepMatcher() = default;
    struct Engine;
    std::unique_ptr<Engine> engine_;
    QByteArray literal_;
    QByteArray required_;
};

// The longest run of plain characters (at least three bytes) that every match of `pattern` must
// contain, or empty when none is sure: alternatives, runs inside groups and characters made
// optional or repeated by a quantifier are never taken.
QByteArray requiredLiteral(const QString &pattern);

}  // namespace pelto::tools
