/*
 * Checks patch planning against a project held in memory, and the parser's reading of hunks on its
 * own. Two tables drive the planning tests: one lists patches with the exact changes and edited
 * paths they must give, the other lists faulty patches with the exact sentence they must be
 * refused with. Each case plans against a fresh ProjectFiles, so no case depends on another. The
 * sentences are compared whole, so a change of wording in the planner or the parser has to be made
 * here as well.
 */
#include "agent/tools/file_patch.h"

#include "agent/tools/file_tool_error.h"
#include "agent/tools/patch_parser.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using pelto::tools::FileChange;
using pelto::tools::FileToolError;
using pelto::tools::PatchFiles;
using pelto::tools::planPatch;

// A small project held in memory: planning asks the file system only through PatchFiles.
class ProjectFiles : public PatchFiles {
public:
    // gap.txt has an empty line in the middle, for the case where a hunk contains a blank line.
    std::map<QString, QString> files{{"/p/a.txt", "one\ntwo\n"}, {"/p/b.txt", "b\n"}, {"/p/gap.txt", "x\n\ny\n"}};
    std::set<QString> folders{"/p/dir"};
    // These exist as files but can't be read as text.
    std::set<QString> notText{"/p/bin.dat"};

    QString resolve(const QString &path) const override { return path.startsWith(u'/') ? path : "/p/" + path; }
    // Lookups tell letter cases apart, so /p/A.txt is missing here although /p/a.txt exists. The
    // cases about letter case can therefore be refused only by the planner's own record of claimed
    // paths.
    Kind kindOf(const QString &path) const override {
        if (folders.count(path))
            return Kind::folder;
        return files.count(path) || notText.count(path) ? Kind::file : Kind::missing;
    }
    QString readText(const QString &path) const override {
        if (notText.count(path))
            throw FileToolError(path + " isn't UTF-8 text.");
        // at() throws std::out_of_range for an unknown path. The tests catch only FileToolError,
        // so a planner that read a file without first asking for its kind would fail here.
        return files.at(path);
    }
    QString missingFileMessage(const QString &path) const override { return path + " doesn't exist."; }
};

QString patch(const QString &body) { return "*** Begin Patch\n" + body + "\n*** End Patch"; }

Json input(const QString &patchText) { return Json{{"patch", patchText}}; }

TEST(PlanPatch, TurnsAPatchIntoFileChanges) {
    // A case gives the changes in the order they must come, and the paths whose lines were edited.
    struct Case {
        const char *name;
        QString patch;
        std::vector<FileChange> changes;
        QStringList edited;
    };
    const QString a = "one\ntwo\n";
    // A change holds the path, the old text (none for a file that is created), the new text,
    // whether the file is deleted, and the path it was moved from. Each `+` line ends in a
    // newline, so a single bare `+` gives "\n" and no lines at all give an empty file. An empty
    // line inside a hunk stands for an unchanged empty line, as in gap.txt, while those before the
    // next part are dropped. Fences, here-documents and blanks around the patch have no effect on
    // the result.
    const Case cases[] = {
        {"add", patch("*** Add File: new.txt\n+x\n+y"), {{"/p/new.txt", std::nullopt, "x\ny\n", false, {}}}, {}},
        {"add without lines", patch("*** Add File: empty.txt"), {{"/p/empty.txt", std::nullopt, "", false, {}}}, {}},
        {"add an empty line by absolute path",
         patch("*** Add File: /elsewhere/n\n+"),
         {{"/elsewhere/n", std::nullopt, "\n", false, {}}},
         {}},
        {"delete", patch("*** Delete File: b.txt"), {{"/p/b.txt", "b\n", "", true, {}}}, {}},
        {"update",
         patch("*** Update File: a.txt\n@@\n-two\n+2"),
         {{"/p/a.txt", a, "one\n2\n", false, {}}},
         {"/p/a.txt"}},
        {"move unchanged",
         patch("*** Update File: a.txt\n*** Move to: sub/c.txt"),
         {{"/p/a.txt", a, "", true, {}}, {"/p/sub/c.txt", std::nullopt, a, false, "/p/a.txt"}},
         {}},
        {"move with a hunk",
         patch("*** Update File: a.txt\n*** Move to: c.txt\n@@ one\n-two\n+2"),
         {{"/p/a.txt", a, "", true, {}}, {"/p/c.txt", std::nullopt, "one\n2\n", false, "/p/a.txt"}},
         {"/p/a.txt"}},
        {"blank lines between parts and inside a hunk",
         patch("\n*** Update File: gap.txt\n@@\n x\n\n-y\n+Y\n\n*** Delete File: b.txt\n\n"),
         {{"/p/gap.txt", "x\n\ny\n", "x\n\nY\n", false, {}}, {"/p/b.txt", "b\n", "", true, {}}},
         {"/p/gap.txt"}},
        {"in a Markdown fence",
         "```diff\n" + patch("*** Delete File: b.txt") + "\n```",
         {{"/p/b.txt", "b\n", "", true, {}}},
         {}},
        {"in a here-document",
         "apply_patch <<'EOF'\n" + patch("*** Delete File: b.txt") + "\nEOF\n",
         {{"/p/b.txt", "b\n", "", true, {}}},
         {}},
        {"in a bare here-document",
         "<< PATCH\n" + patch("*** Delete File: b.txt") + "\nPATCH",
         {{"/p/b.txt", "b\n", "", true, {}}},
         {}},
        {"blank lines and spaces around",
         "\n\n  *** Begin Patch  \r\n*** Delete File: b.txt\r\n\t*** End Patch \n\n",
         {{"/p/b.txt", "b\n", "", true, {}}},
         {}},
    };
    for (const Case &c : cases) {
        try {
            // The temporary ProjectFiles lives until the end of this statement, which is long
            // enough, because the plan holds copies of the texts and no reference to it.
            const pelto::tools::PatchPlan plan = planPatch(input(c.patch), ProjectFiles());
            EXPECT_EQ(plan.changes, c.changes) << c.name;
            // A set has no order, so only which paths were edited is compared.
            EXPECT_EQ(plan.editedPaths, QSet<QString>(c.edited.begin(), c.edited.end())) << c.name;
        } catch (const FileToolError &error) {
            // Catching the refusal here names the case that failed and lets the remaining ones
            // run.
            ADD_FAILURE() << c.name << ": " << error.what();
        }
    }
}

