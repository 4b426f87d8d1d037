/*
 * Drives a real panel and controller with simulated keys and clicks, while the shell starter
 * throws. Each test opens a tab, writes the screen's content straight into its model and checks
 * what the panel makes of it. Lookups and the background command finish later, so those checks
 * wait for a condition instead of testing at once.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "features/files/file_links.h"
#include "features/terminal/terminal_panel.h"
#include "features/terminal/terminal_tab_chip.h"
#include "features/terminal/terminal_view.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using namespace pelto;

// Tabs whose shells never start, so the screen holds exactly what a test writes into it.
std::unique_ptr<PtyProcess> noShell(int, int, const QString &) { throw std::runtime_error("no shell here"); }

// Members are built in this order and destroyed in reverse, so the panel goes before the
// controller it refers to.
struct Panel {
    testing_support::TestEnvironment environment;
    TerminalTabsController tabs{noShell};
    TerminalPanel panel{tabs};

    Panel() {
        panel.resize(640, 300);
        // Shown so that the layout gives the view its size, from which the cell positions follow.
        panel.show();
        panel.setFolder(environment.root());
    }
    // Needs an open tab, as the active one is used unchecked.
    TerminalModel &screen() { return tabs.state().active()->terminal(); }
    // Half a cell is added to aim at the middle, so rounding to whole pixels can't land in a
    // neighbour: column 6 lies 6.5 cell widths from the left margin.
    QPoint cellCentre(int row, int column) {
        const QSizeF cell = panel.view()->cellSize();
        return QPoint(int(TerminalView::kMarginLeft + (column + 0.5) * cell.width()),
                      int(TerminalView::kMargin + (row + 0.5) * cell.height()));
    }
};

TEST(TerminalPanel, APathWrappedOverTwoRowsIsOneLinkWithCtrlHeld) {
    Panel p;
    const std::shared_ptr<TerminalSession> shell = p.tabs.open(p.environment.root());
    // 38 characters of folders, 40 of "n" and 9 for the file name make 87; with "see " in front,
    // 91 must exceed the columns.
    const QString relative = "deeply/nested/folder/with/a/long/name/" + QString(40, u'n') + "/file.txt";
    const QString file = p.environment.writeFile(relative, "x\n");
    QString opened;
    p.panel.setFileLinks(
        [folder = p.environment.root()](const QString &word, const QString &base) {
            return resolveFileLink(word, base, folder, std::nullopt);
        },
        [&opened](const QString &path) { opened = path; });
    // The failed start has left its message on the screen, so the screen is cleared and the cursor
    // sent home before the text is written.
    shell->terminal().write("\x1b[2J\x1b[Hsee " + relative + " now\r\n");
    const int columns = shell->terminal().columns();
    ASSERT_GT(relative.size() + 4, columns) << "the path must wrap";
    const int top = shell->terminal().scrollbackCount();
    // The path starts at column 4 of the first row, so this cell and the one in the second row lie
    // in different parts of the same word. "see" comes back as well, though it names no file: that
    // is for the resolver to find out.
    EXPECT_EQ(p.panel.linkWordAt(p.cellCentre(0, 6)), relative);
    EXPECT_EQ(p.panel.linkWordAt(p.cellCentre(1, 2)), relative);
    EXPECT_EQ(p.panel.linkWordAt(p.cellCentre(0, 1)), "see");
    (void)top;

    QWidget *view = p.panel.view();
    QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
    QTest::mouseMove(view, p.cellCentre(1, 2));
    // The resolver runs on another thread and its answer arrives through the event loop, so the
    // link isn't there right after the move.
    EXPECT_TRUE(testing_support::waitUntil([&] { return p.panel.hoveredLink() == file; }));
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, p.cellCentre(1, 2));
    EXPECT_EQ(opened, file);
    QTest::keyRelease(view, Qt::Key_Control, Qt::NoModifier);
    // Releasing Ctrl only queues the update, hence another wait.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !p.panel.hoveredLink().has_value(); }));
    EXPECT_EQ(view->cursor().shape(), Qt::IBeamCursor);
}

TEST(TerminalPanel, RightClickCopiesTheSelectionThenPastes) {
    Panel p;
    const std::shared_ptr<TerminalSession> shell = p.tabs.open(p.environment.root());
    QByteArray sent;
    // A session whose start failed sets no output of its own, so the test can put a recorder here
    // without cutting off a shell.
    shell->terminal().output = [&sent](const QByteArray &bytes) { sent += bytes; };
    shell->terminal().write("\x1b[2J\x1b[Hhello world\r\n");
    const int line = shell->terminal().scrollbackCount();
    // Lines count from the top of the scrollback, so its size is the first row of the screen. The
    // end column is exclusive: 6 to 11 covers the five letters of "world".
    shell->terminal().setSelection({line, 6}, {line, 11});
    QTest::mouseClick(p.panel.view(), Qt::RightButton, Qt::NoModifier, p.cellCentre(3, 3));
    EXPECT_EQ(QApplication::clipboard()->text(), "world");
    EXPECT_FALSE(shell->terminal().hasSelection());
    QTest::mouseClick(p.panel.view(), Qt::RightButton, Qt::NoModifier, p.cellCentre(3, 3));
    EXPECT_EQ(sent, "world");
}

TEST(TerminalPanel, KeysOpenAndCloseTabsAndChipsShowHowCommandsEnded) {
    Panel p;
    EXPECT_TRUE(p.tabs.state().tabs.empty());
    p.tabs.open(p.environment.root());
    // Sent to the view itself, since eventFilter handles the shortcuts only there.
    QTest::keyClick(p.panel.view(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(p.tabs.state().tabs.size(), 2u);
    QTest::keyClick(p.panel.view(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(p.tabs.state().tabs.size(), 1u);

    // Background commands don't use the shell starter, so this one really runs and ends with its
    // own code.
    const std::shared_ptr<tools::BackgroundProcess> command =
        p.tabs.runInBackground("exit 4", p.environment.root(), std::nullopt);
    ASSERT_TRUE(testing_support::waitUntil([&] { return command->exitCode() == 4; }));
    const std::shared_ptr<TerminalTab> tab = p.tabs.state().tabs.back();
    EXPECT_EQ(TerminalTabChip::labelOf(*tab), "exit 4 (exited 4)");
    const std::shared_ptr<TerminalTab> shell = p.tabs.state().tabs.front();
    // A shell without a title is named after its folder, and -1 is the code of a start that
    // failed.
    EXPECT_EQ(TerminalTabChip::labelOf(*shell), QDir(p.environment.root()).dirName() + " (exited -1)");
    EXPECT_TRUE(shell->terminal().screenText().startsWith("Couldn't start the shell: no shell here"));
}

}  // namespace
