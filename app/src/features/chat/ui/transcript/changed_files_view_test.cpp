// The card of a reply's changed files, in a widget of its own and clicked as a user would: how many
// rows show and the footer that shows the rest, the counts of created and changed files, paths
// inside and outside the folder, opening a file onto its diffs, and whether the header offers
// "Restore" or says "Restored", read off real files.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "features/chat/restore_test_support.h"
#include "features/chat/ui/transcript/changed_files_view.h"
#include "features/git/diff_colors.h"
#include "l10n/app_localizations.h"
#include "shared/widgets/painted_element_view.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using restore_testing::fileChange;
using testing_support::waitUntil;

struct Shown {
    explicit Shown(ChangedFilesViewInputs inputs, int width = 640) {
        auto card = std::make_unique<ChangedFilesView>(std::move(inputs));
        view = card.get();
        widget = std::make_unique<PaintedElementView>(std::move(card));
        widget->resize(width, widget->heightForWidth(width));
        widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }
    void click(QRect rect) {
        // An empty rectangle means the target is not on show. The assertion leaves only this
        // function, so the calling test records the failure and carries on.
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(widget.get(), Qt::LeftButton, {}, rect.center());
        QTest::qWait(20);  // the card answers after the click's event
        measure();
    }
    // As the card's host does when the card asks to be laid out again.
    void measure() { widget->resize(widget->width(), widget->heightForWidth(widget->width())); }
    ChangedFilesView *view = nullptr;
    std::unique_ptr<PaintedElementView> widget;
};

// A disk that answers the first question late and "not restored", and every later one at once and
// "restored": the order a busy thread pool may answer in.
QCoro::Task<bool> diskAnswering(bool first) {
    // Both answers come from a timer, so neither is ready within the call that asks. The 300 ms
    // gap gives a second question, asked right after the first, ample time to be answered before
    // it.
    auto waiting = QCoro::sleepFor(std::chrono::milliseconds(first ? 300 : 1));
    co_await waiting;
    co_return !first;
}

// Every path is different because calls on the same path merge into one changed file; only so does
// the number of calls equal the number of rows.
std::vector<ChangedFile> filesNamed(int count) {
    std::vector<ToolCall> calls;
    for (int i = 0; i < count; ++i)
        calls.push_back(fileChange(QStringLiteral("/work/p/f%1.txt").arg(i), QStringLiteral("x"), 0));
    return ChangedFile::inCalls(calls);
}

// A side that counts nothing may have an empty text. Trimming then drops the joining space, so 22
// added and 0 removed reads "+22" and 0 added and 4 removed reads "−4".
QString badgeOf(const tools::DiffCounts &counts) {
    const DiffCountsBadge badge(counts.added, counts.removed);
    return (badge.addedText() + u' ' + badge.removedText()).trimmed();
}

TEST(ChangedFilesViewTest, EightFilesShowFiveAndAFooterThatShowsTheRest) {
    // Header and footer texts are compared word for word, so the language has to be fixed before a
    // card is made.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    // These two counts sit on either side of kAllRowsUpTo: 7 files all show, while 8 fold down to
    // kFirstRows = 5 and leave 8 − 5 = 3 for the footer to name.
    for (const int files : {7, 8}) {
        SCOPED_TRACE(files);
        Shown card({filesNamed(files), {}, QStringLiteral("/work/p")});
        EXPECT_EQ(card.view->headerText(), QStringLiteral("%1 files changed").arg(files));
        if (files == 7) {
            EXPECT_EQ(card.view->shownRows(), 7);
            EXPECT_TRUE(card.view->footerText().isEmpty());
            EXPECT_TRUE(card.view->footerRect().isEmpty());
            continue;
        }
        EXPECT_EQ(card.view->shownRows(), 5);
        EXPECT_EQ(card.view->footerText(), QStringLiteral("Show 3 more files"));
        card.click(card.view->footerRect());
        EXPECT_EQ(card.view->shownRows(), 8);
        EXPECT_EQ(card.view->footerText(), QStringLiteral("Show less"));
        // The footer's rectangle is read again here because it now sits below eight rows instead
        // of five.
        card.click(card.view->footerRect());
        EXPECT_EQ(card.view->shownRows(), 5);
    }
    Shown one({filesNamed(1), {}, std::nullopt});
    EXPECT_EQ(one.view->headerText(), QStringLiteral("1 file changed"));
}