// "Line N" marks a fault found by the parser and "Patch line N" one found by the planner, so the
// prefix also tells which stage refused the patch.
TEST(PlanPatch, RefusesTheWholePatchWithOneSentence) {
    struct Case {
        const char *name;
        Json input;
        QString sentence;
    };
    const QString hunkSyntax =
        "each line of a hunk starts with a space (unchanged), `-` (removed) or `+` (added), "
        "but this is `*two`. Lines that start a file's part of the patch start with `*** `.";
    const QString expected = "expected `*** Add File: …`, `*** Delete File: …` or `*** Update File: …`, but this is ";
    const Case cases[] = {
        {"no object", Json::array(), "`patch` is required."},
        {"no patch", Json::object(), "`patch` is required."},
        {"patch not text", Json{{"patch", 3}}, "`patch` is required."},
        {"blank patch", input(" \n\t"), "`patch` is required."},
        {"no opening line", input("hello"), "A patch starts with a line `*** Begin Patch`."},
        {"one line", input("*** Begin Patch"), "A patch ends with a line `*** End Patch`."},
        {"no closing line", input("*** Begin Patch\n*** Add File: x\n+a"), "A patch ends with a line `*** End Patch`."},
        {"fence with more on its last line", input("```\n" + patch("*** Delete File: b.txt") + "\n``` done"),
         "A patch starts with a line `*** Begin Patch`."},
        {"here-document with another end word", input("<<EOF\n" + patch("*** Delete File: b.txt") + "\nEND"),
         "A patch starts with a line `*** Begin Patch`."},
        {"marker without a path", input(patch("*** Add File:   ")), "Line 2: `*** Add File:` needs a path."},
        {"move without a path", input(patch("*** Update File: a.txt\n*** Move to: ")),
         "Line 3: `*** Move to:` needs a path."},
        {"blank line in an added file", input(patch("*** Add File: n.txt\n+a\n\n+b")),
         "Line 4: each line of a file being added starts with `+`, but this is ``."},
        {"unknown line", input(patch("hello")), "Line 2: " + expected + "`hello`."},
        {"marker without its space", input(patch("*** Add File:x")), "Line 2: " + expected + "`*** Add File:x`."},
        {"a blank line inside the fence comes first", input("```\n\n" + patch("oops") + "\n```"),
         "A patch starts with a line `*** Begin Patch`."},
        {"wrapped: still line 2", input("```\n" + patch("oops") + "\n```"), "Line 2: " + expected + "`oops`."},
        {"leading blanks: still line 2", input("\n\n" + patch("oops")), "Line 2: " + expected + "`oops`."},
        {"end of file before a hunk", input(patch("*** Update File: a.txt\n*** End of File")),
         "Line 3: `*** End of File` ends a hunk, so it comes after one."},
        {"end of file after an empty hunk", input(patch("*** Update File: a.txt\n@@ one\n*** End of File")),
         "Line 4: `*** End of File` ends a hunk, so it comes after one."},
        {"hunk line after end of file", input(patch("*** Update File: a.txt\n@@\n-two\n+2\n*** End of File\n-one")),
         "Line 7: after `*** End of File`, a hunk starts with `@@`, but this is `-one`."},
        {"bad hunk line", input(patch("*** Update File: a.txt\n@@\n*two")), "Line 4: " + hunkSyntax},
        {"update without hunks", input(patch("*** Update File: a.txt\n@@ one\n@@ two")),
         "Line 2: `*** Update File: a.txt` has no hunks to apply."},
        {"no operations", input(patch("\n \n")), "The patch changes no files."},
        {"same file in other letter case", input(patch("*** Update File: a.txt\n@@\n-two\n+2\n*** Delete File: A.TXT")),
         "Patch line 6: /p/A.TXT comes up more than once; change each file in one part."},
        {"move destination named again",
         input(patch("*** Update File: a.txt\n*** Move to: new.txt\n"
                     "*** Add File: NEW.txt\n+x")),
         "Patch line 4: /p/NEW.txt comes up more than once; change each file in one part."},
        {"move onto itself in other letter case", input(patch("*** Update File: a.txt\n*** Move to: A.txt")),
         "Patch line 2: /p/A.txt comes up more than once; change each file in one part."},
        {"folder", input(patch("*** Delete File: dir")), "Patch line 2: /p/dir is a directory."},
        {"add over a file", input(patch("*** Add File: a.txt\n+x")),
         "Patch line 2: /p/a.txt already exists. Change it with `*** Update File: `, or replace it whole with "
         "writeFile."},
        {"delete a missing file", input(patch("*** Delete File: gone.txt")),
         "Patch line 2: /p/gone.txt doesn't exist."},
        {"update a missing file", input(patch("*** Update File: gone.txt\n@@\n+x")),
         "Patch line 2: /p/gone.txt doesn't exist. To create it, use `*** Add File: gone.txt`."},
        {"move onto a file", input(patch("*** Update File: a.txt\n*** Move to: b.txt")),
         "Patch line 2: can't move /p/a.txt to /p/b.txt, which already exists. Delete it first in its own "
         "`*** Delete File: `, or choose another path."},
        {"move onto a folder", input(patch("*** Update File: a.txt\n*** Move to: dir")),
         "Patch line 2: can't move /p/a.txt to /p/dir, which already exists. Delete it first in its own "
         "`*** Delete File: `, or choose another path."},
        {"file that is not text", input(patch("*** Delete File: bin.dat")), "/p/bin.dat isn't UTF-8 text."},
        {"hunk not found", input(patch("*** Update File: a.txt\n@@\n-three\n+3")),
         "Patch line 3: The hunk's text isn't in /p/a.txt. Read the file again and copy the text exactly, including "
         "whitespace. The unchanged and `-` lines of a hunk are the file's lines as they are, in order, after the "
         "hunks before it."},
    };
    for (const Case &c : cases) {
        try {
            planPatch(c.input, ProjectFiles());
            // Reached only when nothing was thrown, which means that a faulty patch was accepted.
            ADD_FAILURE() << c.name << ": planned";
        } catch (const FileToolError &error) {
            // Both sides are turned into standard strings so that a mismatch is printed as
            // readable text.
            EXPECT_EQ(error.message().toStdString(), c.sentence.toStdString()) << c.name;
        }
    }
}

