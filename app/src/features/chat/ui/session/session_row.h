#pragma once
// The one row shape of every section of the session panel: a glyph (or another small view) in an
// 18 px box, a one-line title taking the free width, and at the end a trailing view, or, while the
// pointer is over the row or keyboard focus is inside it, the row's hover action in its place.
// A row with a tap action is a button (a tab stop that Enter and Space press); without one it is
// not. The hover action's button stays in the tab order while hidden, so the keyboard reaches it:
// focus arriving there reveals it.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QEnterEvent;

namespace pelto {

class IconButton;
class SlowToolTip;

struct SessionRowAction {
    char16_t glyph = 0;
    QString toolTip;
    std::function<void()> run;
};

struct SessionRowParts {
    char16_t glyph = 0;          // in the secondary text colour; unused with a leading view
    QWidget *leading = nullptr;  // drawn in the glyph's box instead
    QWidget *title = nullptr;    // usually a SpanLine
    QWidget *trailing = nullptr;
    std::function<void()> onTap;
    QString toolTip;
    std::optional<SessionRowAction> hoverAction;
};

class SessionRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLeast = 36;
    static constexpr int kBox = 18;
    static constexpr int kAction = 28;

    explicit SessionRow(SessionRowParts parts, QWidget *parent = nullptr);

    // What tests and the panel read.
    QWidget *title() const { return title_; }
    QWidget *trailing() const { return trailing_; }
    IconButton *actionButton() const { return action_; }
    bool actionShown() const { return revealed_; }
    bool tappable() const { return bool(onTap_); }
    QString toolTipText() const { return toolTip_; }
    char16_t glyph() const { return glyph_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reveal();
    void layOut();
    int endWidth() const;

    char16_t glyph_;
    QWidget *leading_;
    QWidget *title_;
    QWidget *trailing_;
    std::function<void()> onTap_;
    QString toolTip_;
    std::optional<SessionRowAction> hoverAction_;
    IconButton *action_ = nullptr;
    SlowToolTip *tip_ = nullptr;
    bool hovered_ = false;
    bool focusInside_ = false;
    bool pressed_ = false;
    bool revealed_ = false;
};

}  // namespace pelto
