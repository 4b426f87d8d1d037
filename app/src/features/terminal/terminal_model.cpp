/*
 * Keeps a terminal's screen by handing printed text to libvterm and answering its callbacks. A
 * write is parsed in pieces; meanwhile the callbacks store scrolled-off rows, the title and the
 * cursor's visibility and set a pending flag, and one changed signal follows at the end. Keys,
 * typed text and pastes also go through libvterm, which encodes them and returns the bytes through
 * the output function. Reading and selecting use one line count, scroll-back first and then the
 * screen, so an index has to be split between the two before a cell is fetched.
 */
#include "features/terminal/terminal_model.h"

#include <vterm.h>

#include <algorithm>

namespace pelto {

namespace {

// Used only between colorOf and cellOf, which turns it into -1; the invalid QColor is what then
// stands for the default.
constexpr int kDefaultIndex = -2;

// Gives an invalid color for a default, an index for the 16 palette entries, and RGB for the rest:
// index 9 stays 9, while index 196 is converted and reported as -1. The default flag is tested
// first because such a color also carries an ordinary value. The color is taken by copy, since the
// conversion overwrites it.
QColor colorOf(const VTermScreen *screen, VTermColor color, int *index) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) {
        *index = kDefaultIndex;
        return {};
    }
    if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16) {
        *index = color.indexed.idx;
        return {};
    }
    *index = -1;
    vterm_screen_convert_color_to_rgb(screen, &color);
    return QColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// Used for live cells and for rows going to scroll-back, so both look alike to the view. A cell
// can hold a base character with combining marks; they are joined into one text.
TerminalCell cellOf(const VTermScreen *screen, const VTermScreenCell &cell) {
    TerminalCell out;
    // The right half of a wide character holds (uint32_t)-1, which is no character.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] && cell.chars[i] != uint32_t(-1); ++i) {
        const char32_t c = cell.chars[i];
        out.text += QString::fromUcs4(&c, 1);
    }
    out.width = cell.width;
    out.foreground = colorOf(screen, cell.fg, &out.foregroundIndex);
    out.background = colorOf(screen, cell.bg, &out.backgroundIndex);
    if (out.foregroundIndex == kDefaultIndex)
        out.foregroundIndex = -1;
    if (out.backgroundIndex == kDefaultIndex)
        out.backgroundIndex = -1;
    out.bold = cell.attrs.bold;
    out.italic = cell.attrs.italic;
    out.underline = cell.attrs.underline;
    out.reverse = cell.attrs.reverse;
    return out;
}

}  // namespace

// The user pointer is the model given in the constructor. These functions run inside calls to
// libvterm, and a return of 1 tells it the event was handled.
struct TerminalModelCallbacks {
    static TerminalModel *model(void *user) { return static_cast<TerminalModel *>(user); }

