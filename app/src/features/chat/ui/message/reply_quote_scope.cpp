/*
 * Lets a context menu hand selected text to the nearest quote action above the widget it opens on.
 * Both menu builders put their standard items in first and then call addQuoteItem, which climbs
 * the parent widgets for a scope and adds its item when there is something to quote. The menus are
 * returned without being shown, and they delete themselves when closed.
 */
#include "features/chat/ui/message/reply_quote_scope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include "l10n/app_localizations.h"

namespace pelto {

ReplyQuoteScope::ReplyQuoteScope(QWidget *owner, Action action) : QObject(owner), action_(std::move(action)) {}

ReplyQuoteScope *ReplyQuoteScope::maybeOf(const QWidget *context) {
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        // The search stays with direct children, since a search of whole subtrees could return a
        // scope that belongs to a sibling branch. A null context gives none.
        if (auto *scope = widget->findChild<ReplyQuoteScope *>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    }
    return nullptr;
}

QAction *addQuoteItem(QMenu &menu, const QWidget *context, const QString &text) {
    ReplyQuoteScope *scope = ReplyQuoteScope::maybeOf(context);
    if (!scope || !scope->action() || text.trimmed().isEmpty())
        return nullptr;
    // The action as it is when the menu opens; a later change of the scope does not reach this menu.
    const ReplyQuoteScope::Action action = scope->action();
    QAction *item = menu.addAction(AppLocalizations::current().addToComposer());
    // The menu is the connection's context object, so the captured reference does not outlive it.
    // The text goes out untrimmed; the trimming above serves the blank test.
    QObject::connect(item, &QAction::triggered, &menu, [&menu, action, text] {
        menu.hide();
        action(text);
    });
    return item;
}

QMenu *quotingSelectionMenu(QWidget *context, const QString &selectedText, std::function<void()> copy,
                            std::function<void()> selectAll) {
    auto *menu = new QMenu(context);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const AppLocalizations &texts = AppLocalizations::current();
    QAction *copyItem = menu->addAction(texts.selectionCopy());
    // Without a copy function the item stays but is disabled, while a missing selectAll leaves its
    // item out.
    copyItem->setEnabled(!selectedText.isEmpty() && copy);
    if (copy)
        QObject::connect(copyItem, &QAction::triggered, menu, [copy] { copy(); });
    if (selectAll) {
        QAction *all = menu->addAction(texts.selectionSelectAll());
        QObject::connect(all, &QAction::triggered, menu, [selectAll] { selectAll(); });
    }
    addQuoteItem(*menu, context, selectedText);
    return menu;
}

QMenu *quotingTextMenu(QWidget *field) {
    QMenu *menu = nullptr;
    QString selected;
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        menu = line->createStandardContextMenu();
        selected = line->selectedText();
    } else if (auto *edit = qobject_cast<QTextEdit *>(field)) {
        menu = edit->createStandardContextMenu();
        selected = edit->textCursor().selection().toPlainText();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        menu = plain->createStandardContextMenu();
        selected = plain->textCursor().selection().toPlainText();
    } else if (auto *label = qobject_cast<QLabel *>(field)) {
        menu = new QMenu(field);
        selected = label->selectedText();
        QAction *copy = menu->addAction(AppLocalizations::current().selectionCopy());
        copy->setEnabled(!selected.isEmpty());
        // The label's selection is read again at the click, whereas the quote item keeps the text
        // from when the menu was built.
        QObject::connect(copy, &QAction::triggered, menu, [label] {
            if (auto *clipboard = QGuiApplication::clipboard())
                clipboard->setText(label->selectedText());
        });
    } else {
        // Another type of widget gets an empty menu: its selection stays empty, so no quote item
        // is added either.
        menu = new QMenu(field);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    selected.replace(QChar::ParagraphSeparator, u'\n');
    addQuoteItem(*menu, field, selected);
    return menu;
}

}  // namespace pelto
