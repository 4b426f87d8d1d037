/*
 * Checks the line-by-line declaration finder on single lines and on small texts. The three
 * language tables pass each row through one helper, which treats the line as a whole file of the
 * given kind and compares what is found; rows that declare nothing pin down what the patterns must
 * pass over. The other tests cover unknown file kinds, comments and docstrings over several lines,
 * line numbers and indents, and the two functions that make a signature and a name from a trimmed
 * line.
 */
#include "agent/tools/declarations.h"

#include <gtest/gtest.h>

namespace {

using namespace pelto::tools;

// One line of a file of the given kind, and what it declares: a name ("-" for none) and signature,
// or nothing at all when `declares` is false.
struct LineCase {
    const char *path;
    const char *line;
    // When false, the three fields below go unread, so those rows fill them with 0 and empty
    // strings.
    bool declares;
    int indent;
    const char *name;
    const char *signature;
};

void expectLine(const LineCase &test) {
    SCOPED_TRACE(std::string(test.path) + ": " + test.line);
    const std::vector<Symbol> symbols = extractSymbols(QString::fromUtf8(test.path), QString::fromUtf8(test.line));
    if (!test.declares) {
        // The message is built just when the check fails, and then the list has an element, so
        // front() is valid.
        EXPECT_TRUE(symbols.empty()) << symbols.front().signature.toStdString();
        return;
    }
    // An ASSERT rather than an EXPECT, since the lines below index the first element.
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].line, 1);
    EXPECT_EQ(symbols[0].indent, test.indent);
    if (std::string_view(test.name) == "-")
        EXPECT_EQ(symbols[0].name, std::nullopt);
    else
        EXPECT_EQ(symbols[0].name, QString::fromUtf8(test.name));
    EXPECT_EQ(symbols[0].signature, QString::fromUtf8(test.signature));
}

// An equals sign ahead of the bracket marks a call: "int total = sum(values);" declares nothing,
// while "int twice(int x) => x * 2;" has its bracket first and counts. The typedef row counts
// through its keyword in spite of the sign. Four blanks are too deep for Dart but not for Java,
// and the "A.CS" row shows that the extension's case is ignored.
TEST(ExtractSymbols, DartJavaAndCSharpShareTheCLikeFunctionPattern) {
    const LineCase cases[] = {
        {"a.dart", "class Foo extends Bar {", true, 0, "Foo", "class Foo extends Bar"},
        {"a.dart", "  void run() {", true, 2, "run", "void run()"},
        {"a.dart", "    void run() {", false, 0, "", ""},  // deeper than Dart's two blanks
        {"a.dart", "  return compute(x);", false, 0, "", ""},
        {"a.dart", "extension on String {", true, 0, "-", "extension on String"},
        {"a.dart", "abstract class Shape {}", true, 0, "Shape", "abstract class Shape"},
        {"a.dart", "typedef Callback = void Function(int);", true, 0, "Callback",
         "typedef Callback = void Function(int);"},
        {"a.dart", "extension type Meters(int value) {", true, 0, "Meters", "extension type Meters(int value)"},
        {"a.dart", "int get size => items.length;", false, 0, "", ""},
        {"a.dart", "Future<void> load(String path) async {", true, 0, "load", "Future<void> load(String path) async"},
        {"a.dart", "int twice(int x) => x * 2;", true, 0, "twice", "int twice(int x) => x * 2;"},
        {"A.java", "    foo(bar);", false, 0, "", ""},
        {"A.java", "public final class Server implements Runnable {", true, 0, "Server",
         "public final class Server implements Runnable"},
        {"A.java", "    @Override public void run() {", true, 4, "run", "@Override public void run()"},
        {"A.java", "    private static int count(List<String> items) {", true, 4, "count",
         "private static int count(List<String> items)"},
        {"A.java", "    int total = sum(values);", false, 0, "", ""},
        {"A.java", "    } else if (ready) {", false, 0, "", ""},
        {"A.cs", "internal sealed partial record Point(int X, int Y);", true, 0, "Point",
         "internal sealed partial record Point(int X, int Y);"},
        {"A.CS", "public struct Vector {", true, 0, "Vector", "public struct Vector"},
    };
    for (const LineCase &test : cases)
        expectLine(test);
}