TEST(ChangedFilesViewTest, CountsShowWhatEachFileHoldsNow) {
    // A file the reply made with 20 lines and then changed by 5 added and 3 removed holds 22 lines.
    const std::vector<ChangedFile> files = ChangedFile::inCalls({
        fileChange(QStringLiteral("/p/made.txt"), std::nullopt, 0, 20, 0),
        fileChange(QStringLiteral("/p/made.txt"), QStringLiteral("20 lines"), 1, 5, 3),
        fileChange(QStringLiteral("/p/cut.txt"), QStringLiteral("long"), 1, 0, 4),
        fileChange(QStringLiteral("/p/same.txt"), QStringLiteral("same"), 1, 0, 0),
        fileChange(QStringLiteral("/p/edited.txt"), QStringLiteral("x"), 1, 2, 1),
    });
    // Five calls give four files, since both calls on made.txt end up in one. This has to stop the
    // test when it fails: the loop below indexes the four expected rows by file.
    ASSERT_EQ(files.size(), 4u);
    EXPECT_TRUE(files[0].created);
    const std::pair<const char *, const char *> rows[] = {
        {"made.txt", "+22"}, {"cut.txt", "−4"}, {"same.txt", "+0"}, {"edited.txt", "+2 −1"}};
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(badgeOf(changedFileCounts(files[i])), QString::fromUtf8(rows[i].second)) << rows[i].first;
    Shown card({files, {}, QStringLiteral("/p")});
    // The totals add up what the rows show, not the raw calls: 22 + 0 + 0 + 2 = 24 added and 0 + 4
    // + 0 + 1 = 5 removed. The 3 lines removed from the created file are already taken off its 22.
    EXPECT_EQ(badgeOf(card.view->totals()), QStringLiteral("+24 −5"));
}

TEST(ChangedFilesViewTest, PathsInsideTheFolderLoseItAndOthersShowWhole) {
    const std::vector<ChangedFile> files = ChangedFile::inCalls({
        fileChange(QStringLiteral("/work/p/src/a.cpp"), QStringLiteral("x"), 0),
        fileChange(QStringLiteral("/work/pp/b.cpp"), QStringLiteral("x"), 0),
        fileChange(QStringLiteral("/etc/hosts"), QStringLiteral("x"), 0),
    });
    Shown card({files, {}, QStringLiteral("/work/p")});
    EXPECT_EQ(card.view->shownPath(0), QStringLiteral("src/a.cpp"));
    // This path begins with the same characters as the folder but lies outside it. A bare prefix
    // cut would show "p/b.cpp".
    EXPECT_EQ(card.view->shownPath(1), QStringLiteral("/work/pp/b.cpp"));
    EXPECT_EQ(card.view->shownPath(2), QStringLiteral("/etc/hosts"));
    EXPECT_EQ(card.view->toolTipAt(card.view->rowRect(0).center() - QPoint(200, 0)),
              QStringLiteral("/work/p/src/a.cpp"));
}

TEST(ChangedFilesViewTest, ARowOpensOntoItsDiffsAndKeepsThatAcrossNewInputs) {
    const std::vector<ChangedFile> files = ChangedFile::inCalls({
        fileChange(QStringLiteral("/p/a.txt"), QStringLiteral("x"), 0, 3, 1),
        fileChange(QStringLiteral("/p/a.txt"), QStringLiteral("y"), 1, 1, 0),
        fileChange(QStringLiteral("/p/b.txt"), QStringLiteral("x"), 1),
    });
    std::vector<DiffLayout> asked;
    ChangedFilesViewInputs inputs{files, {}, QStringLiteral("/p")};
    inputs.setDiffLayout = [&asked](DiffLayout layout) { asked.push_back(layout); };
    Shown card(inputs);
    const int closed = card.widget->height();
    EXPECT_TRUE(card.view->layoutToggleRect(0).isEmpty());
    card.click(card.view->rowRect(0));
    EXPECT_TRUE(card.view->isExpanded(QStringLiteral("/p/a.txt")));
    EXPECT_GT(card.widget->height(), closed + 60) << "two diffs under the row";
    card.click(card.view->layoutToggleRect(0));
    // The card starts out unified, so its switch asks for split. It only reports the wish through
    // the callback; the inputs handed back below still say unified.
    EXPECT_EQ(asked, std::vector<DiffLayout>{DiffLayout::split});
    card.view->update(inputs);
    card.measure();
    // This also shows that the click on the layout switch, which lies on the open row, did not
    // close that row.
    EXPECT_TRUE(card.view->isExpanded(QStringLiteral("/p/a.txt"))) << "kept by the file's path";
    card.click(card.view->rowRect(0));
    EXPECT_FALSE(card.view->isExpanded(QStringLiteral("/p/a.txt")));
}

