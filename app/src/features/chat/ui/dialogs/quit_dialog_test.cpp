// The quit dialog as the user answers it: the running chats it names, its buttons and a dismissal.
#include "features/chat/ui/dialogs/quit_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;
using testing_support::waitUntil;

// Numbers from 1, so titles(2) gives "Chat 1" and "Chat 2".
QStringList titles(int n) {
    QStringList made;
    for (int i = 1; i <= n; ++i)
        made << QStringLiteral("Chat %1").arg(i);
    return made;
}

TEST(QuitDialog, NamesTheFirstFiveChatsAndCountsTheRest) {
    struct Case {
        int running;
        int bullets;
        QString more;
        QString opening;
    };
    // The counts lie around the limit of five named chats: one for the singular, five where all
    // are named, and six, the first count that needs the extra line.
    const std::vector<Case> cases = {
        {1, 1, {}, QStringLiteral("A chat is still working.")},
        {5, 5, {}, QStringLiteral("5 chats are still working.")},
        {6, 5, QStringLiteral("and 1 more"), QStringLiteral("6 chats are still working.")},
    };
    QWidget window;
    window.resize(900, 700);
    window.show();
    for (const Case &test : cases) {
        SCOPED_TRACE(test.running);
        // The dialog is built but not opened, since the constructor alone makes everything checked
        // here.
        QuitDialog dialog(&window, titles(test.running));
        EXPECT_EQ(dialog.findChildren<QLabel *>(QStringLiteral("runningChat")).size(), test.bullets);
        const QLabel *more = dialog.findChild<QLabel *>(QStringLiteral("moreChats"));
        // A missing label reads as an empty string, so one comparison covers both the cases that
        // expect the line and those that don't.
        EXPECT_EQ(more ? more->text() : QString(), test.more);
        EXPECT_FALSE(dialog.resumeBox()->isChecked());
    }
}

TEST(QuitDialog, AnswersWithTheButtonsAndNothingWhenDismissed) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    struct Case {
        const char *name;
        bool tick;
        std::function<void(QuitDialog &)> answer;
        std::optional<QuitChoice> expected;
    };
    // Cancel is tried with the box ticked to show that the tick is dropped. Escape must give no
    // choice at all, which differs from cancel's choice of not quitting.
    const std::vector<Case> cases = {
        {"quit", false, [](QuitDialog &d) { d.quitButton()->click(); }, QuitChoice{true, false}},
        {"quit and carry on", true, [](QuitDialog &d) { d.quitButton()->click(); }, QuitChoice{true, true}},
        {"cancel", true, [](QuitDialog &d) { d.cancelButton()->click(); }, QuitChoice{false, false}},
        {"escape", false, [](QuitDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }, std::nullopt},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QCoro::Task<std::optional<QuitChoice>> asking = QuitDialog::ask(&window, titles(2));
        // A QPointer, so that the last check of the round can see the dialog being deleted.
        QPointer<QuitDialog> dialog;
        ASSERT_TRUE(
            waitUntil([&] { return (dialog = window.findChild<QuitDialog *>()) && dialog->isVisible(); }, 5000));
        // Only the box and its label take clicks, and the widget may be wider than both, so the
        // click lands near the left edge and not in the centre.
        if (test.tick)
            QTest::mouseClick(dialog->resumeBox(), Qt::LeftButton, {}, QPoint(8, dialog->resumeBox()->height() / 2));
        test.answer(*dialog);
        EXPECT_EQ(runTask(std::move(asking)), test.expected);
        // Waiting for the deletion also keeps the next round's findChild() from returning this
        // round's dialog.
        EXPECT_TRUE(waitUntil([&] { return !dialog; }, 5000)) << "the dialog goes once answered";
    }
}

}  // namespace
}  // namespace pelto
