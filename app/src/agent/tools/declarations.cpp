/*
 * Finds the lines of a source text that declare something and gives each one's indent, line
 * number, name and shortened signature. The path's extension picks a group of regular expressions;
 * an extension without a group yields no symbols. The text is cut into lines as UTF-8 bytes, which
 * pass in order through one scanner that remembers open block comments and Python docstrings.
 * Cheap byte tests drop most candidates before the compiled patterns run, and only a matching line
 * becomes a QString. Tables are built once and shared, while the compiled line patterns are kept
 * per thread.
 */
#include "agent/tools/declarations.h"

#include <QHash>
#include <QRegularExpression>
#include <array>
#include <memory>

#include "agent/tools/grep_matcher.h"
#include "shared/core/text_trim.h"

namespace pelto::tools {

namespace {

// The patterns are written with ECMAScript's meaning of "\s", which takes in the Unicode spaces
// and the byte-order mark; PCRE2 without Unicode properties knows only the ASCII ones (and with
// them would widen "\w" too), so "\s" is spelled out as a class before compiling.
QString withScriptSpaces(const char *pattern, bool braceEscapes) {
    static const QString braced = QStringLiteral(
        "[\\t\\n\\x0b\\f\\r "
        "\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}]");
    static const QString unicode =
        QStringLiteral("[\\t\\n\\x0b\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff]");
    QString text = QString::fromLatin1(pattern);
    text.replace(QStringLiteral("\\s"), braceEscapes ? braced : unicode);
    return text;
}

// At least one word and a space must stand before the name, so a bare call "f(x)" doesn't match.
// After the parenthesis, the line must either hold "=>" or not end in a semicolon: "int f(int a)
// {" and "int f() => 1;" match, "int f(int a);" doesn't.
const char *const cLikeFunction =
    R"(^\s*(?:@\w+(?:\([^)]*\))?\s+)*(?:[\w$<>\[\]?,.*&:]+\s+)+[\w$~]+\s*(?:<[^>()]*>)?\s*\((?:.*=>|(?!.*;\s*$)))";

struct LanguageGroup {
    // In the columns that indentOf counts; a deeper line is dropped before any pattern is tried,
    // which keeps most code inside function bodies out.
    int largestIndent;
    std::vector<const char *> patterns;
};

// A group is known by its position here: the numbers in groupOfExtension and the slots in
// compiledPatterns refer to it. A group added, removed or moved means changing those numbers, and
// the array size of 11 in both places.
const std::array<LanguageGroup, 11> &languageGroups() {
    static const std::array<LanguageGroup, 11> groups{{
        {2,
         {R"(^\s*(?:(?:abstract|sealed|base|final|interface|mixin)\s+)*(?:class|mixin|enum|extension(?:\s+type)?|typedef)\b)",
          cLikeFunction}},
        {4, {R"(^\s*(?:async\s+)?def\s+\w+)", R"(^\s*class\s+\w+)"}},
        {4,
         {R"(^\s*(?:export\s+)?(?:default\s+)?(?:declare\s+)?(?:abstract\s+)?(?:class|interface|enum|type|namespace)\s+[\w$]+)",
          R"(^\s*(?:export\s+)?(?:default\s+)?(?:async\s+)?function\s*\*?\s*[\w$]+)",
          R"(^\s*(?:export\s+)?(?:const|let|var)\s+[\w$]+\s*(?::[^=]+)?=\s*(?:async\s+)?(?:\([^)]*\)|[\w$]+)\s*(?::[^=]+)?=>)",
          R"(^\s+(?:(?:static|async|get|set|public|private|protected|readonly|override|abstract)\s+)*#?[\w$]+\s*(?:<[^>]*>)?\([^;]*\)\s*(?::\s*[^=;{]+)?\{\s*$)"}},
        {0, {R"(^func\s)", R"(^type\s+\w+)"}},
        {4,
         {R"(^\s*(?:pub(?:\([^)]*\))?\s+)?(?:const\s+)?(?:async\s+)?(?:unsafe\s+)?(?:fn|struct|enum|trait|impl|mod|type|union|macro_rules!)\b)"}},
        {4,
         {R"(^\s*(?:(?:public|private|protected|internal|static|final|abstract|sealed|partial|readonly)\s+)*(?:class|interface|enum|struct|record)\s+\w+)",
          cLikeFunction}},
        {4,
         {R"(^\s*(?:(?:public|private|protected|internal|open|abstract|sealed|data|enum|inline|value|override|suspend|operator|inner|annotation)\s+)*(?:class|interface|object|fun|typealias)\b)"}},
        {4,
         {R"(^\s*(?:@\w+\s+)*(?:(?:public|private|fileprivate|internal|open|static|final|override|mutating|class|convenience|required)\s+)*(?:class|struct|enum|protocol|extension|actor|func|init|typealias)\b)"}},
        {4, {R"(^\s*(?:class|module|def)\s+)"}},
        {4,
         {R"(^\s*(?:(?:abstract|final|public|private|protected|static|readonly)\s+)*(?:class|interface|trait|enum|function)\s+\w+)"}},
        {0,
         {R"(^(?:template\s*<[^>]*>\s*)?(?:typedef\s+)?(?:class|struct|enum|union|namespace)\s+\w+)",
          R"(^@(?:interface|implementation|protocol)\s+\w+)", cLikeFunction}},
    }};
    return groups;
}

// The keys are lower case and without the dot, because groupOf lowers the extension before it
// looks it up.
const QHash<QString, int> &groupOfExtension() {
    static const QHash<QString, int> table = [] {
        const std::pair<const char *, int> rows[] = {
            {"dart", 0}, {"py", 1},    {"pyi", 1}, {"js", 2},   {"jsx", 2}, {"mjs", 2},  {"cjs", 2}, {"ts", 2},
            {"tsx", 2},  {"mts", 2},   {"cts", 2}, {"go", 3},   {"rs", 4},  {"java", 5}, {"cs", 5},  {"kt", 6},
            {"kts", 6},  {"swift", 7}, {"rb", 8},  {"php", 9},  {"c", 10},  {"h", 10},   {"cc", 10}, {"cpp", 10},
            {"cxx", 10}, {"hpp", 10},  {"hh", 10}, {"hxx", 10}, {"m", 10},  {"mm", 10},
        };
        QHash<QString, int> built;
        for (const auto &[extension, group] : rows)
            built.insert(QString::fromLatin1(extension), group);
        return built;
    }();
    return table;
}

std::optional<int> groupOf(const QString &path) {
    // The last dot of the whole path counts, not of the file name alone. "src/Main.CPP" gives
    // "cpp" and group 10; "conf.d/Makefile" gives "d/makefile", which is in no row, so the file
    // has no group.
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const auto found = groupOfExtension().constFind(path.sliced(dot + 1).toLower());
    if (found == groupOfExtension().constEnd())
        return std::nullopt;
    return *found;
}

// A group's patterns compiled for the calling thread: a compiled pattern keeps its match data, so
// threads never share one.
const std::vector<std::unique_ptr<GrepMatcher>> &compiledPatterns(int group) {
    thread_local std::array<std::vector<std::unique_ptr<GrepMatcher>>, 11> compiled;
    std::vector<std::unique_ptr<GrepMatcher>> &patterns = compiled[size_t(group)];
    // Empty means not yet compiled on this thread. That works because each group has at least one
    // pattern.
    if (patterns.empty()) {
        for (const char *pattern : languageGroups()[size_t(group)].patterns) {
            QString error;
            patterns.push_back(GrepMatcher::compile(withScriptSpaces(pattern, false), {}, &error));
            Q_ASSERT(patterns.back());
        }
    }
    return patterns;
}

QRegularExpression scriptExpression(const char *pattern) { return QRegularExpression(withScriptSpaces(pattern, true)); }

// The name after a declaration keyword, wherever in the line it stands. "extension type Id" gives
// "Id", as the inner "type" is skipped; "extension on String" gives nothing, since "on" there
// isn't a name.
const QRegularExpression &keywordName() {
    static const QRegularExpression expression = scriptExpression(
        R"(\b(?:class|mixin|enum|extension|typedef|interface|type|struct|trait|impl|mod|module|def|fn|func|fun|function|object|protocol|record|namespace|actor|typealias|union)\s+(?:type\s+)?(?!on\b)([A-Za-z_$][\w$]*))");
    return expression;
}

bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool isIdentifierPart(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }

// The first identifier of the line, as a search for "[A-Za-z_$][\w$]*" finds it.
QByteArrayView firstIdentifier(QByteArrayView line) {
    // Anything before the identifier is passed over, so "} catch (e) {" gives "catch". A line
    // without an identifier gives an empty view.
    qsizetype start = 0;
    while (start < line.size() && !isIdentifierStart(line[start]))
        ++start;
    qsizetype end = start;
    while (end < line.size() && isIdentifierPart(line[end]))
        ++end;
    return line.sliced(start, end - start);
}

// Words that start a statement rather than a declaration. Without this test "else if (x) {" would
// pass the C-like pattern as a function named "if" with the type "else".
bool isStatementKeyword(QByteArrayView word) {
    static const std::array<QByteArrayView, 35> keywords{
        "if",    "else", "for",    "foreach", "while",  "do",     "switch",  "case",   "return",
        "throw", "new",  "await",  "yield",   "catch",  "try",    "finally", "assert", "print",
        "super", "this", "delete", "typeof",  "sizeof", "when",   "with",    "using",  "lock",
        "defer", "go",   "select", "match",   "loop",   "unless", "until",   "elif"};
    return std::find(keywords.begin(), keywords.end(), word) != keywords.end();
}

// The length in bytes of the white space (Unicode's, and the byte-order mark) that starts `line`.
qsizetype leadingBlankBytes(QByteArrayView line) {
    qsizetype at = 0;
    while (at < line.size()) {
        const auto lead = uchar(line[at]);
        // Zero stands for a byte that can't be decoded here, such as a stray continuation byte, a
        // cut-off sequence or the start of a four-byte one, and ends the white space. The no-break
        // space, bytes c2 a0, gives (0x02 << 6) | 0x20 = 0xa0 and a length of 2.
        char16_t code = 0;
        qsizetype length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xe0) == 0xc0 && at + 1 < line.size()) {
            code = char16_t(((lead & 0x1f) << 6) | (uchar(line[at + 1]) & 0x3f));
            length = 2;
        } else if ((lead & 0xf0) == 0xe0 && at + 2 < line.size()) {
            code = char16_t(((lead & 0x0f) << 12) | ((uchar(line[at + 1]) & 0x3f) << 6) | (uchar(line[at + 2]) & 0x3f));
            length = 3;
        }
        if (code == 0 || !isTrimmedBlank(code))
            break;
        at += length;
    }
    return at;
}

