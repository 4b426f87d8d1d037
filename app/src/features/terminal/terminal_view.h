#pragma once
// Paints one terminal model: the visible rows of its scroll-back and screen in a monospace grid,
// the block cursor, the selection, and keeps the model sized to the widget. Keys and input-method
// commits go to the model (nothing in read-only mode); the wheel scrolls back; dragging selects.
// Repaints are gathered to one per frame, so a program that prints megabytes costs a frame's
// painting at a time, not one per chunk.

#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "features/terminal/terminal_model.h"
#include "features/terminal/terminal_palette.h"

namespace pelto {

class TerminalView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMarginLeft = 12;
    static constexpr int kMargin = 8;

    explicit TerminalView(QWidget *parent = nullptr);

    void setModel(TerminalModel *model, bool readOnly);
    TerminalModel *model() const { return model_; }
    void setPalette(const TerminalPalette &palette);
    // Rows scrolled back from the bottom.
    int scrollOffset() const { return scrollOffset_; }

    // The model line and column under a widget position, held inside the visible grid.
    TerminalPoint cellAt(const QPoint &position) const;
    QSizeF cellSize() const { return cell_; }

    // Whether a file link lies under the pointer; the pointer shape follows.
    void setLinkHovered(bool hovered);

signals:
    void scrolled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void fitModel();
    int firstVisibleLine() const;
    QColor colorOf(const QColor &color, int index, bool foreground) const;

    QPointer<TerminalModel> model_;
    QMetaObject::Connection modelConnection_;
    bool readOnly_ = false;
    TerminalPalette palette_;
    QFont font_;
    QSizeF cell_;
    int scrollOffset_ = 0;
    QTimer frame_;
    std::optional<TerminalPoint> dragAnchor_;
};

}  // namespace pelto
