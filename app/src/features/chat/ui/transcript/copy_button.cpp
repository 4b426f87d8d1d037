/*
 * Copies text to the clipboard and shows for a while that it did. `CopyFeedback` holds the copied
 * flag and signals its changes; the widget and the painted element both own one and refresh on
 * that signal. `describeCopyButton` turns the flag into glyph, text and colours for both. The
 * widget builds a fresh `PaintedButton` whenever it refreshes, measures or paints, while the
 * element keeps one and updates it.
 */
#include "features/chat/ui/transcript/copy_button.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

#include "features/chat/ui/transcript/transcript_icons.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {

void CopyFeedback::copy(const QString &text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    // Set before the signal, because listeners read `copied()` while handling it.
    copied_ = true;
    emit changed();
    // Bound to this object: a button removed during the wait hears nothing.
    QTimer::singleShot(kCopiedMs, this, [this] {
        // With presses at 0 and 1500 ms the flag clears at 2000, and the timer at 3500 signals
        // again with nothing changed, so listeners must accept a repeated state.
        copied_ = false;
        emit changed();
    });
}

// Leaves `iconSize`, `action` and the rectangle alone; callers set those themselves.
void describeCopyButton(PaintedButton &button, bool copied, bool labelled) {
    const AppLocalizations &texts = AppLocalizations::current();
    const QString word = copied ? texts.copyButtonCopied() : texts.copyButtonCopy();
    button.glyph = copied ? TranscriptIcons::check : TranscriptIcons::copy;
    button.label = labelled ? word : QString();
    button.toolTip = word;
    button.font = AppTheme::current().text(TextRole::labelMedium).font;
    button.color = AppTheme::current().scheme().onSurfaceVariant;
}

CopyButton::CopyButton(QString text, int iconSize, bool labelled, QWidget *parent)
    : QAbstractButton(parent), text_(std::move(text)), iconSize_(iconSize), labelled_(labelled) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { feedback_.copy(text_); });
    connect(&feedback_, &CopyFeedback::changed, this, &CopyButton::refresh);
    refresh();
}

void CopyButton::refresh() {
    PaintedButton shape;
    shape.iconSize = iconSize_;
    describeCopyButton(shape, feedback_.copied(), labelled_);
    // A labelled button already shows the word, so it gets no tooltip; the accessible name carries
    // the word either way.
    setToolTip(labelled_ ? QString() : shape.toolTip);
    setAccessibleName(shape.toolTip);
    // The label's width can differ between the two words, so the layout has to ask for
    // `sizeHint()` again.
    updateGeometry();
    update();
}

QSize CopyButton::sizeHint() const {
    PaintedButton shape;
    shape.iconSize = iconSize_;
    describeCopyButton(shape, feedback_.copied(), labelled_);
    return shape.naturalSize();
}

void CopyButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PaintedButton shape;
    shape.iconSize = iconSize_;
    describeCopyButton(shape, feedback_.copied(), labelled_);
    // Clicks go through `QAbstractButton`, so this does nothing when called; it just makes
    // `action` non-null on a shape used for drawing.
    shape.action = [] {};
    shape.setRect(rect());
    if (hovered_)
        shape.hover(rect().center());
    if (isDown())
        shape.press(rect().center());
    shape.paint(painter);
}

void CopyButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CopyButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

CopyButtonElement::CopyButtonElement(QString text, int iconSize, bool trailing)
    : text_(std::move(text)), trailing_(trailing) {
    button_.iconSize = iconSize;
    button_.action = [this] { press(); };
    describeCopyButton(button_, false, false);
    // The lambda captures the element, and `feedback_` as context ends the connection when the
    // element is destroyed.
    QObject::connect(&feedback_, &CopyFeedback::changed, &feedback_, [this] { refresh(); });
}

void CopyButtonElement::refresh() {
    describeCopyButton(button_, feedback_.copied(), false);
    requestRepaint();
}

int CopyButtonElement::heightForWidth(int width) {
    const QSize size = button_.naturalSize();
    // Places the button for painting, so this must run before `paint`. In a row 300 wide, a
    // trailing button 24 wide starts at 276, a leading one at 0.
    button_.setRect(QRect(QPoint(trailing_ ? width - size.width() : 0, 0), size));
    return size.height();
}

void CopyButtonElement::paint(QPainter &painter, const QRect &) { button_.paint(painter); }

}  // namespace pelto