// Python takes a def at four blanks, the depth of a method, and refuses one at eight. A const or
// let counts when it holds a function: the row for add is listed, "const total = sum(values);" is
// not. The signature of handler loses just its final brace and so still ends in "=>".
TEST(ExtractSymbols, ScriptLanguages) {
    const LineCase cases[] = {
        {"m.py", "def run(self):", true, 0, "run", "def run(self)"},
        {"m.py", "    async def fetch(url):", true, 4, "fetch", "async def fetch(url)"},
        {"m.py", "        def inner():", false, 0, "", ""},
        {"m.pyi", "class Model(Base):", true, 0, "Model", "class Model(Base)"},
        {"m.py", "# def commented():", false, 0, "", ""},
        {"a.ts", "export const add = (a, b) => a + b;", true, 0, "add", "export const add = (a, b) => a + b;"},
        {"a.ts", "export default abstract class Store<T> {", true, 0, "Store",
         "export default abstract class Store<T>"},
        {"a.ts", "export async function* pages(url: string) {", true, 0, "pages",
         "export async function* pages(url: string)"},
        {"a.mts", "  private async load(id: string): Promise<void> {", true, 2, "load",
         "private async load(id: string): Promise<void>"},
        {"a.js", "    if (ready) {", false, 0, "", ""},
        {"a.jsx", "const total = sum(values);", false, 0, "", ""},
        {"a.tsx", "type Props = { id: string };", true, 0, "Props", "type Props = { id: string };"},
        {"a.cjs", "let handler = async (event) => {", true, 0, "handler", "let handler = async (event) =>"},
        {"a.rb", "  def each_item(&block)", true, 2, "each_item", "def each_item(&block)"},
        {"a.rb", "module Billing", true, 0, "Billing", "module Billing"},
        // "=" before "(": kept only for a declaration keyword before the "=".
        {"a.ts", "type Fn = (a: number) => void;", true, 0, "Fn", "type Fn = (a: number) => void;"},
        {"a.rb", "def ==(other)", false, 0, "", ""},
        {"a.php", "final class Invoice extends Model {", true, 0, "Invoice", "final class Invoice extends Model"},
        {"a.php", "    public static function create(array $data) {", true, 4, "create",
         "public static function create(array $data)"},
    };
    for (const LineCase &test : cases)
        expectLine(test);
}

