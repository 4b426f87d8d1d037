/*
 * Turns an entry of the shortcut table into the text shown for it and the test for a key event.
 * Both go through modifiers(), which folds the table's flags into Qt's, so a hint names the same
 * modifiers that accepts() asks for.
 */
#include "app/shortcuts/shortcut_keys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace pelto {

namespace {
// The modifiers that count in a match; other flags on an event, such as the keypad's, are masked
// away.
const Qt::KeyboardModifiers kHeld = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
}

QString keyCapLabel(Qt::Key key) {
    switch (key) {
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_PageUp:
        return QStringLiteral("PgUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PgDn");
    default:
        // Keys without a case of their own take Qt's name for them in capitals, so Key_P gives
        // "P".
        return QKeySequence(key).toString(QKeySequence::NativeText).toUpper();
    }
}

Qt::KeyboardModifiers ShortcutKeys::modifiers() const {
    Qt::KeyboardModifiers held;
    // Command and Control both become Ctrl here, so an entry that sets both still asks for a
    // single Ctrl.
    if (meta || control)
        held |= Qt::ControlModifier;
    if (alt)
        held |= Qt::AltModifier;
    if (shift)
        held |= Qt::ShiftModifier;
    return held;
}

QStringList ShortcutKeys::caps() const {
    QStringList caps;
    const Qt::KeyboardModifiers held = modifiers();
    if (held & Qt::ControlModifier)
        caps << QStringLiteral("Ctrl");
    if (held & Qt::AltModifier)
        caps << QStringLiteral("Alt");
    if (held & Qt::ShiftModifier)
        caps << QStringLiteral("Shift");
    caps << keyCapLabel(key);
    return caps;
}

QString ShortcutKeys::hint() const { return caps().join(QLatin1Char('+')); }

bool ShortcutKeys::accepts(const QKeyEvent &event) const {
    // A repeat of a held key is also a KeyPress and passes; releases and Apple entries stop here.
    if (event.type() != QEvent::KeyPress || !availableOn())
        return false;
    // Shift+Tab arrives as Backtab.
    const int pressed = event.key() == Qt::Key_Backtab ? Qt::Key_Tab : event.key();
    // The pressed key is never Backtab at this point, so a table entry for Shift+Tab must be
    // written with Key_Tab and the shift flag.
    return pressed == key && (event.modifiers() & kHeld) == modifiers();
}

}  // namespace pelto
