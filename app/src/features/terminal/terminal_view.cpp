/*
 * Draws a terminal model as a grid of equal cells and turns keys, wheel and mouse into calls on
 * it. Lines are numbered from the oldest scroll-back row; firstVisibleLine converts the scroll
 * offset into that numbering, which painting, cellAt and the input-method rectangle share. The
 * model's changes start a timer that repaints, while resizing the widget resizes the model through
 * fitModel. The model may be null, before setModel or after it is destroyed, so the handlers check
 * it first.
 */
#include "features/terminal/terminal_view.h"

#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

QFont terminalFont() {
    QFont font(QStringLiteral("monospace"));
    // Families are tried in order, so the later ones supply characters the earlier ones lack.
    font.setFamilies({QStringLiteral("monospace"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK TC"),
                      QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Color Emoji"),
                      QStringLiteral("Noto Sans Symbols")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    return font;
}

}  // namespace

TerminalView::TerminalView(QWidget *parent)
    : QWidget(parent), palette_(TerminalPalette::forTheme(AppTheme::current())) {
    font_ = terminalFont();
    const QFontMetricsF metrics(font_);
    // Line height is rounded up to whole pixels: a font height of 16 gives 19.2, so 20.
    cell_ = QSizeF(metrics.horizontalAdvance(u'M'), std::ceil(metrics.height() * 1.2));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before painting, so paintEvent must fill all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    frame_.setSingleShot(true);
    frame_.setInterval(16);
    connect(&frame_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void TerminalView::setModel(TerminalModel *model, bool readOnly) {
    disconnect(modelConnection_);
    model_ = model;
    readOnly_ = readOnly;
    scrollOffset_ = 0;
    dragAnchor_.reset();
    if (model_) {
        // A running timer is left alone: restarting it on each change would put off the repaint
        // for as long as output kept coming.
        modelConnection_ = connect(model_, &TerminalModel::changed, this, [this] {
            if (!frame_.isActive())
                frame_.start();
        });
        fitModel();
    }
    update();
}

void TerminalView::setPalette(const TerminalPalette &palette) {
    palette_ = palette;
    update();
}

void TerminalView::setLinkHovered(bool hovered) { setCursor(hovered ? Qt::PointingHandCursor : Qt::IBeamCursor); }

void TerminalView::fitModel() {
    if (!model_ || cell_.width() <= 0)
        return;
    // Partial cells are dropped: at 800 by 400 pixels with 8 by 20 cells, 780 / 8 gives 97 columns
    // and 384 / 20 gives 19 rows. A widget too small for one cell leaves the model's size alone.
    const int columns = int((width() - kMarginLeft - kMargin) / cell_.width());
    const int rows = int((height() - 2 * kMargin) / cell_.height());
    if (columns > 0 && rows > 0)
        model_->resize(columns, rows);
}

void TerminalView::resizeEvent(QResizeEvent *) { fitModel(); }

int TerminalView::firstVisibleLine() const {
    return model_ ? std::max(0, model_->scrollbackCount() - scrollOffset_) : 0;
}

TerminalPoint TerminalView::cellAt(const QPoint &position) const {
    if (!model_)
        return {};
    // Clamping lets a drag that leaves the grid follow its nearest edge; it needs a model of at
    // least one row and column.
    const int row = std::clamp(int((position.y() - kMargin) / cell_.height()), 0, model_->rows() - 1);
    const int column = std::clamp(int((position.x() - kMarginLeft) / cell_.width()), 0, model_->columns() - 1);
    return {firstVisibleLine() + row, column};
}

QColor TerminalView::colorOf(const QColor &color, int index, bool foreground) const {
    // An index from 0 to 15 wins over the cell's own colour, so setPalette recolours text already
    // printed.
    if (index >= 0 && index < 16)
        return palette_.ansi[std::size_t(index)];
    if (color.isValid())
        return color;
    return foreground ? palette_.foreground : palette_.background;
}

void TerminalView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette_.background);
    if (!model_)
        return;
    painter.setFont(font_);
    const QFontMetricsF metrics(font_);
    // Centres the font in the taller cell: cell 20, height 16 and ascent 12 put the baseline at
    // 14.
    const qreal baseline = (cell_.height() - metrics.height()) / 2 + metrics.ascent();
    const int first = firstVisibleLine();
    const TerminalPoint cursor = model_->cursor();
    for (int row = 0; row < model_->rows(); ++row) {
        const int index = first + row;
        const TerminalRow cells = model_->line(index);
        const qreal y = kMargin + row * cell_.height();
        for (int column = 0; column < int(cells.size()); ++column) {
            const TerminalCell &cell = cells[std::size_t(column)];
            const QRectF box(kMarginLeft + column * cell_.width(), y, cell_.width() * std::max(cell.width, 1),
                             cell_.height());
            QColor foreground = colorOf(cell.foreground, cell.foregroundIndex, true);
            QColor background = colorOf(cell.background, cell.backgroundIndex, false);
            // Bold text in one of the first eight colours takes its bright partner, 1 becoming 9.
            // This precedes the swap, so reversed bold text has the bright colour as its
            // background.
            if (cell.bold && cell.foregroundIndex >= 0 && cell.foregroundIndex < 8)
                foreground = palette_.ansi[std::size_t(cell.foregroundIndex + 8)];
            if (cell.reverse)
                std::swap(foreground, background);
            const bool isCursor =
                hasFocus() && scrollOffset_ == 0 && model_->cursorVisible() && cursor == TerminalPoint{index, column};
            if (isCursor) {
                background = palette_.cursor;
                foreground = palette_.background;
            }
            if (background != palette_.background)
                painter.fillRect(box, background);
            if (model_->isSelected({index, column}))
                painter.fillRect(box, palette_.selection);
            if (!cell.text.isEmpty() && cell.text != QLatin1String(" ")) {
                QFont font = font_;
                font.setBold(cell.bold);
                font.setItalic(cell.italic);
                font.setUnderline(cell.underline);
                if (cell.bold || cell.italic || cell.underline)
                    painter.setFont(font);
                painter.setPen(foreground);
                painter.drawText(QPointF(box.left(), y + baseline), cell.text);
                if (cell.bold || cell.italic || cell.underline)
                    painter.setFont(font_);
            }
        }
    }
}

void TerminalView::keyPressEvent(QKeyEvent *event) {
    if (!model_ || readOnly_) {
        QWidget::keyPressEvent(event);
        return;
    }
    scrollOffset_ = 0;
    const QString text = event->text();
    const bool control = event->modifiers() & Qt::ControlModifier;
    // This range includes Enter, Tab, Backspace and the arrows. They and Ctrl combinations go as
    // keys, because their text is empty or a control character.
    const bool special = (event->key() >= Qt::Key_Escape && event->key() <= Qt::Key_F35);
    if (special || control)
        model_->keyInput(event->key(), event->modifiers());
    else if (!text.isEmpty())
        model_->textInput(text);
    event->accept();
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event) {
    // Qt hands over only the committed text of this event, never the whole text again.
    if (model_ && !readOnly_ && !event->commitString().isEmpty())
        model_->textInput(event->commitString());
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle && model_) {
        const TerminalPoint cursor = model_->cursor();
        const int row = cursor.line - firstVisibleLine();
        return QRect(int(kMarginLeft + cursor.column * cell_.width()), int(kMargin + row * cell_.height()),
                     int(cell_.width()), int(cell_.height()));
    }
    return QWidget::inputMethodQuery(query);
}

void TerminalView::wheelEvent(QWheelEvent *event) {
    if (!model_)
        return;
    // A usual wheel notch is 120, giving 3 lines.
    const int lines = event->angleDelta().y() / 40;
    scrollOffset_ = std::clamp(scrollOffset_ + lines, 0, model_->scrollbackCount());
    update();
    emit scrolled();
    event->accept();
}

void TerminalView::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && model_) {
        dragAnchor_ = cellAt(event->position().toPoint());
        model_->clearSelection();
    }
    QWidget::mousePressEvent(event);
}

void TerminalView::mouseMoveEvent(QMouseEvent *event) {
    // Mouse tracking also reports moves with no button down, and the anchor outlives the release,
    // so the button is checked.
    if (dragAnchor_ && (event->buttons() & Qt::LeftButton) && model_) {
        TerminalPoint end = cellAt(event->position().toPoint());
        // The end lies one column past the pointer's cell: cell 5 gives 6.
        end.column += 1;
        model_->setSelection(*dragAnchor_, end);
    }
    QWidget::mouseMoveEvent(event);
}

}  // namespace pelto
