/*
 * Tests the note append against real files in temporary folders. A table test checks which file is
 * chosen and the exact bytes left in it; a second test interleaves appends with another open
 * writer and then tries a folder that does not exist.
 */
#include "features/project/project_notes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "shared/core/file_system_error.h"

using namespace pelto;

namespace {

// An unreadable file gives a marker text, so a missing file cannot pass for an empty one.
QByteArray read(const QString &file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// A failed ASSERT_TRUE returns from this helper only, which must therefore be void; the calling
// test runs on with the failure recorded.
void write(const QString &file, const QByteArray &content) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

TEST(ProjectNotes, ChoosesTheFileAndAppendsOneLine) {
    // The files are laid down before the call; noteFile is the name expected back and after is
    // that file's whole content.
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, QByteArray>> files;
        const char *noteFile;
        QByteArray after;
    };
    const Case cases[] = {
        {"no file: a new AGENTS.md", {}, "AGENTS.md", "- use pnpm not npm\n"},
        {"only CLAUDE.md", {{"CLAUDE.md", "# Rules"}}, "CLAUDE.md", "# Rules\n- use pnpm not npm\n"},
        {"AGENTS.md before CLAUDE.md",
         {{"CLAUDE.md", "c\n"}, {"AGENTS.md", "a\n"}},
         "AGENTS.md",
         "a\n- use pnpm not npm\n"},
        {"empty file", {{"GEMINI.md", ""}}, "GEMINI.md", "- use pnpm not npm\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        for (const auto &[name, content] : c.files)
            write(dir.path() + u'/' + QLatin1String(name), content);
        EXPECT_EQ(projectNoteFile(dir.path()), dir.path() + u'/' + QLatin1String(c.noteFile));
        // The folder ends in a slash here and not in the line above, so both forms must lead to
        // the same file. The blanks around the inner line break collapse to one space.
        EXPECT_EQ(addProjectNoteSync(dir.path() + u'/', "  use pnpm \n  not npm "), QLatin1String(c.noteFile));
        EXPECT_EQ(read(dir.path() + u'/' + QLatin1String(c.noteFile)), c.after);
    }
}

TEST(ProjectNotes, AppendsWithoutRewritingTheFile) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/AGENTS.md";
    write(file, "# Rules\n");
    // Another writer keeps the file open and writes after the note; an append never truncates or
    // moves its bytes, and a read-and-rewrite would have lost them.
    QFile other(file);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Append));
    addProjectNoteSync(dir.path(), "first");
    other.write("- theirs\n");
    // QFile buffers its writes; without the flush this line would not be in the file before
    // "second" is appended.
    other.flush();
    addProjectNoteSync(dir.path(), "second");
    EXPECT_EQ(read(file), "# Rules\n- first\n- theirs\n- second\n");

    // Opening creates a missing file but not its folder, so this fails at open.
    EXPECT_THROW(addProjectNoteSync(dir.path() + "/missing", "third"), FileSystemError);
}

}  // namespace