    static void noteChange(TerminalModel *model) {
        // Many callbacks fire per write; the view repaints once for all of them.
        model->changePending_ = true;
    }
    static int damage(VTermRect, void *user) {
        noteChange(model(user));
        return 1;
    }
    static int moveCursor(VTermPos, VTermPos, int visible, void *user) {
        model(user)->cursorVisible_ = visible;
        noteChange(model(user));
        return 1;
    }
    static int property(VTermProp prop, VTermValue *value, void *user) {
        TerminalModel *self = model(user);
        if (prop == VTERM_PROP_TITLE) {
            const QString title = QString::fromUtf8(value->string).trimmed();
            self->title_ = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
            // Sent in the middle of parsing, ahead of changed, so a listener may see a screen that
            // is only partly written.
            emit self->titleChanged(title);
        } else if (prop == VTERM_PROP_CURSORVISIBLE) {
            self->cursorVisible_ = value->boolean;
        }
        noteChange(self);
        return 1;
    }
    static int pushLine(int columns, const VTermScreenCell *cells, void *user) {
        TerminalModel *self = model(user);
        TerminalRow row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.push_back(cellOf(self->screen_, cells[i]));
        // libvterm does not say whether a pushed line wrapped; a full last cell is the sign.
        const bool wrapped = columns > 0 && cells[columns - 1].chars[0] != 0;
        self->scrollback_.push_back(std::move(row));
        self->scrollbackWrapped_.push_back(wrapped);
        while (int(self->scrollback_.size()) > TerminalModel::kScrollbackLines) {
            self->scrollback_.pop_front();
            self->scrollbackWrapped_.pop_front();
        }
        noteChange(self);
        return 1;
    }
    // libvterm asks for rows back when the screen grows taller, and 0 tells it there are none.
    // Text and width are restored, with default colors and plain attributes. A row kept at another
    // width is filled with blanks or cut to the columns asked for.
    static int popLine(int columns, VTermScreenCell *cells, void *user) {
        TerminalModel *self = model(user);
        if (self->scrollback_.empty())
            return 0;
        const TerminalRow row = std::move(self->scrollback_.back());
        self->scrollback_.pop_back();
        self->scrollbackWrapped_.pop_back();
        for (int i = 0; i < columns; ++i) {
            VTermScreenCell &cell = cells[i];
            cell = VTermScreenCell{};
            // libvterm steps along the row by cell width, so a blank needs 1; the 0 left by
            // clearing the cell would stop it from advancing.
            cell.width = 1;
            vterm_color_rgb(&cell.fg, 0, 0, 0);
            // Set after vterm_color_rgb, which writes the type itself and would erase the default
            // flag.
            cell.fg.type = VTERM_COLOR_DEFAULT_FG;
            vterm_color_rgb(&cell.bg, 0, 0, 0);
            cell.bg.type = VTERM_COLOR_DEFAULT_BG;
            if (i < int(row.size()) && !row[i].text.isEmpty()) {
                const QList<uint> chars = row[i].text.toUcs4();
                for (int c = 0; c < chars.size() && c < VTERM_MAX_CHARS_PER_CELL; ++c)
                    cell.chars[c] = chars[c];
                cell.width = row[i].width;
            }
        }
        noteChange(self);
        return 1;
    }
    static void output(const char *bytes, size_t length, void *user) {
        TerminalModel *self = model(user);
        if (self->output)
            self->output(QByteArray(bytes, qsizetype(length)));
    }
};

namespace {

// Filled by position: the null entries are moverect, bell and resize. Without moverect, libvterm
// reports moved areas as damage.
const VTermScreenCallbacks screenCallbacks = {
    TerminalModelCallbacks::damage,
    nullptr,
    TerminalModelCallbacks::moveCursor,
    TerminalModelCallbacks::property,
    nullptr,
    nullptr,
    TerminalModelCallbacks::pushLine,
    TerminalModelCallbacks::popLine,
};

VTermModifier modifiersOf(Qt::KeyboardModifiers modifiers) {
    int result = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        result |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        result |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        result |= VTERM_MOD_CTRL;
    return VTermModifier(result);
}

std::optional<VTermKey> keyOf(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VTERM_KEY_ENTER;
    case Qt::Key_Tab:
        return VTERM_KEY_TAB;
    case Qt::Key_Backspace:
        return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape:
        return VTERM_KEY_ESCAPE;
    case Qt::Key_Up:
        return VTERM_KEY_UP;
    case Qt::Key_Down:
        return VTERM_KEY_DOWN;
    case Qt::Key_Left:
        return VTERM_KEY_LEFT;
    case Qt::Key_Right:
        return VTERM_KEY_RIGHT;
    case Qt::Key_Insert:
        return VTERM_KEY_INS;
    case Qt::Key_Delete:
        return VTERM_KEY_DEL;
    case Qt::Key_Home:
        return VTERM_KEY_HOME;
    case Qt::Key_End:
        return VTERM_KEY_END;
    case Qt::Key_PageUp:
        return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        break;
    }
    // Qt numbers these keys in sequence: F5 lies 4 past F1 and becomes function key 5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return VTermKey(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    return std::nullopt;
}

}  // namespace

