/*
 * Runs editFile's reading and applying of edits together, from JSON text to the new file text or
 * the refusal. A single table goes from exact matches through loose ones to inputs that are
 * refused, and a helper turns the thrown error into a value, so both outcomes are compared in the
 * same loop. No file is read or written; the path serves only for the wording of refusals.
 */
#include "agent/tools/edit_file.h"

#include "agent/tools/file_tool_error.h"

#include <gtest/gtest.h>

namespace {

using pelto::tools::applyEdits;
using pelto::tools::editsIn;
using pelto::tools::FileToolError;

struct EditCase {
    const char *name;
    QString file;
    const char *input;
    // The text after the edits, or the start of the refusal when `refused`.
    QString expected;
    // Left out in the rows that expect a new text.
    bool refused = false;
};

// What editFile makes of a file and an input: the new text, or the refusal's sentence.
std::pair<QString, bool> edited(const QString &file, const char *input) {
    // Both steps are inside the try, since an input can be refused while it is read or while it is
    // applied. Other exceptions, such as one for malformed JSON in a row, are not caught and fail
    // the test.
    try {
        return {applyEdits(file, editsIn(Json::parse(input)), "/p/f.txt"), false};
    } catch (const FileToolError &e) {
        return {e.message(), true};
    }
}

}  // namespace

TEST(EditFile, CasesFromExactToLooseToRefused) {
    // Some rows need a closer look. In "aaa" the search for "aa" goes on after the first match, at
    // index 2, and finds no second, so the result is "ba". The edits in order turn "a b c" into "A
    // b c" and then "AB c", as the second looks for what the first wrote. Inputs holding a bracket
    // followed by a quote use the raw string delimiter j, because that pair would end a plain raw
    // string early.
    const EditCase cases[] = {
        {"exact once", "a = 1\nb = 2\n", R"({"oldString": "b = 2", "newString": "b = 3"})", "a = 1\nb = 3\n"},
        {"found twice", "x\nx\n", R"({"oldString": "x", "newString": "y"})",
         "`oldString` is in /p/f.txt 2 times. Include more of the surrounding text so it matches once, or set "
         "`replaceAll`.",
         true},
        {"replaceAll", "x\nx\n", R"({"oldString": "x", "newString": "y", "replaceAll": true})", "y\ny\n"},
        {"replaceAll only when true", "x\nx\n", R"({"oldString": "x", "newString": "y", "replaceAll": "yes"})",
         "`oldString` is in /p/f.txt 2 times.", true},
        {"overlapping occurrences count once", "aaa\n", R"({"oldString": "aa", "newString": "b"})", "ba\n"},
        {"not found", "alpha\nbeta\n", R"({"oldString": "gamma", "newString": "delta"})",
         "`oldString` isn't in /p/f.txt.", true},
        {"loose match of indentation", "def f():\n    return 1\n",
         R"({"oldString": "return 1", "newString": "return 2"})", "def f():\n    return 2\n"},
        {"loose match of line-end spaces", "if x:  \n    y()\n",
         R"j({"oldString": "if x:\n    y()", "newString": "if z:\n    y()"})j", "if z:\n    y()\n"},
        {"loose match of curly quotes", "say(\u201chi\u201d)\n",
         R"j({"oldString": "say(\"hi\")", "newString": "say(\"bye\")"})j", "say(\u201cbye\u201d)\n"},
        {"loose match that changes nothing", "x = 1   \n", R"({"oldString": "x = 1\n", "newString": "x = 1   \n"})",
         "x = 1   \n"},
        {"same old and new", "x\n", R"({"oldString": "x", "newString": "x"})",
         "`oldString` and `newString` are the same.", true},
        {"copied line numbers", "a\nb\nc\n", R"({"oldString": "     2\tb", "newString": "     2\tB"})", "a\nB\nc\n"},
        {"CRLF file, LF edit", "a\r\nb\r\nc\r\n", R"({"oldString": "a\nb", "newString": "a\nx\nb"})",
         "a\r\nx\r\nb\r\nc\r\n"},
        {"literal replacement", "v\n", R"({"oldString": "v", "newString": "$1 \\1"})", "$1 \\1\n"},
        {"edits in order", "a b c\n",
         R"({"edits": [{"oldString": "a", "newString": "A"}, {"oldString": "A b", "newString": "AB"}]})", "AB c\n"},
        {"edit removed by an earlier one", "a b\n",
         R"({"edits": [{"oldString": "a b", "newString": "c"}, {"oldString": "b", "newString": "d"}]})",
         "Edit 2: `oldString` was in /p/f.txt, but the edits before this one in the same call changed it.", true},
        {"third edit refused", "a b c\n",
         R"({"edits": [{"oldString": "a", "newString": "A"}, {"oldString": "b", "newString": "B"},
                       {"oldString": "z", "newString": "Z"}]})",
         "Edit 3: ", true},
        {"one edit has no label", "a\n", R"({"edits": [{"oldString": "a"}]})", "`newString` is required.", true},
        {"edit that is not an object", "a\n", R"({"edits": [{"oldString": "a", "newString": "b"}, 5]})",
         "Edit 2: `oldString` is required.", true},
        {"both forms", "a\n",
         R"({"oldString": "a", "newString": "b", "edits": [{"oldString": "a", "newString": "b"}]})",
         "Give either `oldString` and `newString`, or `edits`, not both.", true},
        {"empty edits", "a\n", R"({"edits": []})",
         "`edits` must be a list of objects with `oldString` and `newString`.", true},
        {"empty oldString", "a\n", R"({"oldString": "", "newString": "b"})", "`oldString` is required.", true},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [text, refused] = edited(c.file, c.input);
        // Checked first and with the text as message, so a wrong outcome shows the refusal or the
        // text that came instead.
        EXPECT_EQ(refused, c.refused) << text.toStdString();
        // Refusals are compared by their start, which lets a row give just the part that tells it
        // apart, such as "Edit 3: ".
        if (c.refused)
            EXPECT_TRUE(text.startsWith(c.expected)) << text.toStdString();
        else
            EXPECT_EQ(text, c.expected);
    }
}