TEST(ChangedFilesViewTest, AnOpenFilesLongDiffScrollsInsideItsAreaThenLetsTheWheelGo) {
    const std::vector<ChangedFile> files =
        ChangedFile::inCalls({fileChange(QStringLiteral("/p/a.txt"), QStringLiteral("x"), 0, 100, 0)});
    Shown card(ChangedFilesViewInputs{files, {}, QStringLiteral("/p")});
    card.click(card.view->rowRect(0));
    ASSERT_TRUE(card.view->isExpanded(QStringLiteral("/p/a.txt")));
    EXPECT_LT(card.widget->height(), card.view->rowRect(0).bottom() + 360 + 40) << "the diffs' area is capped";
    const QPoint overDiff(card.widget->width() / 2, card.view->rowRect(0).bottom() + 120);
    // Returns whether the card took the wheel event. A refused event is left for whatever
    // surrounds the card to scroll.
    auto turn = [&](QPoint at, int angle) {
        QWheelEvent event(at, card.widget->mapToGlobal(at), {}, QPoint(0, angle), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(card.widget.get(), &event);
        return event.isAccepted();
    };
    // This has to come before any turn downwards, while the diff is still at its top.
    EXPECT_FALSE(turn(overDiff, 120)) << "at its top the wheel goes on up";
    EXPECT_FALSE(turn(card.view->rowRect(0).center(), -120)) << "the row itself does not scroll";
    // A hundred lines of about 18 pixels under a 360-pixel area: some twenty-five notches of 60.
    int notches = 0;
    // The loop ends when the card refuses a turn, which it does at the diff's end; the limit of
    // 100 only keeps a card that never refuses from hanging the test. By the estimate above, (1800
    // − 360) / 60 gives 24 turns, and the bounds below leave room for other line heights.
    while (notches < 100 && turn(overDiff, -120))
        ++notches;
    EXPECT_GT(notches, 15);
    EXPECT_LT(notches, 40);
    EXPECT_TRUE(turn(overDiff, 120)) << "back up from its end";
}

TEST(ChangedFilesViewTest, TheHeaderSaysRestoredWhileTheDiskHoldsTheBeforeState) {
    testing_support::TestEnvironment env;
    const QString gone = env.root() + QStringLiteral("/made.txt");
    const QString kept = env.writeFile(QStringLiteral("kept.txt"), "as before\n");
    QDir().mkpath(env.root() + QStringLiteral("/now-a-folder"));
    const QString folder = env.root() + QStringLiteral("/now-a-folder");
    struct Case {
        const char *name;
        std::vector<FileSnapshot> snapshots;
        bool restored;
    };
    // A snapshot without text stands for a file that did not exist, so the path that was never
    // written matches it. The second case holds two snapshots, and both have to match the disk.
    const Case cases[] = {
        {"a made file that is gone again", {{gone, std::nullopt}}, true},
        {"a file that holds its old text", {{kept, QStringLiteral("as before\n")}, {gone, std::nullopt}}, true},
        {"a file that holds another text", {{kept, QStringLiteral("other\n")}}, false},
        {"a folder where the file was", {{folder, QStringLiteral("text")}}, false},
    };
    // Declared ahead of the cards because each one listens to it and it must outlive them.
    FilesRestored counter;
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        int restores = 0;
        ChangedFilesViewInputs inputs{
            ChangedFile::inCalls({fileChange(each.snapshots.front().path, each.snapshots.front().text, 0)}),
            each.snapshots, env.root(), [&restores] { ++restores; }, &counter};
        Shown card(inputs);
        // A card starts out as not restored, so for the cases expecting false this wait succeeds
        // at once, perhaps before the disk has answered. The pause and second look after it would
        // catch a wrong answer arriving late.
        EXPECT_TRUE(waitUntil([&] { return card.view->restored() == each.restored; }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(card.view->restored(), each.restored);
        EXPECT_EQ(card.view->trailing(),
                  each.restored ? ChangedFilesView::Trailing::restoredMark : ChangedFilesView::Trailing::restoreButton);
        if (!each.restored) {
            card.click(card.view->restoreRect());
            EXPECT_EQ(restores, 1);
        }
    }
}

TEST(ChangedFilesViewTest, ChecksAgainOnlyWhenSomethingSaysTheDiskMayDiffer) {
    testing_support::TestEnvironment env;
    const QString file = env.writeFile(QStringLiteral("a.txt"), "new\n");
    FilesRestored counter;
    const std::vector<ChangedFile> files = ChangedFile::inCalls({fileChange(file, QStringLiteral("old\n"), 0)});
    ChangedFilesViewInputs inputs{files, {{file, QStringLiteral("old\n")}}, env.root(), [] {}, &counter};
    Shown card(inputs);
    // The check starts while the card is being made, so it is already counted here although its
    // answer is still to come.
    EXPECT_EQ(card.view->checksStarted(), 1);
    // Not restored is also the starting value, so the expectation below means something only once
    // the answer is in.
    ASSERT_TRUE(waitUntil([&] { return card.view->checksAnswered() == 1; }));
    EXPECT_FALSE(card.view->restored());

    // The user puts the text back by hand: the card only sees it once something asks again.
    env.writeFile(QStringLiteral("a.txt"), "old\n");
    card.view->update(inputs);
    QTest::qWait(50);
    EXPECT_EQ(card.view->checksStarted(), 1) << "the same snapshots ask nothing";
    EXPECT_FALSE(card.view->restored());
    counter.restored();
    EXPECT_EQ(card.view->checksStarted(), 2);
    EXPECT_TRUE(waitUntil([&] { return card.view->restored(); }));

    // Without the action the card only lists, reads nothing and keeps the header's height.
    const int height = card.widget->height();
    ChangedFilesViewInputs listing = inputs;
    listing.onRestoreFiles = nullptr;
    listing.snapshots.clear();
    card.view->update(listing);
    card.measure();
    // The disk still holds the old text at this point, so the mark goes because the action and
    // snapshots went, not because a file changed.
    EXPECT_FALSE(card.view->restored());
    EXPECT_EQ(card.view->trailing(), ChangedFilesView::Trailing::space);
    EXPECT_EQ(card.widget->height(), height);
    counter.restored();
    // The count stays at 2 even though the signal fired: a card that only lists starts no check.
    EXPECT_EQ(card.view->checksStarted(), 2);
}

TEST(ChangedFilesViewTest, AnOlderCheckAnsweringLastDoesNotUndoTheNewerAnswer) {
    testing_support::TestEnvironment env;
    const QString file = env.writeFile(QStringLiteral("a.txt"), "old\n");
    FilesRestored counter;
    int asked = 0;
    ChangedFilesViewInputs inputs{ChangedFile::inCalls({fileChange(file, QStringLiteral("old\n"), 0)}),
                                  {{file, QStringLiteral("old\n")}},
                                  env.root(),
                                  [] {},
                                  &counter};
    // Only the first call sees a count of zero and gets the slow "not restored". The flag is
    // worked out here and passed by value, so the waiting task does not depend on the counter.
    inputs.readDisk = [&asked](std::vector<FileSnapshot>) { return diskAnswering(asked++ == 0); };
    Shown card(inputs);
    // Follows the card's making directly, so the second check starts while the first is still
    // waiting out its 300 ms.
    counter.restored();
    ASSERT_EQ(card.view->checksStarted(), 2);
    // Outdated answers are counted too, and waiting for both is the point: waiting for restored()
    // alone would end the test before the late "not restored" could do any harm.
    ASSERT_TRUE(waitUntil([&] { return card.view->checksAnswered() == 2; }));
    EXPECT_TRUE(card.view->restored()) << "the newer check's answer stands";
    EXPECT_EQ(card.view->trailing(), ChangedFilesView::Trailing::restoredMark);
}

}  // namespace
}  // namespace pelto