TerminalModel::TerminalModel(int columns, int rows, QObject *parent)
    : QObject(parent), columns_(std::max(columns, 1)), rows_(std::max(rows, 1)) {
    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, TerminalModelCallbacks::output, this);
    // The screen belongs to the VTerm and is freed with it, so the destructor frees only that.
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
    // Damage is gathered for the whole screen and held until a flush, which is why write and
    // resize each end with one.
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCREEN);
    vterm_screen_enable_altscreen(screen_, 1);
    // The screen must be reset before use. It comes after the callbacks are set, so the initial
    // properties reach this model.
    vterm_screen_reset(screen_, 1);
}

TerminalModel::~TerminalModel() { vterm_free(vterm_); }

void TerminalModel::resize(int columns, int rows) {
    columns = std::clamp(columns, 1, 1000);
    rows = std::clamp(rows, 1, 1000);
    if (columns == columns_ && rows == rows_)
        return;
    columns_ = columns;
    rows_ = rows;
    // A shorter screen can push rows into scroll-back and a taller one can pull them out, so line
    // indices may shift during this call.
    vterm_set_size(vterm_, rows, columns);
    vterm_screen_flush_damage(screen_);
    emit sizeChanged(columns, rows);
    emit changed();
}

void TerminalModel::write(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    // libvterm sizes a stack array by all the bytes still to parse whenever it meets text, so one
    // write of a few megabytes overflows the stack; it keeps its parse state between writes.
    // Pieces end on a character's first byte: a character cut in two would show as two U+FFFD.
    constexpr qsizetype kPiece = 64 * 1024;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = std::min(at + kPiece, bytes.size());
        // With a three-byte character at bytes 65,535 to 65,537, the first end, 65,536, falls
        // inside it and steps back to 65,535. Keeping end above at + 1 leaves at least one byte in
        // a piece, so the loop advances even on malformed input.
        while (end < bytes.size() && end > at + 1 && (uchar(bytes[end]) & 0xC0) == 0x80)
            --end;
        vterm_input_write(vterm_, bytes.constData() + at, size_t(end - at));
        at = end;
    }
    vterm_screen_flush_damage(screen_);
    if (changePending_) {
        // Cleared before the signal, so a listener that writes again can raise it anew.
        changePending_ = false;
        emit changed();
    }
}

void TerminalModel::sendText(const QString &text) {
    // Goes by code point, not UTF-16 unit, so a character outside the basic plane is sent whole.
    for (const char32_t c : text.toUcs4())
        vterm_keyboard_unichar(vterm_, uint32_t(c), VTERM_MOD_NONE);
}

void TerminalModel::textInput(const QString &text) { sendText(text); }

// Named keys go first, with their modifiers. Of the rest only Ctrl with a letter is sent: Ctrl+C
// becomes 'c' with the control modifier, which libvterm encodes as byte 3. Plain letters do
// nothing here and come in through textInput.
void TerminalModel::keyInput(int qtKey, Qt::KeyboardModifiers modifiers) {
    const VTermModifier mod = modifiersOf(modifiers);
    if (const std::optional<VTermKey> key = keyOf(qtKey)) {
        vterm_keyboard_key(vterm_, *key, mod);
        return;
    }
    if ((modifiers & Qt::ControlModifier) && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        vterm_keyboard_unichar(vterm_, uint32_t('a' + (qtKey - Qt::Key_A)), mod);
}

void TerminalModel::paste(const QString &text) {
    vterm_keyboard_start_paste(vterm_);
    sendText(text);
    vterm_keyboard_end_paste(vterm_);
}

bool TerminalModel::bracketedPaste() const {
    // libvterm adds the brackets itself when the program turned them on; the mode is not readable,
    // so it is seen from what a paste of nothing sends.
    QByteArray sent;
    auto saved = output;
    // libvterm calls back during the two calls below, so the swapped function catches the markers
    // and the real listener gets nothing. It has to be put back before returning.
    const_cast<TerminalModel *>(this)->output = [&sent](const QByteArray &bytes) { sent += bytes; };
    vterm_keyboard_start_paste(vterm_);
    vterm_keyboard_end_paste(vterm_);
    const_cast<TerminalModel *>(this)->output = saved;
    return !sent.isEmpty();
}

TerminalCell TerminalModel::cellAt(int row, int column) const {
    VTermScreenCell cell;
    if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell))
        return {};
    return cellOf(screen_, cell);
}

