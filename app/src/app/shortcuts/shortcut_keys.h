#pragma once
// One key combination of the app's shortcut table, written as the table gives it: Command, Option
// and Control as their own flags. On this system Command reads and matches as Ctrl and Option as
// Alt, so the table stays one table for every system while the hints read "Ctrl+Shift+P".

#include <QKeyCombination>
#include <QString>
#include <QStringList>

class QKeyEvent;

namespace pelto {

// Where a combination applies. Combinations for Apple systems are never shown or matched here.
enum class KeyPlatforms { all, apple, others };

struct ShortcutKeys {
    Qt::Key key = Qt::Key_unknown;
    bool meta = false;  // Command
    bool shift = false;
    bool alt = false;  // Option
    bool control = false;
    KeyPlatforms platforms = KeyPlatforms::all;

    bool operator==(const ShortcutKeys &) const = default;

    // The key caps in the order Ctrl, Alt, Shift, then the key: "Ctrl", "Shift", "P".
    QStringList caps() const;
    // The caps joined by "+": "Ctrl+Shift+P", "Esc".
    QString hint() const;
    bool availableOn() const { return platforms != KeyPlatforms::apple; }
    // The modifiers as this system holds them.
    Qt::KeyboardModifiers modifiers() const;
    QKeyCombination combination() const { return QKeyCombination(modifiers(), key); }
    // A press or repeat of the key while exactly these modifiers are held; Num Lock (the keypad
    // flag) is ignored.
    bool accepts(const QKeyEvent &event) const;
};

// The label a key cap shows for a key.
QString keyCapLabel(Qt::Key key);

}  // namespace pelto
