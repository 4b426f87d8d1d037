/*
 * Works out, from a code block's text and language id alone, how the block is shortened, what file
 * name it is saved under and what page previews it. The functions share no state except one
 * extension table, which is built on first use and only read afterwards. Language ids are
 * lowercased before they are compared or looked up, so their case in the reply does not matter.
 * HTML is previewed as it stands, while SVG and mermaid code go through a builder that puts them
 * inside a complete document.
 */
#include "features/chat/ui/message/code_block.h"

#include <QHash>

#include "features/chat/ui/message/mermaid_diagram.h"

namespace pelto {

namespace {

// Only the first 30 lines of a long block are shown (and highlighted) until it is expanded.
constexpr int shownLines = 30;
// Must not drop below shownLines: collapsedCode() notes the cut position at the 30th break and
// uses it at the 60th, so a smaller value here would reach the cut with shownEnd still -1.
constexpr int collapsingBreaks = 60;

// The keys are lower case, so a caller has to lowercase the id first. The table is a
// function-local static, so the returned reference stays valid between calls.
const QHash<QString, QString> &extensionByLanguage() {
    static const QHash<QString, QString> table = [] {
        // Each extension with the language ids that get it, separated by spaces.
        const std::pair<const char *, const char *> rows[] = {
            {"py", "python py"},
            {"js", "javascript js"},
            {"mjs", "mjs"},
            {"ts", "typescript ts"},
            {"tsx", "tsx"},
            {"jsx", "jsx"},
            {"json", "json"},
            {"jsonc", "jsonc"},
            {"yaml", "yaml"},
            {"yml", "yml"},
            {"toml", "toml"},
            {"ini", "ini"},
            {"html", "html htm"},
            {"xml", "xml"},
            {"svg", "svg"},
            {"css", "css"},
            {"scss", "scss"},
            {"less", "less"},
            {"sh", "bash sh shell zsh"},
            {"fish", "fish"},
            {"ps1", "powershell ps1"},
            {"bat", "bat"},
            {"go", "go golang"},
            {"rs", "rust rs"},
            {"java", "java"},
            {"kt", "kotlin kt"},
            {"swift", "swift"},
            {"rb", "ruby rb"},
            {"php", "php"},
            {"c", "c"},
            {"h", "h"},
            {"cpp", "cpp c++ cc"},
            {"hpp", "hpp"},
            {"m", "objc objectivec"},
            {"cs", "csharp cs c#"},
            {"fs", "fsharp"},
            {"scala", "scala"},
            {"lua", "lua"},
            {"pl", "perl"},
            {"r", "r"},
            {"sql", "sql"},
            {"graphql", "graphql"},
            {"md", "markdown md"},
            {"mmd", "mermaid"},
            {"diff", "diff"},
            {"patch", "patch"},
            {"proto", "proto protobuf"},
            {"vue", "vue"},
            {"svelte", "svelte"},
            {"ex", "elixir"},
            {"erl", "erlang"},
            {"hs", "haskell"},
            {"clj", "clojure"},
            {"zig", "zig"},
            {"nim", "nim"},
            {"jl", "julia"},
            {"tex", "tex latex"},
            {"csv", "csv"},
            {"gradle", "gradle"},
            {"groovy", "groovy"},
            {"tf", "terraform"},
            {"hcl", "hcl"},
        };
        QHash<QString, QString> byLanguage;
        // A row with several ids fills several entries: "cpp c++ cc" is split into three keys that
        // all give "cpp". insert() replaces an existing key, so an id listed in two rows would get
        // the later row's extension.
        for (const auto &[extension, languages] : rows)
            for (const QString &language : QString::fromLatin1(languages).split(u' '))
                byLanguage.insert(language, QString::fromLatin1(extension));
        return byLanguage;
    }();
    return table;
}

// The ampersand has to go first: replaced last, it would also hit the entities just written and
// turn "&lt;" into "&amp;lt;". Quotes are left alone, so the result fits element text but not an
// attribute value.
QString escapeHtml(QString text) {
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

// The code goes in as markup, unescaped, because escaped it would show as source text instead of a
// picture.
QString svgPage(const QString &code) {
    return QStringLiteral(
               "<!doctype html>\n"
               "<html><head><meta charset=\"utf-8\"><title>SVG</title>\n"
               "<style>html, body { margin: 0; min-height: 100%; display: grid; place-items: center; "
               "background: #fff; }\n"
               "svg { max-width: 100vw; max-height: 100vh; }</style></head>\n"
               "<body>\n") +
           code + QStringLiteral("\n</body></html>\n");
}

// The browser turns the entities back into characters when it parses the page, so mermaid reads
// "A-->B" although the page holds "A--&gt;B". A module script runs after the document is parsed,
// so the pre element exists by the time mermaid looks for it.
QString mermaidPage(const QString &code) {
    return QStringLiteral(
               "<!doctype html>\n"
               "<html><head><meta charset=\"utf-8\"><title>Mermaid</title>\n"
               "<meta name=\"color-scheme\" content=\"light dark\">\n"
               "<style>body { margin: 24px; font-family: system-ui, sans-serif; } .mermaid { display: flex; "
               "justify-content: center; }</style>\n"
               "</head>\n"
               "<body>\n"
               "<pre class=\"mermaid\">\n") +
           escapeHtml(code) +
           QStringLiteral(
               "\n</pre>\n"
               "<script type=\"module\">\n"
               "import mermaid from '") +
           mermaidModuleAddress() +
           QStringLiteral(
               "';\n"
               "const dark = window.matchMedia('(prefers-color-scheme: dark)').matches;\n"
               "mermaid.initialize({ startOnLoad: true, theme: dark ? 'dark' : 'default' });\n"
               "</script>\n"
               "</body></html>\n");
}

}  // namespace

int codeLineCount(const QString &code) { return code.isEmpty() ? 0 : int(code.count(u'\n')) + 1; }

std::optional<QString> collapsedCode(const QString &code) {
    int breaks = 0;
    qsizetype shownEnd = -1;
    for (qsizetype at = code.indexOf(u'\n'); at >= 0; at = code.indexOf(u'\n', at + 1)) {
        ++breaks;
        // The position of the 30th break itself, so the cut text holds 30 lines and does not end
        // with a break.
        if (breaks == shownLines)
            shownEnd = at;
        // The scan stops at the 60th break, so a very long block costs no more than its first 60
        // lines.
        if (breaks >= collapsingBreaks && at + 1 < code.size())
            return code.first(shownEnd);
    }
    return std::nullopt;
}

QString codeFileName(const QString &language) {
    const QString lower = language.toLower();
    if (lower == u"dockerfile")
        return QStringLiteral("Dockerfile");
    if (lower == u"makefile" || lower == u"make")
        return QStringLiteral("Makefile");
    return QStringLiteral("snippet.") + extensionByLanguage().value(lower, QStringLiteral("txt"));
}

std::optional<QString> codePreviewHtml(const QString &code, const QString &language) {
    const QString lower = language.toLower();
    if (lower == u"html" || lower == u"htm")
        return code;
    // Only XML that is an SVG picture has something to show; any other XML would show as bare text.
    qsizetype start = 0;
    // Stops at the end of blank code, where sliced(start) is still valid and gives an empty view.
    while (start < code.size() && code[start].isSpace())
        ++start;
    if (lower == u"svg" || (lower == u"xml" && QStringView(code).sliced(start).startsWith(u"<svg")))
        return svgPage(code);
    if (isMermaidLanguage(lower))
        return mermaidPage(code);
    return std::nullopt;
}

}  // namespace pelto