// A tab adds four wherever it stands, without rounding to a tab stop: a space and a tab make 5.
// Other white space ends the count, though leadingBlankBytes may still skip it.
int indentOf(QByteArrayView line) {
    int indent = 0;
    for (const char c : line) {
        if (c == ' ')
            indent += 1;
        else if (c == '\t')
            indent += 4;
        else
            break;
    }
    return indent;
}

// Runs of three double quotes and of three single quotes, each counted from the left without overlap.
int tripleQuoteRuns(QByteArrayView line) {
    int runs = 0;
    for (const char quote : {'"', '\''}) {
        const char triple[3] = {quote, quote, quote};
        const QByteArrayView needle(triple, 3);
        for (qsizetype at = line.indexOf(needle); at >= 0; at = line.indexOf(needle, at + 3))
            ++runs;
    }
    return runs;
}

// Blank lines count as comments too. The "#" test holds for every language, so it also drops
// preprocessor lines; "#[" is let through because it opens an attribute.
bool isCommentLine(QByteArrayView trimmed) {
    return trimmed.isEmpty() || trimmed.startsWith("//") || (trimmed.startsWith("#") && !trimmed.startsWith("#[")) ||
           trimmed.startsWith("*") || trimmed.startsWith("--");
}

bool matchesAny(const std::vector<std::unique_ptr<GrepMatcher>> &patterns, QByteArrayView line) {
    GrepMatchSpan span;
    for (const auto &pattern : patterns) {
        // Any outcome other than found counts as no match, and the next pattern is tried.
        if (pattern->find(line, 0, span) == GrepMatcher::Outcome::found)
            return true;
    }
    return false;
}

