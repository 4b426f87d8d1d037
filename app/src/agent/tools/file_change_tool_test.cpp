// writeFile and editFile from the tool input to the file on disk: the planning refusals, the
// change on disk, and the problems a real checker finds in what the change brought in.
#include "agent/tools/file_change_tool.h"

#include "agent/runtime/agent_tool.h"
#include "agent/tools/file_tool_error.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using pelto::tools::FileChange;
using pelto::tools::FileToolError;
using pelto::tools::planFileChangeSync;
using testing_support::runTask;
using testing_support::TestEnvironment;

// The marker for a file that can't be opened keeps a missing file from passing as an empty one in
// a comparison.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Gives the sentence of a refusal, or "<planned>" when the call was accepted, so a wrongly
// accepted case shows up as a plain text mismatch. Another exception type is not caught and fails
// the test.
QString refusal(const QString &tool, const Json &input, const QString &folder) {
    try {
        planFileChangeSync(tool, input, folder);
    } catch (const FileToolError &error) {
        return error.message();
    }
    return "<planned>";
}

// Sets the working directory key and nothing else, which is what lets changeFile take relative
// paths such as "fresh.json".
pelto::genkit::ToolContext contextIn(const QString &folder) {
    return {{QString::fromLatin1(pelto::runtime::kWorkingDirectoryKey), folder}};
}

}  // namespace

TEST(PlanFileChange, RefusesWhatCannotBePlanned) {
    TestEnvironment env;
    const QString root = env.root();
    env.writeFile("dir/kept.txt", "x\n");
    // The length is given because the literal holds a NUL byte; without it the array would end
    // after "a" and the file would be plain text.
    env.writeFile("binary.dat", QByteArray("a\0b", 3));
    env.writeFile("plain.txt", "one\ntwo\n");
    struct Case {
        QString tool;
        Json input;
        QString sentence;  // the whole refusal, or its start when it ends with "…"
    } const cases[] = {
        {"writeFile", Json::array(), "Expected an object with a `path`."},
        {"writeFile", Json{{"content", "x"}}, "`path` is required."},
        {"writeFile", Json{{"path", "  \t"}, {"content", "x"}}, "`path` is required."},
        {"writeFile", Json{{"path", 7}, {"content", "x"}}, "`path` is required."},
        {"editFile", Json{{"path", "dir"}, {"oldString", "a"}, {"newString", "b"}}, root + "/dir is a directory."},
        {"readFile", Json{{"path", "plain.txt"}}, "Unknown file tool: readFile"},
        {"writeFile", Json{{"path", "new.txt"}}, "`content` is required."},
        {"writeFile", Json{{"path", "binary.dat"}, {"content", "x"}}, root + "/binary.dat …"},
        {"editFile", Json{{"path", "gone.txt"}, {"oldString", "a"}, {"newString", "b"}},
         root + "/gone.txt doesn't exist…"},
        // The edits are read before the file is looked for.
        {"editFile", Json{{"path", "gone.txt"}, {"newString", "b"}}, "`oldString` is required."},
        {"editFile", Json{{"path", "plain.txt"}, {"cell", 1}, {"newSource", "x"}},
         "`cell` is for Jupyter notebooks (`.ipynb`); " + root + "/plain.txt isn't one."},
        {"editFile", Json{{"path", "gone.ipynb"}, {"cell", 1}, {"newSource", "x"}},
         root + "/gone.ipynb doesn't exist…"},
        {"editFile",
         Json{{"path", "plain.txt"},
              {"edits", Json::array({Json{{"oldString", "two"}, {"newString", "2"}},
                                     Json{{"oldString", "two\n"}, {"newString", "zwei\n"}}})}},
         "Edit 2: `oldString` was in " + root +
             "/plain.txt, but the edits before this one in the same call changed it…"},
    };
    // The "…" is one UTF-16 unit, so chopped(1) removes just the marker and leaves the prefix to
    // compare. Sentences without it must match in full.
    for (const Case &c : cases) {
        const QString got = refusal(c.tool, c.input, root);
        if (c.sentence.endsWith(u'…'))
            EXPECT_TRUE(got.startsWith(c.sentence.chopped(1))) << got.toStdString();
        else
            EXPECT_EQ(got, c.sentence);
    }
    // A missing file to edit points to the tool that creates files.
    EXPECT_TRUE(refusal("editFile", Json{{"path", "gone.txt"}, {"oldString", "a"}, {"newString", "b"}}, root)
                    .endsWith(" To create it, use writeFile."));
    // No case may touch the disk, the two-edit one included: its first edit succeeded in memory
    // before the second was refused.
    EXPECT_EQ(readAll(root + "/plain.txt"), "one\ntwo\n");
}

