/*
 * Builds the whole list in the constructor: a heading for each group, then its shortcuts in the
 * order of the table. Texts, fonts and colours are read while the rows are made, so they are those
 * of the language and theme in force at that moment.
 */
#include "app/shortcuts/shortcut_list.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shortcuts/app_shortcut.h"
#include "app/shortcuts/key_caps.h"
#include "shared/theme/app_theme.h"

namespace pelto {

ShortcutHeading::ShortcutHeading(const QString &text, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 4);
    auto *label = new QLabel(text, this);
    const TextStyle &style = AppTheme::current().text(TextRole::titleSmall);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().scheme().onSurface.name()));
    row->addWidget(label);
}

ShortcutList::ShortcutList(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ShortcutList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const ThemeData &theme = AppTheme::current();
    for (ShortcutGroup group : allShortcutGroups()) {
        column->addWidget(new ShortcutHeading(shortcutGroupTitle(group), this));
        // The table is walked once per group, so its entries need not be sorted by group. A
        // shortcut whose group is not in allShortcutGroups() gets no row.
        for (AppShortcut shortcut : allAppShortcuts()) {
            if (shortcutGroup(shortcut) != group)
                continue;
            auto *row = new QWidget(this);
            // The row carries the shortcut's own name, which does not change with the language, so
            // it can be looked up by that name.
            row->setObjectName(shortcutName(shortcut));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 3, 0, 3);
            line->setSpacing(8);
            auto *label = new QLabel(shortcutLabel(shortcut), row);
            label->setWordWrap(true);
            label->setFont(theme.text(TextRole::bodyMedium).font);
            label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme().onSurface.name()));
            // The label takes the spare width, which pushes the caps to the right edge and lets a
            // long text wrap.
            line->addWidget(label, 1);
            const std::vector<ShortcutKeys> keys = keysFor(shortcut);
            // A shortcut without combinations skips the loop and shows its label alone.
            for (std::size_t i = 0; i < keys.size() && i < 2; ++i) {
                auto *caps = new KeyCaps(keys[i].caps(), row);
                if (i == 1) {
                    // An effect belongs to one widget at a time, so each faint combination needs
                    // its own.
                    auto *faint = new QGraphicsOpacityEffect(caps);
                    faint->setOpacity(0.6);
                    caps->setGraphicsEffect(faint);
                }
                line->addWidget(caps, 0, Qt::AlignVCenter);
            }
            column->addWidget(row);
        }
    }
}

}  // namespace pelto
