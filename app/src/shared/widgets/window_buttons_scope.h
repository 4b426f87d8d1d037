#pragma once
// Where the window's own buttons would cover the app. Pages that fill the window leave room for them
// at the start of their header; panels that never reach the window's top corner mark themselves so
// that the headers inside them do not.

class QWidget;

namespace pelto {

class WindowButtonsScope {
public:
    // Whether the inset applies to the views below `scope`.
    static void set(QWidget *scope, bool applies);
    // The flag of the nearest marked widget at or above `context`; true where none is marked.
    static bool applies(const QWidget *context);
};

}  // namespace pelto