TEST(ParsePatch, ReadsHunksWithTheirAnchorsLinesAndEndMarks) {
    using pelto::tools::PatchChunk;
    using pelto::tools::UpdateOp;
    // The first hunk has no `@@` line and starts directly below the file's marker. The second has
    // two in a row and an empty line inside it.
    const auto ops =
        pelto::tools::parsePatch(patch("*** Update File: src/m.c\n"
                                       " kept\n"
                                       "-gone\n"
                                       "+new\n"
                                       "@@ int main() {\n"
                                       "@@   return 0;  \n"
                                       "-  return 0;\n"
                                       "+  return 1;\n"
                                       "\n"
                                       " }\n"
                                       "*** End of File\n"
                                       "*** Add File: x"));
    // The checks below index both operations, so the test has to stop here when the count is
    // wrong.
    ASSERT_EQ(ops.size(), size_t(2));
    const UpdateOp expected{
        "src/m.c",
        2,
        std::nullopt,
        {PatchChunk{std::nullopt, 3, {"kept", "gone"}, {"kept", "new"}, {0, std::nullopt}, false},
         PatchChunk{"return 0;", 7, {"  return 0;", "", "}"}, {"  return 1;", "", "}"}, {std::nullopt, 1, 2}, true}}};
    EXPECT_EQ(std::get<UpdateOp>(ops[0]), expected);
    EXPECT_EQ(std::get<pelto::tools::AddOp>(ops[1]), (pelto::tools::AddOp{"x", 13, ""}));
}

}  // namespace
