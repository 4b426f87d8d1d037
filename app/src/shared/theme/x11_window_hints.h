#pragma once

class QWidget;

namespace pelto {

// What the app tells the X window system about its pop-up windows, and asks it back. Everything
// here does nothing (or answers no) on another platform, such as the offscreen one of the tests.
class X11WindowHints {
public:
    // The kinds of pop-up window a compositor treats apart from ordinary windows: it gives them
    // their own shadow rules and animations, and never frames them.
    enum class PopupKind { dropDownMenu, popupMenu, tooltip };

    // True while a compositing manager blends translucent windows on the first screen.
    static bool compositorRunning();
    // Names the kind of the window of `window`, which must be created and not yet mapped, so that
    // a compositor reads it as it maps the window.
    static void setPopupKind(QWidget *window, PopupKind kind);
};

}  // namespace pelto
