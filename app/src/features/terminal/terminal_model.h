#pragma once
// The screen of one terminal tab: libvterm parses what the program prints into a grid of cells,
// and rows that scroll off the top are kept (up to 10,000) for scrolling back. It reports what it
// sends back to the program (keys, pasted text, replies to queries), the title the program sets and
// size changes, and holds the selection. The view paints it; nothing here draws.

#include <QColor>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace pelto {

// One character cell as the view paints it.
struct TerminalCell {
    QString text;  // empty for a blank cell and for the right half of a wide character
    int width = 1;
    QColor foreground;  // invalid: the palette's default
    QColor background;
    int foregroundIndex = -1;  // an ANSI palette entry, else -1
    int backgroundIndex = -1;
    bool bold = false, italic = false, underline = false, reverse = false, dim = false;
};

using TerminalRow = std::vector<TerminalCell>;

// A cell position counted from the oldest kept scroll-back row.
struct TerminalPoint {
    int line = 0;
    int column = 0;
    auto operator<=>(const TerminalPoint &) const = default;
};

class TerminalModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kScrollbackLines = 10'000;

    explicit TerminalModel(int columns = 80, int rows = 24, QObject *parent = nullptr);
    ~TerminalModel() override;

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    void resize(int columns, int rows);

    // What the program printed.
    void write(const QString &text);

    // Typed text and keys, as the program reads them; sent through `output`.
    virtual void textInput(const QString &text);
    void keyInput(int qtKey, Qt::KeyboardModifiers modifiers);
    // Bracketed when the program asked for it.
    virtual void paste(const QString &text);

    // Kept scroll-back rows, then the screen's rows.
    int lineCount() const { return int(scrollback_.size()) + rows_; }
    int scrollbackCount() const { return int(scrollback_.size()); }
    TerminalRow line(int index) const;
    // A line's characters, blanks for empty cells, the right halves of wide characters skipped.
    QString lineText(int index) const;
    // Whether the line continues onto the next one because it wrapped.
    bool continuesOnNext(int index) const;
    // The screen as text, one line each, trailing blanks dropped: for tests and copying.
    QString screenText() const;
    TerminalPoint cursor() const;
    bool cursorVisible() const { return cursorVisible_; }
    bool bracketedPaste() const;

    std::optional<QString> title() const { return title_; }

    void setSelection(TerminalPoint anchor, TerminalPoint end);
    void clearSelection();
    bool hasSelection() const { return selection_.has_value(); }
    bool isSelected(TerminalPoint point) const;
    QString selectedText() const;

    // Replies and typed input; a listener sends them to the program.
    std::function<void(const QByteArray &)> output;

signals:
    void changed();
    // Empty clears the title.
    void titleChanged(const QString &title);
    void sizeChanged(int columns, int rows);

protected:
    void sendText(const QString &text);

private:
    friend struct TerminalModelCallbacks;
    TerminalCell cellAt(int row, int column) const;
    std::pair<TerminalPoint, TerminalPoint> orderedSelection() const;

    VTerm *vterm_ = nullptr;
    VTermScreen *screen_ = nullptr;
    int columns_;
    int rows_;
    std::deque<TerminalRow> scrollback_;
    std::deque<bool> scrollbackWrapped_;
    std::optional<QString> title_;
    bool cursorVisible_ = true;
    std::optional<std::pair<TerminalPoint, TerminalPoint>> selection_;
    bool changePending_ = false;
};

}  // namespace pelto
