#pragma once
// Syntax highlighting with highlight.js ids and class names, for code blocks in replies and for the
// editor. highlight.js itself (its common languages, from npm) runs in a script worker, so what is
// shown is what highlight.js makes of the code, off the UI thread. Answers are kept in one cache
// for the whole app, by language and code, so that a view rebuilt with the same code does not
// highlight it again. Use from the UI thread.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

#include "shared/core/recent_cache.h"
#include "shared/rendering/highlight_node.h"
#include "shared/rendering/script_worker.h"

namespace pelto {

class CodeHighlighter {
public:
    static constexpr qsizetype cacheEntries = 64;
    // Longer code is shown plain: the engine highlights some tens of KB a second, and a long job
    // would hold up every block behind it.
    static constexpr qsizetype largestCode = 128 * 1024;
    static constexpr std::chrono::milliseconds timeLimit{10000};

    CodeHighlighter();

    // The app's one highlighter and cache.
    static CodeHighlighter &shared();

    // highlight.js's HTML for the code in the language (a highlight.js id or alias, as written);
    // none for an empty or unknown language, code over the size bound, a failure or a time-out.
    // Not cached.
    QCoro::Task<std::optional<QString>> html(QString code, QString language);

    // The code as highlighted nodes, or none as `html` gives none; every answer, none included,
    // is cached. An empty language is never highlighted.
    QCoro::Task<std::optional<HighlightNodes>> highlightedNodes(QString code, QString language);

    // The cached answer for the pair, which becomes the most recently used; none when the pair is
    // not cached (the inner none: cached as not highlighted).
    std::optional<std::optional<HighlightNodes>> cached(const QString &code, const QString &language);

private:
    using Key = std::pair<QString, QString>;  // language, code
    ScriptWorker worker_;
    RecentCache<Key, std::optional<HighlightNodes>> cache_{cacheEntries};
};

}  // namespace pelto
