// The app's highlighter must give exactly what highlight.js gives under node for the same text, so
// these tests run both on the same files: pelto-tools, and node with the highlight.js package that
// the build bundles (from the source tree's node_modules).
#include "program_run.h"
#include "testing/test_environment.h"

#include <gtest/gtest.h>

namespace {

using pelto::tools_program::testing::Ran;
using pelto::tools_program::testing::runProgram;

Ran peltoTools(const QStringList &arguments) {
    return runProgram(pelto::tools_program::testing::peltoToolsProgram(), arguments);
}

// highlight.js's own HTML for the file, with the options the app uses.
Ran nodeHighlight(const QString &language, const QString &file) {
    // If the variable is unset, the path starts at /node_modules, node's require fails there, and
    // the exit code shows it.
    const QString package = qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/node_modules/highlight.js/lib/common";
    // Under `node -e` the extra arguments start at process.argv[1], so the package, language and
    // file are 1, 2 and 3. process.stdout.write adds no line end, which console.log would, so the
    // output can be compared byte for byte. ignoreIllegals keeps text the grammar calls illegal
    // from throwing.
    const QString script = QStringLiteral(
        "const hljs = require(process.argv[1]);"
        "const code = require('fs').readFileSync(process.argv[3], 'utf8');"
        "process.stdout.write(hljs.highlight(code, {language: process.argv[2], ignoreIllegals: true}).value);");
    return runProgram(QStringLiteral("node"), {"-e", script, package, language, file});
}

// `file` is just the name the code is written under. Both programs are told the language
// explicitly, so the extension does not choose it: alias.cpp is highlighted as "c++".
struct Sample {
    const char *language;
    const char *file;
    const char *code;
};

// Each sample reaches into what its grammar does beyond keywords: nested modes, sub-languages,
// escapes that must come out as entities, and text highlight.js leaves plain.
const Sample kSamples[] = {
    {"cpp", "a.cpp",
     "#include <vector>\n// a < b && c > d\ntemplate <typename T>\nstruct Box { T value; };\n"
     "int main() {\n    auto s = R\"(raw \"quoted\")\";\n    return s.size() > 0 ? 1 : 0;\n}\n"},
    {"python", "a.py",
     "@decorator\ndef f(x: int = 0x1F) -> str:\n    '''doc \"quoted\" & more'''\n"
     "    return f\"{x!r:>10} {{braces}}\"\n\nclass A(B):\n    pass\n"},
    {"javascript", "a.js",
     "const re = /a<b>c/g;\nlet t = `x ${a + `y ${b}`} z`;\nclass K extends L { #p = 1; get q() { return this.#p; } }\n"
     "const el = <div className=\"a\">{x}</div>;\n"},
    {"html", "a.html",
     "<!doctype html>\n<html><head><style>p { color: red; }</style>\n<script>if (a < b) alert('x');</script>\n"
     "</head><body><p class=\"c\" data-x='y'>&amp; text</p><!-- note --></body></html>\n"},
    {"bash", "a.sh",
     "#!/bin/bash\nfor f in \"$@\"; do\n  echo \"${f%.txt}\" > \"$(basename \"$f\")\" 2>&1\ndone\ncat <<EOF\nheredoc "
     "$HOME\nEOF\n"},
    {"json", "a.json", "{\"a\": [1, 2.5e3, true, null], \"b\": {\"c\": \"d\\\"e\"}}\n"},
    {"rust", "a.rs",
     "fn main() -> Result<(), Box<dyn Error>> {\n    let v: Vec<&str> = vec![\"a\"];\n"
     "    println!(\"{}\", v.len());\n    Ok(())\n}\n"},
    {"go", "a.go",
     "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tch := make(chan int)\n\tgo func() { ch <- 1 }()\n}\n"},
    {"sql", "a.sql", "SELECT a, COUNT(*) FROM t WHERE b <> 'x''y' GROUP BY a HAVING COUNT(*) > 1; -- done\n"},
    {"diff", "a.diff", "--- a/x\n+++ b/x\n@@ -1,2 +1,2 @@\n-old <line>\n+new & line\n context\n"},
    {"yaml", "a.yaml", "key: value\nlist:\n  - \"quoted\"\n  - 42\nanchor: &a\n  x: 1\nref: *a\n"},
    {"markdown", "a.md", "# Title\n\nSome *emphasis* and `code` and [link](http://x).\n\n```js\nlet a = 1;\n```\n"},
    {"css", "a.css", "@media (max-width: 600px) {\n  .a > b::before { content: \"<\"; color: #fff !important; }\n}\n"},
    {"plaintext", "a.txt", "nothing < to > highlight & here\n"},
    {"c++", "alias.cpp", "int x = 0; // the language named by an alias\n"},
};

// Both programs read the same written file, and their HTML must match exactly. A failed ASSERT
// ends the whole test, so the samples after it are not run; a failed EXPECT lets the loop go on,
// and the trace names the language.
TEST(PeltoToolsHighlight, GivesHighlightJsOwnHtml) {
    testing_support::TestEnvironment environment;
    for (const Sample &sample : kSamples) {
        SCOPED_TRACE(sample.language);
        const QString file = environment.writeFile(sample.file, sample.code);
        const Ran expected = nodeHighlight(sample.language, file);
        ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
        const Ran ran = peltoTools({"highlight", sample.language, file});
        ASSERT_EQ(ran.exitCode, 0) << ran.err.toStdString();
        EXPECT_EQ(ran.out.toStdString(), expected.out.toStdString());
        // Requires at least one highlighted span, so a sample that both sides left plain would not
        // pass unnoticed. Plaintext is exempt because it has no spans to show.
        EXPECT_TRUE(ran.out.contains("<span class=\"hljs-") || QByteArray(sample.language) == "plaintext");
    }
}

// An unknown language is not an error for pelto-tools: the command wraps the whole text in one
// node without a class. The expected output therefore has no span, only entities for <, \", & and
// '.
TEST(PeltoToolsHighlight, GivesAnUnknownLanguageAsPlainText) {
    testing_support::TestEnvironment environment;
    const QString file = environment.writeFile("a.x", "if (a < b) { return \"x\" & 'y'; }\n");
    // highlight.js itself refuses the language.
    EXPECT_NE(nodeHighlight("no-such-language", file).exitCode, 0);
    const Ran ran = peltoTools({"highlight", "no-such-language", file});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_EQ(ran.out.toStdString(), "if (a &lt; b) { return &quot;x&quot; &amp; &#x27;y&#x27;; }\n");
}

TEST(PeltoToolsHighlight, RefusesWhatIsNotAText) {
    testing_support::TestEnvironment environment;
    // The length is given because a plain C string would end at the zero byte and leave only
    // \"a\", which is valid text.
    const QString binary = environment.writeFile("a.bin", QByteArray("a\0b", 3));
    // A missing argument is wrong usage and gives 2, while a file that can't be read as text, or
    // doesn't exist, gives 1.
    EXPECT_EQ(peltoTools({"highlight", "cpp"}).exitCode, 2);
    EXPECT_EQ(peltoTools({"highlight", "cpp", binary}).exitCode, 1);
    EXPECT_EQ(peltoTools({"highlight", "cpp", environment.root() + "/missing.cpp"}).exitCode, 1);
}

}  // namespace
