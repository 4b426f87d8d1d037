#pragma once

#include <QPalette>
#include <QString>

namespace pelto {

class ThemeData;

// Turns a theme into what Qt's standard controls read: a palette and an application style sheet.
// Buttons pick their kind with the dynamic property `variant`: "filled", "text", "danger", "chip"
// (outlined when unset); checkable buttons side by side with `segment` "first", "middle" or "last"
// form a segmented button; tool buttons are icon buttons.
class AppStyleSheet {
public:
    static QPalette palette(const ThemeData &theme);
    static QString build(const ThemeData &theme);
    // What pop-up windows add where no compositor blends them: square corners and a 1 px edge,
    // since a rounded corner on an opaque window shows the black behind it or, masked, jagged steps.
    static QString opaquePopups(const ThemeData &theme);
    // "rgba(r, g, b, a)" for a style sheet.
    static QString css(const QColor &color);
};

}  // namespace pelto
