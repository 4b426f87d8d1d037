#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace pelto {

// The app's icon font: one picture per code point, drawn crisply at any size and in any colour.
// The pictures are SVGs bundled as resources under :/app_icons/<code point>.svg.
class AppIcons {
public:
    // Code points the shared kit uses by name; other screens address glyphs by number.
    static constexpr char16_t back = 0xE004;
    static constexpr char16_t brokenImage = 0xE00C;
    static constexpr char16_t check = 0xE011;
    static constexpr char16_t arrowDown = 0xE014;
    static constexpr char16_t previous = 0xE015;
    static constexpr char16_t next = 0xE016;
    static constexpr char16_t arrowUp = 0xE017;
    static constexpr char16_t close = 0xE018;
    static constexpr char16_t save = 0xE023;
    static constexpr char16_t error = 0xE026;
    static constexpr char16_t file = 0xE02C;
    static constexpr char16_t folder = 0xE02D;
    static constexpr char16_t fullScreen = 0xE030;
    static constexpr char16_t image = 0xE036;
    static constexpr char16_t more = 0xE043;
    static constexpr char16_t search = 0xE05C;
    static constexpr char16_t panelLeft = 0xE05F;
    static constexpr char16_t zoomIn = 0xE072;
    static constexpr char16_t zoomOut = 0xE073;
    static constexpr char16_t copy = 0xE0A0;
    static constexpr char16_t wrapText = 0xE0A1;
    static constexpr char16_t globe = 0xE032;
    static constexpr char16_t history = 0xE033;
    static constexpr char16_t stop = 0xE063;
    static constexpr char16_t terminal = 0xE065;
    // The message box's own glyphs.
    static constexpr char16_t send = 0xE0B0;
    static constexpr char16_t queue = 0xE0B1;
    static constexpr char16_t brain = 0xE0B2;
    static constexpr char16_t memory = brain;
    static constexpr char16_t branch = 0xE0B3;
    static constexpr char16_t restore = 0xE0B4;
    static constexpr char16_t warning = 0xE0B5;
    static constexpr char16_t attach = 0xE0B6;
    static constexpr char16_t askFirst = 0xE0B7;
    static constexpr char16_t pencil = 0xE0B8;
    // Putting a prompt aside, and taking one back.
    static constexpr char16_t stash = 0xE0C6;
    static constexpr char16_t unstash = 0xE0C7;
    // Tool calls and diffs.
    static constexpr char16_t agent = 0xE0D0;
    static constexpr char16_t phone = 0xE0D1;
    static constexpr char16_t android = 0xE0D2;
    static constexpr char16_t desktop = 0xE0D3;
    static constexpr char16_t chevronDown = 0xE0D4;
    static constexpr char16_t chevronUp = 0xE0D5;
    static constexpr char16_t sideBySide = 0xE0D6;
    static constexpr char16_t unified = 0xE0D7;
    static constexpr char16_t viewOptions = 0xE0D8;
    // The model that answers: the picker's, a project's choice.
    static constexpr char16_t model = 0xE0B9;
    // A task of the agent's list: done, the one it works on, still open.
    static constexpr char16_t taskDone = 0xE0E0;
    static constexpr char16_t taskActive = 0xE0E1;
    static constexpr char16_t taskOpen = 0xE0E2;
    // Uncommitted changes, a process of the computer, and a skill or command of the project.
    static constexpr char16_t changes = 0xE022;
    static constexpr char16_t process = 0xE0F8;
    static constexpr char16_t skill = 0xE0F9;

    static bool has(char16_t codePoint);
    // Every code point that has a picture, ascending.
    static QList<char16_t> codePoints();

    // Draws the glyph filling `rect` in `color`; `mirrored` flips it left to right.
    static void paint(QPainter &painter, const QRectF &rect, char16_t codePoint, const QColor &color,
                      bool mirrored = false);
    // The glyph as a pixmap of `size` logical pixels at the given device pixel ratio.
    static QPixmap pixmap(char16_t codePoint, int size, const QColor &color, qreal devicePixelRatio = 1.0,
                          bool mirrored = false);
    // An icon for Qt's controls: the normal colour, and a faded one for the disabled state.
    static QIcon icon(char16_t codePoint, const QColor &color, int size = 20, bool mirrored = false);
};

}  // namespace pelto