// In the C rows a function with an opening brace is listed and the prototype ending in ";" is not.
// The Go tab counts four, which puts the inner func below the top level. "impl Display for Point"
// is named after the first name, the trait. "@implementation Player" is listed without a name, so
// users of a Symbol must expect an empty one.
TEST(ExtractSymbols, SystemsAndMobileLanguages) {
    const LineCase cases[] = {
        {"s.go", "func (s *Server) Start() error {", true, 0, "Start", "func (s *Server) Start() error"},
        {"s.go", "type Handler interface {", true, 0, "Handler", "type Handler interface"},
        {"s.go", "\tfunc inner() {", false, 0, "", ""},
        {"l.rs", "#[derive(Debug)]", false, 0, "", ""},
        {"l.rs", "pub(crate) async fn serve(addr: SocketAddr) -> Result<()> {", true, 0, "serve",
         "pub(crate) async fn serve(addr: SocketAddr) -> Result<()>"},
        {"l.rs", "impl Display for Point {", true, 0, "Display", "impl Display for Point"},
        {"k.kt", "data class User(val id: Long)", true, 0, "User", "data class User(val id: Long)"},
        {"k.kts", "    override suspend fun load(): List<Item> {", true, 4, "load",
         "override suspend fun load(): List<Item>"},
        {"v.swift", "@MainActor final class ViewModel: ObservableObject {", true, 0, "ViewModel",
         "@MainActor final class ViewModel: ObservableObject"},
        {"v.swift", "    public mutating func reset() {", true, 4, "reset", "public mutating func reset()"},
        {"c.c", "#define X 1", false, 0, "", ""},
        {"c.c", "static int parse(const char *text, size_t size) {", true, 0, "parse",
         "static int parse(const char *text, size_t size)"},
        {"c.h", "int parse(const char *text, size_t size);", false, 0, "", ""},
        {"c.hpp", "template <typename T> class Stack {", true, 0, "Stack", "template <typename T> class Stack"},
        {"c.cpp", "Widget::~Widget() {", false, 0, "", ""},  // no return type before the name
        {"c.cpp", "void paint(QPainter &painter) {", true, 0, "paint", "void paint(QPainter &painter)"},
        {"c.cc", "std::vector<int> ranks(const Table &table) const {", true, 0, "ranks",
         "std::vector<int> ranks(const Table &table) const"},
        {"c.cxx", "  void member() {", false, 0, "", ""},  // C and C++ keep to the top level
        {"c.cpp", "using Map = std::map<std::string, int>;", false, 0, "", ""},
        {"o.m", "@interface Player : NSObject", true, 0, "Player", "@interface Player : NSObject"},
        {"o.mm", "@implementation Player", true, 0, "-", "@implementation Player"},
    };
    for (const LineCase &test : cases)
        expectLine(test);
}

// The text would give declarations under a known kind, so an empty answer comes from the path
// alone. What follows the last "." decides: "bak" for ".cpp.bak", and "dart/README" for
// "dir.dart/README", which is no known extension.
TEST(ExtractSymbols, UnknownKindsGiveNothing) {
    for (const char *path : {"notes.txt", "Makefile", "archive.tar", "dir.dart/README", ".cpp.bak"})
        EXPECT_TRUE(extractSymbols(QString::fromUtf8(path), QStringLiteral("class Foo {\nint f() {\n")).empty())
            << path;
    // A known extension counts in upper case too, but "src/dart" has no "." and therefore no
    // extension.
    EXPECT_TRUE(hasDeclarationPatterns(QStringLiteral("src/Main.KT")));
    EXPECT_FALSE(hasDeclarationPatterns(QStringLiteral("src/dart")));
}

TEST(ExtractSymbols, CommentsAndDocstringsHideLines) {
    const QString dart = QStringLiteral(
        "/* a */ class A {}\n"  // starts with "/*": skipped although the comment closes
        "/*\n"
        "class B {\n"
        "*/\n"
        "class C {\n"
        "// class D {\n"
        " * class E {\n");
    std::vector<Symbol> symbols = extractSymbols(QStringLiteral("a.dart"), dart);
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].line, 5);
    EXPECT_EQ(symbols[0].name, QStringLiteral("C"));

    const QString python = QStringLiteral(
        "\"\"\"Module docs.\n"
        "def hidden():\n"
        "\"\"\"\n"
        "def shown():\n"
        "    \"\"\"One line.\"\"\"\n"  // two runs: opens no docstring
        "def also_shown():\n"
        "    '''\n"
        "    class Hidden:\n"
        "    '''\n"
        "class Last:\n");
    symbols = extractSymbols(QStringLiteral("m.py"), python);
    std::vector<int> lines;
    for (const Symbol &symbol : symbols)
        lines.push_back(symbol.line);
    EXPECT_EQ(lines, (std::vector<int>{4, 6, 10}));
    // Triple quotes open no docstring outside Python.
    EXPECT_EQ(extractSymbols(QStringLiteral("a.ts"), QStringLiteral("const s = \"\"\"\nclass T {}\n")).size(), 1u);
}