// Covers both forms of planning, the direct one and the one on a worker thread, with relative and
// absolute paths, and checks that the files stay as they were.
TEST(PlanFileChange, PlansWithoutWritingAndResolvesAgainstTheWorkingFolder) {
    TestEnvironment env;
    const QString root = env.root();
    const QString crlf = env.writeFile("src/crlf.txt", "a\r\nb\r\n");

    // Compares the whole value. The absent old content is what marks the file as new, and the path
    // has become absolute.
    EXPECT_EQ(planFileChangeSync("writeFile", Json{{"path", "src/new.txt"}, {"content", "x\n"}}, root),
              (FileChange{root + "/src/new.txt", std::nullopt, "x\n", false, std::nullopt}));
    EXPECT_FALSE(QFileInfo::exists(root + "/src/new.txt"));
    // The model sends bare "\n", yet the plan keeps the "\r\n" endings the file already has.
    EXPECT_EQ(planFileChangeSync("writeFile", Json{{"path", "src/crlf.txt"}, {"content", "x\ny\n"}}, root).content,
              "x\r\ny\r\n");
    // Needs no working folder, since the path is absolute. The first edit matches across a "\r\n"
    // although it is written with "\n", and turns "a" into "A"; the second then finds "b" in that
    // result. `replaceAll` is accepted as the string "yes".
    const FileChange edit = planFileChangeSync(
        "editFile",
        Json{{"path", crlf},
             {"edits", Json::array({Json{{"oldString", "a\nb"}, {"newString", "A\nb"}},
                                    Json{{"oldString", "b"}, {"newString", "B"}, {"replaceAll", "yes"}}})}},
        std::nullopt);
    // The old content is the text as it was read, with its "\r\n" endings, not a form normalized
    // for matching.
    EXPECT_EQ(edit.oldContent, QString("a\r\nb\r\n"));
    EXPECT_EQ(edit.content, "A\r\nB\r\n");
    EXPECT_EQ(readAll(crlf), "a\r\nb\r\n");

    const QString notebook =
        env.writeFile("n.ipynb", R"({"cells": [{"cell_type": "code", "source": ["x = 1"], "metadata": {}, "outputs": [],
                       "execution_count": null}], "metadata": {}, "nbformat": 4, "nbformat_minor": 5})");
    // The notebook has a single cell and it is addressed as 1, so cells are counted from one.
    const FileChange cell = runTask(
        pelto::tools::planFileChange("editFile", Json{{"path", "n.ipynb"}, {"cell", 1}, {"newSource", "x = 2"}}, root));
    EXPECT_EQ(cell.path, notebook);
    EXPECT_TRUE(cell.content.contains("x = 2")) << cell.content.toStdString();
    // The worker-thread form keeps the refusal's type and sentence.
    EXPECT_THROW(runTask(pelto::tools::planFileChange("writeFile", Json{{"path", "x"}}, root)), FileToolError);
}

TEST(ChangeFile, WritesAndReportsOnlyTheProblemsTheChangeBroughtIn) {
    TestEnvironment env;
    const QString root = env.root();
    // The comma before the closing brace is what strict JSON refuses, so the file has a problem
    // before the first edit.
    const QString json = env.writeFile("config/settings.json", "{\"a\": 1,}\n");

    // The file was already broken; an edit that keeps it broken the same way reports nothing new.
    const Json kept = runTask(pelto::tools::changeFile(
        "editFile", Json{{"path", "config/settings.json"}, {"oldString", "1"}, {"newString", "2"}}, contextIn(root)));
    // Equality on the whole object also proves which keys are absent: no "created" for a file that
    // existed, and no "diagnostics" for the old problem. The snippet puts the line number in six
    // columns, followed by a tab.
    EXPECT_EQ(kept, (Json{{"path", json}, {"linesAdded", 1}, {"linesRemoved", 1}, {"snippet", "     1\t{\"a\": 2,}"}}));
    EXPECT_EQ(readAll(json), "{\"a\": 2,}\n");

    const Json created = runTask(pelto::tools::changeFile(
        "writeFile", Json{{"path", "fresh.json"}, {"content", "[1,\n2,]\n"}}, contextIn(root)));
    EXPECT_EQ(created["created"], true);
    ASSERT_TRUE(created.contains("diagnostics")) << created.dump();
    ASSERT_EQ(created["diagnostics"].size(), 1u);
    // A new file has an empty list before the change, so its problem counts as new. Position 2:3
    // is the "]" after "2,". The parser's own wording after the prefix is left open.
    EXPECT_TRUE(created["diagnostics"][0].get<QString>().startsWith("2:3 error: Invalid JSON: ")) << created.dump();

    const QString python = env.writeFile("app/main.py", "def f():\n    return 1\n");
    // The bracket that is never closed is an error the file did not have before, so one problem is
    // expected.
    const Json broken = runTask(pelto::tools::changeFile(
        "editFile", Json{{"path", python}, {"oldString", "return 1"}, {"newString", "return (1"}}, contextIn(root)));
    ASSERT_EQ(broken["diagnostics"].size(), 1u) << broken.dump();
    EXPECT_TRUE(broken["diagnostics"][0].get<QString>().contains("error: SyntaxError: ")) << broken.dump();

    const Json refused = runTask(pelto::tools::changeFile(
        "editFile", Json{{"path", python}, {"oldString", "absent"}, {"newString", "x"}}, contextIn(root)));
    ASSERT_TRUE(refused.contains("error"));
    EXPECT_EQ(refused.size(), 1u);
    // The refused edit leaves the text of the previous edit in place, broken bracket included.
    EXPECT_EQ(readAll(python), "def f():\n    return (1\n");
}
