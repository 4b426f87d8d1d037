/*
 * Has highlight.js mark up code in a script worker and turns the HTML it returns into nodes.
 * `highlightedNodes` looks in the cache first, then awaits `html`, parses the markup and stores
 * the outcome, while `html` itself leaves the cache alone.
 */
#include "shared/rendering/code_highlighter.h"

namespace pelto {

CodeHighlighter::CodeHighlighter() : worker_(QStringLiteral(":/scripts/code_highlighter.js")) {}

CodeHighlighter &CodeHighlighter::shared() {
    static CodeHighlighter highlighter;
    return highlighter;
}

QCoro::Task<std::optional<QString>> CodeHighlighter::html(QString code, QString language) {
    if (language.isEmpty())
        co_return std::nullopt;
    ScriptLimits limits;
    limits.time = timeLimit;
    // The bound covers both arguments, so the language's length is added on top. For "plaintext"
    // that is 131072 + 9 = 131081, which lets code of exactly `largestCode` through and stops one
    // character more.
    limits.largestInput = largestCode + language.size();
    QCoro::Task<Result<QString, ScriptFailure>> calling =
        worker_.call(QStringLiteral("peltoHighlight"), {language, code}, limits);
    Result<QString, ScriptFailure> answer = co_await calling;
    if (!answer)
        co_return std::nullopt;
    co_return std::move(answer).value();
}

QCoro::Task<std::optional<HighlightNodes>> CodeHighlighter::highlightedNodes(QString code, QString language) {
    if (language.isEmpty())
        co_return std::nullopt;
    if (std::optional<std::optional<HighlightNodes>> known = cached(code, language))
        co_return std::move(*known);
    QCoro::Task<std::optional<QString>> highlighting = html(code, language);
    const std::optional<QString> markup = co_await highlighting;
    std::optional<HighlightNodes> nodes;
    if (markup)
        nodes = parseHighlightHtml(*markup);
    // None is stored as well, whether the worker failed or the markup did not parse, so the pair
    // is not tried again while its entry lasts.
    cache_.insert(Key(language, code), nodes);
    co_return nodes;
}

std::optional<std::optional<HighlightNodes>> CodeHighlighter::cached(const QString &code, const QString &language) {
    // The result is wrapped once more: a stored none comes back as a filled outer optional with an
    // empty inner one, which callers can tell from a pair that is not cached.
    if (const std::optional<HighlightNodes> *found = cache_.find(Key(language, code)))
        return *found;
    return std::nullopt;
}

}  // namespace pelto