// With 100 rows of scroll-back, index 103 is screen row 3. Scroll-back rows keep the width they
// had when they scrolled off, so the result need not have columns_ cells; an index out of range
// gives an empty row.
TerminalRow TerminalModel::line(int index) const {
    if (index < 0)
        return {};
    if (index < int(scrollback_.size()))
        return scrollback_[index];
    const int row = index - int(scrollback_.size());
    if (row >= rows_)
        return {};
    TerminalRow cells;
    cells.reserve(columns_);
    for (int column = 0; column < columns_; ++column)
        cells.push_back(cellAt(row, column));
    return cells;
}

QString TerminalModel::lineText(int index) const {
    const TerminalRow cells = line(index);
    QString text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].text.isEmpty()) {
            // The right half of a wide character is empty too; it is not a blank.
            if (i > 0 && cells[i - 1].width == 2)
                continue;
            text += u' ';
        } else {
            text += cells[i].text;
        }
    }
    return text;
}

bool TerminalModel::continuesOnNext(int index) const {
    if (index < 0)
        return false;
    if (index < int(scrollbackWrapped_.size()))
        return scrollbackWrapped_[index];
    const int row = index - int(scrollback_.size());
    // The last screen row has no line after it.
    if (row + 1 >= rows_)
        return false;
    // libvterm 0.1 keeps no wrap flag per line; a line whose last cell is filled went on.
    return !cellAt(row, columns_ - 1).text.isEmpty();
}

QString TerminalModel::screenText() const {
    QStringList lines;
    for (int row = 0; row < rows_; ++row) {
        QString text = lineText(scrollbackCount() + row);
        while (text.endsWith(u' '))
            text.chop(1);
        lines << text;
    }
    // Drops blank rows only at the bottom; those between lines of text stay as empty lines.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

TerminalPoint TerminalModel::cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return {scrollbackCount() + pos.row, pos.col};
}

void TerminalModel::setSelection(TerminalPoint anchor, TerminalPoint end) {
    selection_ = std::make_pair(anchor, end);
    emit changed();
}

void TerminalModel::clearSelection() {
    if (!selection_)
        return;
    selection_.reset();
    emit changed();
}

// Needs a selection to be set; both callers check first. The anchor comes second when the user
// dragged backwards.
std::pair<TerminalPoint, TerminalPoint> TerminalModel::orderedSelection() const {
    auto [a, b] = *selection_;
    return a <= b ? std::make_pair(a, b) : std::make_pair(b, a);
}

bool TerminalModel::isSelected(TerminalPoint point) const {
    if (!selection_ || selection_->first == selection_->second)
        return false;
    const auto [from, to] = orderedSelection();
    // The end is exclusive: from column 3 to 5 on one line covers columns 3 and 4.
    return from <= point && point < to;
}

QString TerminalModel::selectedText() const {
    if (!selection_)
        return {};
    const auto [from, to] = orderedSelection();
    QString text;
    for (int index = from.line; index <= to.line && index < lineCount(); ++index) {
        const TerminalRow cells = line(index);
        const int first = index == from.line ? from.column : 0;
        const int last = index == to.line ? to.column : int(cells.size());
        QString part;
        for (int column = first; column < last && column < int(cells.size()); ++column)
            part += cells[column].text.isEmpty()
                        ? (column > 0 && cells[column - 1].width == 2 ? QString() : QStringLiteral(" "))
                        : cells[column].text;
        // Blanks are dropped where the selection runs to the row's end, since they are mostly
        // padding. On a last line cut short they were chosen and stay.
        if (index != to.line || last >= int(cells.size())) {
            while (part.endsWith(u' '))
                part.chop(1);
        }
        text += part;
        // A wrapped line joins the next without a break: at 10 columns, "0123456789" and "wrapped"
        // come out as "0123456789wrapped".
        if (index != to.line && !continuesOnNext(index))
            text += u'\n';
    }
    return text;
}

}  // namespace pelto
