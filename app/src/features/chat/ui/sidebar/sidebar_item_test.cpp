/*
 * Checks the parts a sidebar row and its menus are built from, first through functions whose
 * results can be compared directly, then through live widgets driven by synthetic clicks and keys.
 * Fonts, menus and widgets all need a running application object. The motion flags belong to
 * AppTheme as a whole and not to one widget, so the test that changes them leaves both off at its
 * end.
 */
#include "features/chat/ui/sidebar/sidebar_item.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidgetAction>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "features/chat/ui/sidebar/chat_activity_mark.h"
#include "features/chat/ui/sidebar/rename_chat_dialog.h"
#include "features/chat/ui/sidebar/sidebar_headers.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/menu_rows.h"

namespace pelto {
namespace {

// The match range is given as offsets into the joined text, with the end exclusive. With "alpha
// beta gamma delta epsilon " before it, 31 characters, "needle" gets the range 31 to 37.
SearchSnippet snippetAt(const QString &before, const QString &match, const QString &after) {
    return {before + match + after, before.size(), before.size() + match.size()};
}

TEST(FitSnippet, CutsWordsBeforeTheMatchUntilItFits) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(10);
    const QFontMetricsF metrics(font);
    // One character's advance stands for every character of the fixed-pitch font, so the widths
    // below can be counted in characters.
    const qreal w = metrics.horizontalAdvance(u'x');
    const qreal ellipsis = metrics.horizontalAdvance(QStringLiteral("…"));
    const qreal needle = 1.1 * metrics.horizontalAdvance(QStringLiteral("needle"));
    const SearchSnippet far = snippetAt("alpha beta gamma delta epsilon ", "needle", " and a long tail");
    const SearchSnippet unspaced = snippetAt("abcdefghij", "needle", "");
    struct Case {
        const char *what;
        SearchSnippet given;
        qreal width;
        QString text;
    };
    // The first width leaves nine characters before the match: "epsilon " needs eight, while
    // "delta epsilon " would need fourteen. The unspaced case leaves exactly four, hence "ghij",
    // and the 0.01 keeps rounding from costing one of them. The long tail stays in the expected
    // text, because only the words before the match are cut. When even the match is too wide, it
    // is kept whole and without an ellipsis.
    const Case cases[] = {
        {"far match: the last words before it", far, ellipsis + 9 * w + needle + ellipsis + 0.01,
         "…epsilon needle and a long tail"},
        {"fits as it is", far, 200 * w, far.text},
        {"no width bound", far, std::numeric_limits<qreal>::infinity(), far.text},
        {"no number", far, std::numeric_limits<qreal>::quiet_NaN(), far.text},
        {"no spaces: a character a step", unspaced, ellipsis + 4 * w + needle + ellipsis + 0.01, "…ghijneedle"},
        {"not even the match fits", unspaced, w, "needle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SearchSnippet fitted = fitSnippet(c.given, font, c.width);
        EXPECT_EQ(fitted.text, c.text);
        // The range has to move with the cut. In "…epsilon needle and a long tail" the match
        // starts at 9, one for the ellipsis and eight for "epsilon ", instead of at 31.
        EXPECT_EQ(fitted.text.mid(fitted.start, fitted.end - fitted.start), "needle");
    }
}

// Flattens a menu into strings, so that one comparison covers the order, the wording, the
// separators and which entries are disabled.
QStringList entriesOf(const QMenu &menu) {
    QStringList entries;
    for (const QAction *action : menu.actions())
        entries << (action->isSeparator() ? "--" : action->text() + (action->isEnabled() ? "" : " (off)"));
    return entries;
}

TEST(ConversationMenuItems, OffersMovesOnlyForPinnedChatsAndEndsWithDelete) {
    auto noop = [] {};
    // The handlers are positional and follow the order of the menu. An empty one can mean two
    // things: without a handler "Remove worktree" is missing, whereas a pinned chat keeps "Move
    // up" and shows it disabled.
    ChatMenuActions loose{false, false, noop, {}, {}, noop, {}, noop, noop};
    QMenu plain;
    conversationMenuItems(plain, loose);
    EXPECT_EQ(entriesOf(plain), (QStringList{"Pin", "Rename", "Archive", "--", "Delete"}));

    ChatMenuActions firstPinned{true, true, noop, {}, noop, noop, noop, noop, noop};
    QMenu pinned;
    conversationMenuItems(pinned, firstPinned);
    EXPECT_EQ(entriesOf(pinned), (QStringList{"Unpin", "Move up (off)", "Move down", "Rename", "Remove worktree",
                                              "Unarchive", "--", "Delete"}));

    bool deleted = false;
    // The handler writes to a local by reference, which works because trigger() runs it before
    // returning. Delete is reached by its position, so this also holds it to the last place.
    ChatMenuActions deleting{false, false, noop, {}, {}, noop, {}, {}, [&] { deleted = true; }};
    QMenu menu;
    conversationMenuItems(menu, deleting);
    menu.actions().last()->trigger();
    EXPECT_TRUE(deleted);
}

// The More button and the activity mark share the trailing slot, so no case expects both.
// Generating keeps its mark even under the pointer, while an unread dot gives way to More on a
// selected row.
TEST(SidebarItem, TrailingSlotFollowsHoverSelectionAndActivity) {
    SidebarItem item;
    item.title = "Chat";
    item.chatRow = true;
    const QRect row(0, 0, 256, item.outerHeight());
    struct Case {
        const char *what;
        ChatActivity activity;
        bool selected, checked, hovered;
        bool more, mark;
    };
    const Case cases[] = {
        {"generating under the pointer: the turning mark", ChatActivity::generating, false, false, true, false, true},
        {"selected: More in place of an unread dot", ChatActivity::unread, true, false, false, true, false},
        {"hovered", ChatActivity::none, false, false, true, true, false},
        {"checked shows no More", ChatActivity::failed, false, true, true, false, true},
        {"idle, away from the pointer", ChatActivity::none, false, false, false, false, false},
        {"awaiting approval", ChatActivity::awaitingApproval, false, false, false, false, true},
    };
    // The item is reused from case to case, so each field that varies is set on every pass; one
    // left out would leak in from the case before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        item.activity = c.activity;
        item.selected = c.selected;
        item.checked = c.checked;
        const SidebarItemGeometry g = sidebarItemGeometry(item, SidebarItemLook{c.hovered}, row);
        EXPECT_EQ(!g.moreButton.isEmpty(), c.more);
        EXPECT_EQ(!g.mark.isEmpty(), c.mark);
    }
    // The last case left the item neither selected nor checked, so only the activity changes
    // between the two checks. The badge needs both the computer flag and an activity.
    item.activity = ChatActivity::none;
    item.usingComputer = true;
    EXPECT_TRUE(sidebarItemGeometry(item, {}, row).computer.isEmpty()) << "no badge without activity";
    item.activity = ChatActivity::generating;
    EXPECT_FALSE(sidebarItemGeometry(item, {}, row).computer.isEmpty());
}

TEST(ChatActivityMark, KeepsItsWidthAndStandsStillUnderReducedMotion) {
    EXPECT_EQ(ChatActivityMark(ChatActivity::none).width(), 36);
    EXPECT_EQ(ChatActivityMark::approvalColor(AppTheme::dark().scheme()), QColor(0xF0, 0xB4, 0x43));
    EXPECT_EQ(ChatActivityMark::approvalColor(AppTheme::light().scheme()), QColor(0xA3, 0x6A, 0x06));

    // Only the second flag differs between the two calls, so it is the one that stops the turning.
    // The mark is told to follow the setting after each change, while phaseAt reads the flags
    // itself and stays at 0 as long as motion is reduced.
    AppTheme::setMotionFlags(false, true);
    TurningMark mark;
    mark.show();
    mark.followMotionSetting();
    EXPECT_FALSE(mark.isTurning());
    EXPECT_EQ(TurningMark::phaseAt(400), 0);
    AppTheme::setMotionFlags(false, false);
    mark.followMotionSetting();
    EXPECT_TRUE(mark.isTurning());
    EXPECT_GT(TurningMark::phaseAt(400), 0);
}

TEST(SidebarSortMenu, TheCurrentOrderEndsWithACheckMarkAndAChoiceMovesIt) {
    SidebarSortMenu sort;
    sort.setSort(SidebarSort::title);
    sort.show();
    EXPECT_TRUE(sort.findChild<QAbstractButton *>()->toolTip().endsWith(SidebarSortMenu::label(SidebarSort::title)));
    // Reads the entries anew on each call, since the check mark is expected to move. Both casts
    // are unchecked: every action has to be a QWidgetAction whose default widget is a MenuRow.
    const auto checkedEntries = [&sort] {
        QStringList checked;
        for (QAction *action : sort.menu()->actions())
            if (static_cast<MenuRow *>(static_cast<QWidgetAction *>(action)->defaultWidget())->look().checked)
                checked << action->text();
        return checked;
    };
    sort.toggleMenu();
    ASSERT_TRUE(sort.menu()->isVisible());
    // Stops the test here if the count is wrong, because the click below takes the entry at index
    // 1.
    ASSERT_EQ(sort.menu()->actions().size(), 3);
    EXPECT_EQ(checkedEntries(), QStringList{SidebarSortMenu::label(SidebarSort::title)}) << "the last entry";

    QSignalSpy changed(&sort, &SidebarSortMenu::changed);
    // The click goes to the row widget inside the action, as a user's would, so it covers closing
    // the menu and the signal as well as the new order.
    auto *row = static_cast<QWidgetAction *>(sort.menu()->actions().at(1))->defaultWidget();
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_FALSE(sort.menu()->isVisible());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(sort.sort(), SidebarSort::created);
    // The menu is opened again to see that the check mark has moved along with the order.
    sort.toggleMenu();
    EXPECT_EQ(checkedEntries(), QStringList{SidebarSortMenu::label(SidebarSort::created)});
    sort.menu()->close();
}

TEST(RenameChatDialog, SavesTheTitleAsTypedAndNeverABlankOne) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The window is the dialog's parent and would delete it, so the test does not. The result is
    // read after the dialog has finished, so the object must outlive that signal.
    auto *dialog = new RenameChatDialog(&window, "Old title");
    dialog->open();
    QSignalSpy finished(dialog, &ModalDialog::finished);
    dialog->field()->setText("   ");
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    EXPECT_EQ(finished.count(), 0) << "Enter does nothing on a blank title";
    // Surrounding spaces do not make a title blank, and they are not trimmed from the result
    // either.
    dialog->field()->setText("  New title ");
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(dialog->result(), "  New title ");
}

}  // namespace
}  // namespace pelto
