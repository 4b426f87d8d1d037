#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "features/terminal/terminal_tabs_controller.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using pelto::TerminalSession;
using pelto::TerminalTabsController;
using testing_support::waitUntil;

struct Shells {
    testing_support::TestEnvironment environment;
    TerminalTabsController tabs;

    Shells() { environment.setVariable("SHELL", "/bin/bash"); }
    std::vector<int> ids() const {
        std::vector<int> ids;
        for (const auto &tab : tabs.state().tabs)
            ids.push_back(tab->id());
        return ids;
    }
    // The prompt, whatever the machine's start-up files make it.
    static bool prompted(const std::shared_ptr<TerminalSession> &session) {
        return waitUntil([&] { return !session->terminal().screenText().trimmed().isEmpty(); }, 10000);
    }
    static bool shows(const std::shared_ptr<TerminalSession> &session, const QString &text) {
        return waitUntil([&] { return session->terminal().screenText().contains(text); }, 10000);
    }
};

TEST(TerminalTabs, AShellThatExitsCleanlyLeavesAndOneThatFailsStays) {
    Shells s;
    const std::shared_ptr<TerminalSession> clean = s.tabs.open();
    clean->run("exit 0");
    EXPECT_TRUE(waitUntil([&] { return s.tabs.state().tabs.empty(); }, 10000));

    const std::shared_ptr<TerminalSession> failing = s.tabs.open();
    failing->run("exit 1");
    EXPECT_TRUE(waitUntil([&] { return failing->exitCode() == 1; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.ids(), std::vector<int>{failing->id()});
    // Typing into an ended shell does nothing.
    failing->run("echo late");

    // A shell that does not exist ends its tab at once, which stays with the failure.
    s.environment.setVariable("SHELL", (s.environment.root() + "/no-such-shell").toUtf8());
    const std::shared_ptr<TerminalSession> missing = s.tabs.open();
    EXPECT_TRUE(waitUntil([&] { return missing->exitCode().has_value(); }, 10000));
    EXPECT_NE(missing->exitCode(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.ids(), (std::vector<int>{failing->id(), missing->id()}));
}

TEST(TerminalTabs, ShowFindsARunningShellOfTheFolderAndClosingPicksTheNextTab) {
    Shells s;
    s.tabs.show(s.environment.home());
    s.tabs.show(s.environment.home());
    ASSERT_EQ(s.tabs.state().tabs.size(), 1u);
    const auto first = std::dynamic_pointer_cast<TerminalSession>(s.tabs.state().tabs[0]);
    first->run("exit 3");
    ASSERT_TRUE(waitUntil([&] { return first->exitCode() == 3; }, 10000));
    s.tabs.show(s.environment.home());
    EXPECT_EQ(s.tabs.state().tabs.size(), 2u);
    // No folder, no HOME: the app's own folder.
    s.environment.setVariable("HOME", "");
    EXPECT_EQ(TerminalTabsController::resolveFolder(std::nullopt), QDir::currentPath());

    TerminalTabsController strip;
    const int a = strip.open(s.environment.root())->id();
    const int b = strip.open(s.environment.root())->id();
    const int c = strip.open(s.environment.root())->id();
    const int d = strip.open(s.environment.root())->id();
    strip.select(b);
    strip.close(b);  // the active middle tab: the one after it
    EXPECT_EQ(strip.state().activeId, c);
    strip.close(d);  // an inactive tab: the active one stays
    EXPECT_EQ(strip.state().activeId, c);
    strip.close(c);  // the active last tab: the new last one
    EXPECT_EQ(strip.state().activeId, a);
    strip.select(99);
    EXPECT_EQ(strip.state().active(), nullptr);
    // Closing a tab that is not the active one leaves the active id as it was, known or not.
    strip.close(a);
    EXPECT_TRUE(strip.state().tabs.empty());
    EXPECT_EQ(strip.state().activeId, 99);
}

TEST(TerminalTabs, TheShellSeesSizeTitleAndBracketedPaste) {
    Shells s;
    const std::shared_ptr<TerminalSession> shell = s.tabs.open(s.environment.home());
    ASSERT_TRUE(Shells::prompted(shell));
    shell->terminal().resize(100, 30);
    shell->run("stty size");
    EXPECT_TRUE(Shells::shows(shell, "30 100"));

    shell->run("printf '\\033]0;  build logs \\007'");
    EXPECT_TRUE(waitUntil([&] { return shell->title() == "build logs"; }, 10000));
    shell->run("printf '\\033]0;\\007'");
    EXPECT_TRUE(waitUntil([&] { return !shell->title().has_value(); }, 10000));

    // Bash's line editor asks for bracketed paste; a paste then arrives as one piece it does not run.
    ASSERT_TRUE(waitUntil([&] { return shell->terminal().bracketedPaste(); }, 10000));
    shell->typingTerminal().paste("echo pasted-$((6*7))\n");
    shell->run("");
    EXPECT_TRUE(Shells::shows(shell, "pasted-42"));
}

TEST(TerminalTabs, CloseAllEndsEvenAShellThatIgnoresTerminateAndHangUp) {
    Shells s;
    const std::shared_ptr<TerminalSession> stubborn = s.tabs.open(s.environment.home());
    ASSERT_TRUE(Shells::prompted(stubborn));
    // The shell becomes a program that ignores both signals from before it says so, so no signal
    // can arrive in a window where it still listens.
    stubborn->run(
        "exec python3 -c \"import signal, time; signal.signal(signal.SIGTERM, signal.SIG_IGN); "
        "signal.signal(signal.SIGHUP, signal.SIG_IGN); print('tr' + 'apped', flush=True); time.sleep(5)\"");
    ASSERT_TRUE(Shells::shows(stubborn, "trapped"));
    QElapsedTimer clock;
    clock.start();
    testing_support::runTask(s.tabs.closeAll());
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(stubborn->exitCode().has_value());
    EXPECT_TRUE(s.tabs.state().tabs.empty());
}

TEST(TypingTerminal, OnlyASourceThatResendsItsTextIsShortened) {
    pelto::TypingTerminal terminal;
    QByteArray sent;
    terminal.output = [&sent](const QByteArray &bytes) { sent += bytes; };
    terminal.growingTextInput("a");
    terminal.growingTextInput("ab");
    EXPECT_EQ(sent, "ab");
    // Qt's commits are new text each time: both reach the shell whole.
    sent.clear();
    terminal.textInput(QString::fromUtf8("你"));
    terminal.textInput(QString::fromUtf8("你好"));
    EXPECT_EQ(QString::fromUtf8(sent), QString::fromUtf8("你你好"));
}

}  // namespace