// The byte-order mark stands in a string literal of its own because a hex escape runs on through
// every hex digit after it, and the "c" of "class" is one.
TEST(ExtractSymbols, LinesIndentsAndLineEndings) {
    // Mixed line ends, a tab counting four, a byte-order mark and a no-break space before the text.
    const QString text = QStringLiteral(
        "\xfeff"
        "class A {\r\n"
        "\tvoid f() {\r"
        "  int g() {\n"
        "\n"
        "class B {}");
    const std::vector<Symbol> symbols = extractSymbols(QStringLiteral("x.java"), text);
    ASSERT_EQ(symbols.size(), 4u);
    EXPECT_EQ(symbols[0], (Symbol{0, 1, QStringLiteral("A"), QStringLiteral("class A")}));
    EXPECT_EQ(symbols[1], (Symbol{4, 2, QStringLiteral("f"), QStringLiteral("void f()")}));
    EXPECT_EQ(symbols[2], (Symbol{2, 3, QStringLiteral("g"), QStringLiteral("int g()")}));
    EXPECT_EQ(symbols[3], (Symbol{0, 5, QStringLiteral("B"), QStringLiteral("class B")}));
    // A Unicode space before a keyword is white space to the patterns too.
    EXPECT_EQ(extractSymbols(QStringLiteral("m.py"), QStringLiteral("def\u00a0run():")).size(), 1u);
}

// One block opener goes from the end, with the blanks around it: "class A {} {" keeps its "{}".
// The "::" of "std::" is no block colon and stays.
TEST(DeclarationSignature, TrimsEndsAndShortens) {
    const std::pair<const char *, const char *> cases[] = {
        {"class A {}  ", "class A"},          {"void f() {", "void f()"},     {"def run(self):", "def run(self)"},
        {"auto x = std::", "auto x = std::"}, {"class A {} {", "class A {}"}, {"Map<K, V> m = {  ", "Map<K, V> m ="},
    };
    for (const auto &[line, signature] : cases)
        EXPECT_EQ(declarationSignature(QString::fromUtf8(line)), QString::fromUtf8(signature)) << line;
    const QString longLine = QStringLiteral("void f(") + QString(193, u'a') + u')';
    // Guards the sum the next checks rest on: 7 characters of "void f(", 193 of filler and the
    // closing bracket.
    ASSERT_EQ(longLine.size(), 201);
    const QString shortened = declarationSignature(longLine);
    // The ellipsis counts towards the limit, which leaves 159 characters of the line.
    EXPECT_EQ(shortened.size(), 160);
    EXPECT_EQ(shortened, longLine.first(159) + QStringLiteral("…"));
    // A character outside the basic plane is never cut in half.
    const QString emoji = QString(158, u'a') + QStringLiteral("\U0001F600") + QString(10, u'b');
    // The emoji takes two UTF-16 units, at indexes 158 and 159. A plain cut after 159 units would
    // keep the first half alone, so the whole character goes and the result has 159 units instead
    // of 160.
    EXPECT_EQ(declarationSignature(emoji), QString(158, u'a') + QStringLiteral("…"));
}

// The name is sought without asking whether the line would be listed: "Widget::~Widget()" gives
// "~Widget" here, although extractSymbols passes such a line over. A Go receiver is skipped on the
// way to the method's name, and type parameters may stand between a name and its bracket.
TEST(DeclarationName, TakesTheFirstExpressionThatMatches) {
    const std::pair<const char *, const char *> cases[] = {
        {"export let count = 0", "count"},
        {"func (s *Server) Start() error {", "Start"},
        {"func main() {", "main"},
        {"struct Node {", "Node"},
        {"extension type Id(int value)", "Id"},
        {"Widget::~Widget()", "~Widget"},
        {"List<int> items<T>(x)", "items"},
        {"@interface Player", "Player"},
        {"@implementation Player", "-"},
        {"extension on String", "-"},
    };
    for (const auto &[line, name] : cases) {
        const std::optional<QString> found = declarationName(QString::fromUtf8(line));
        if (std::string_view(name) == "-")
            EXPECT_EQ(found, std::nullopt) << line;
        else
            EXPECT_EQ(found, QString::fromUtf8(name)) << line;
    }
}

}  // namespace
