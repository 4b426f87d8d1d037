#pragma once
// Answers the folder dialog (Qt's own, as it shows without a desktop's file chooser) with clicks, as
// a user does: double-clicking a folder opens it, clicking one selects it, and the dialog's accept
// button chooses the selected folder, or the one shown when none is selected. Typing a path is
// left out on purpose: the name field's completer rewrites what is typed into it key by key.

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTest>

namespace testing_support {

// The list view of the dialog: the one it shows in its current view mode.
inline QAbstractItemView *folderList(QFileDialog &dialog) {
    for (const char *name : {"listView", "treeView"})
        if (auto *view = dialog.findChild<QAbstractItemView *>(QString::fromLatin1(name)); view && view->isVisible())
            return view;
    return nullptr;
}

// The row of `name` in the folder shown, or an invalid index while it is not listed (the dialog
// lists a folder in the background: callers wait for the row).
inline QModelIndex folderRow(QFileDialog &dialog, const QString &name) {
    QAbstractItemView *view = folderList(dialog);
    if (!view)
        return {};
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

// Clicks `name` in the folder shown, twice to open it; false while it is not listed.
inline bool clickFolder(QFileDialog &dialog, const QString &name, bool open) {
    const QModelIndex index = folderRow(dialog, name);
    QAbstractItemView *view = folderList(dialog);
    if (!index.isValid() || !view)
        return false;
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (open)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    return true;
}

// Clicks the dialog's accept button ("Choose").
inline bool clickChoose(QFileDialog &dialog) {
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QPushButton *accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!accept && buttons)
        for (QAbstractButton *button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                accept = qobject_cast<QPushButton *>(button);
    if (!accept || !accept->isEnabled())
        return false;
    QTest::mouseClick(accept, Qt::LeftButton);
    return true;
}

}  // namespace testing_support