// An assignment whose right side calls something ("x = f(y)") looks like a declaration to the
// C-like pattern; it stays one only when it declares a variable or names a declaration keyword.
bool isPlainAssignment(const QString &trimmed) {
    const qsizetype equals = trimmed.indexOf(u'=');
    const qsizetype paren = trimmed.indexOf(u'(');
    // An equals sign after the first parenthesis belongs to something like a default argument, as
    // in "void f(int a = 1)", and says nothing about the line as a whole.
    if (equals < 0 || paren < 0 || equals > paren)
        return false;
    static const QRegularExpression declarationStart = scriptExpression(R"(^(?:export\s+)?(?:const|let|var)\s)");
    if (declarationStart.match(trimmed).hasMatch())
        return false;
    // Only the text before the equals sign is searched: "type Handler = (a) => b" stays because of
    // "type Handler", while a keyword on the right side alone doesn't save a line.
    return !keywordName().match(QStringView(trimmed).first(equals)).hasMatch();
}

// Holds the state of one file, so each file needs a fresh scanner and its lines must come from the
// first on, without gaps. It must also stay on the thread that made it, since patterns_ refers to
// that thread's compiled patterns.
class LineScanner {
public:
    LineScanner(int group, bool python) : group_(group), python_(python), patterns_(compiledPatterns(group)) {}

