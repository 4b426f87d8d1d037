/*
 * Checks the quote item in context menus and the joining of selected pieces. The menu tests build
 * a menu without showing it, look the item up by its label and trigger it, with a scope action
 * that appends to a list so that the passed text can be compared. The joining test runs a table of
 * rectangles and texts.
 */
#include "features/chat/ui/message/reply_quote_scope.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

#include "features/chat/ui/message/reply_selection.h"
#include "l10n/app_localizations.h"

namespace pelto {
namespace {

QAction *quoteItemOf(QMenu *menu) {
    for (QAction *action : menu->actions())
        if (action->text() == AppLocalizations::current().addToComposer())
            return action;
    return nullptr;
}

TEST(ReplyQuoteScopeTest, ItemOnlyUnderAScopeAndForTextThatIsNotBlank) {
    QWidget outside;
    // The menu is also a child of the widget. The unique_ptr is declared later, so it deletes the
    // menu first, which takes it off the parent's list of children.
    std::unique_ptr<QMenu> bare(quotingSelectionMenu(
        &outside, QStringLiteral("text"), [] {}, [] {}));
    EXPECT_EQ(quoteItemOf(bare.get()), nullptr);

    QWidget home;
    QStringList quoted;
    auto *scope = new ReplyQuoteScope(&home, [&quoted](const QString &text) { quoted.append(text); });
    // The extra level shows that the lookup climbs past a parent without a scope.
    QWidget middle(&home);
    QWidget inner(&middle);
    EXPECT_EQ(ReplyQuoteScope::maybeOf(&inner), scope);
    std::unique_ptr<QMenu> blank(quotingSelectionMenu(
        &inner, QStringLiteral(" \n \n"), [] {}, [] {}));
    EXPECT_EQ(quoteItemOf(blank.get()), nullptr);

    std::unique_ptr<QMenu> menu(quotingSelectionMenu(
        &inner, QStringLiteral("  code\n"), [] {}, [] {}));
    // The action is read when the menu opens; a later change does not reach this menu.
    scope->setAction([](const QString &) {});
    QAction *item = quoteItemOf(menu.get());
    ASSERT_NE(item, nullptr);
    item->trigger();
    // The spaces and the line break survive: blanks matter for offering the item, not for what is
    // quoted.
    EXPECT_EQ(quoted, QStringList{QStringLiteral("  code\n")});
}

TEST(ReplyQuoteScopeTest, TextFieldMenuQuotesItsSelection) {
    QWidget home;
    QStringList quoted;
    new ReplyQuoteScope(&home, [&quoted](const QString &text) { quoted.append(text); });
    auto *field = new QLineEdit(QStringLiteral("one two three"), &home);
    field->setSelection(4, 3);
    std::unique_ptr<QMenu> menu(quotingTextMenu(field));
    QAction *item = quoteItemOf(menu.get());
    ASSERT_NE(item, nullptr);
    EXPECT_GT(menu->actions().size(), 1);  // the field's own items come first
    item->trigger();
    EXPECT_EQ(quoted, QStringList{QStringLiteral("two")});
}

TEST(ReplySelectionTest, PiecesBelowBreakAndPiecesBesideJoin) {
    struct Case {
        const char *name;
        std::vector<SelectedPiece> pieces;
        QString joined;
    };
    // A piece breaks when its top is at least the earlier bottom minus 1: 19.2 against 20 - 1 = 19
    // breaks, while 0 against 19 joins. The piece without text is skipped, so c is compared with a
    // and gets one break, not two.
    const std::vector<Case> cases{
        {"nothing selected", {{QRectF(0, 0, 10, 10), QString()}}, QString()},
        {"two paragraphs", {{QRectF(0, 0, 100, 20), "a"}, {QRectF(0, 34, 100, 20), "b"}}, "a\nb"},
        {"side by side", {{QRectF(0, 0, 50, 20), "a"}, {QRectF(50, 0, 50, 20), "b"}}, "ab"},
        {"touching within a pixel", {{QRectF(0, 0, 100, 20), "a"}, {QRectF(0, 19.2, 100, 20), "b"}}, "a\nb"},
        {"unselected piece between",
         {{QRectF(0, 0, 9, 9), "a"}, {QRectF(0, 20, 9, 9), ""}, {QRectF(0, 40, 9, 9), "c"}},
         "a\nc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(joinSelectedPieces(c.pieces), c.joined) << c.name;
}

}  // namespace
}  // namespace pelto