    void scan(QByteArrayView line, int number, std::vector<Symbol> &symbols) {
        const QByteArrayView trimmed = line.sliced(leadingBlankBytes(line));
        // Comment state comes before every other test, so that text in a comment can't be taken
        // for a declaration. The line that opens or closes a block comment is dropped whole.
        if (inBlockComment_) {
            if (trimmed.contains("*/"))
                inBlockComment_ = false;
            return;
        }
        if (trimmed.startsWith("/*")) {
            inBlockComment_ = !trimmed.contains("*/");
            return;
        }
        if (inDocstring_ || python_) {
            // An odd number of runs flips the state: a line with only the opening quotes has one
            // and starts a docstring, while a docstring that opens and closes on one line has two
            // and leaves the state as it was.
            const bool odd = tripleQuoteRuns(trimmed) % 2 == 1;
            if (inDocstring_) {
                inDocstring_ = !odd;
                return;
            }
            if (odd) {
                inDocstring_ = true;
                return;
            }
        }
        if (isCommentLine(trimmed))
            return;
        const int indent = indentOf(line);
        if (indent > languageGroups()[size_t(group_)].largestIndent)
            return;
        if (isStatementKeyword(firstIdentifier(trimmed)))
            return;
        // The patterns get the line with its indent, not the trimmed one: the JavaScript method
        // pattern requires leading space, and Go's patterns require the declaration to start in
        // the first column.
        if (!matchesAny(patterns_, line))
            return;
        const QString text = QString::fromUtf8(trimmed);
        if (isPlainAssignment(text))
            return;
        // A matching line is kept even when no name is found in it; the name is then empty.
        symbols.push_back({indent, number, declarationName(text), declarationSignature(text)});
    }

private:
    int group_;
    bool python_;
    const std::vector<std::unique_ptr<GrepMatcher>> &patterns_;
    bool inBlockComment_ = false;
    bool inDocstring_ = false;
};

}  // namespace

bool hasDeclarationPatterns(const QString &path) { return groupOf(path).has_value(); }

std::vector<Symbol> extractSymbolsFromUtf8(const QString &path, QByteArrayView text) {
    const std::optional<int> group = groupOf(path);
    if (!group)
        return {};
    LineScanner scanner(*group, path.endsWith(QStringLiteral(".py")) || path.endsWith(QStringLiteral(".pyi")));
    std::vector<Symbol> symbols;
    int number = 0;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        // "\n", "\r" and "\r\n" each end one line. Blank and skipped lines are scanned too, so the
        // numbers, counted from 1, stay those of the text.
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;
        scanner.scan(text.sliced(start, end - start), ++number, symbols);
        start = end + 1;
        // Steps over the second half of "\r\n", which would otherwise count as an empty line and
        // push every later number up by one.
        if (end + 1 < size && text[end] == '\r' && text[end + 1] == '\n')
            ++start;
    }
    return symbols;
}

std::vector<Symbol> extractSymbols(const QString &path, const QString &text) {
    // Tested first so that a text without patterns isn't converted to UTF-8 for nothing.
    if (!hasDeclarationPatterns(path))
        return {};
    const QByteArray bytes = text.toUtf8();
    return extractSymbolsFromUtf8(path, bytes);
}

std::optional<QString> declarationName(const QString &trimmedLine) {
    static const QRegularExpression variableName = scriptExpression(R"(^(?:export\s+)?(?:const|let|var)\s+([\w$]+))");
    static const QRegularExpression goFunctionName = scriptExpression(R"(^func\s+(?:\([^)]*\)\s*)?(\w+))");
    static const QRegularExpression functionName = scriptExpression(R"(([A-Za-z_$~][\w$]*)\s*(?:<[^>()]*>)?\s*\()");
    // The order decides the name. In "const f = async (x) => x" the last expression alone would
    // find "async", in "func (s *Server) Run()" it would find "func", and in "class A : B()" it
    // would find "B"; the earlier ones give "f", "Run" and "A".
    for (const QRegularExpression *expression : {&variableName, &goFunctionName, &keywordName(), &functionName}) {
        const QRegularExpressionMatch found = expression->match(trimmedLine);
        if (found.hasMatch())
            return found.captured(1);
    }
    return std::nullopt;
}

// Strips what opens a body, so "def area(self):" becomes "def area(self)" and "class A {}" becomes
// "class A". A closing "::" is kept.
QString declarationSignature(const QString &trimmedLine) {
    QStringView text = trimBlanksEnd(trimmedLine);
    if (text.endsWith(u"{}"))
        text = trimBlanksEnd(text.chopped(2));
    if (text.endsWith(u'{'))
        text = trimBlanksEnd(text.chopped(1));
    if (text.endsWith(u':') && !text.endsWith(u"::"))
        text = trimBlanksEnd(text.chopped(1));
    constexpr qsizetype longest = 160;
    if (text.size() <= longest)
        return text.toString();
    // The cut never splits a surrogate pair, which would leave half a character in the outline.
    qsizetype cut = longest - 1;
    // With 159 units kept, the ellipsis makes 160. If the unit at index 158 is a high surrogate,
    // its partner at 159 would be cut off, so 158 are kept.
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.first(cut).toString() + QStringLiteral("…");
}

}  // namespace pelto::tools
