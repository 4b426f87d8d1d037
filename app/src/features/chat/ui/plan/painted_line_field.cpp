/*
 * Paints a one-line field and lays a real line edit over it for as long as the user types. Each
 * paint into a widget records that widget and where the box lies in it, and startEditing() needs
 * both to place the editor, so a field has to be measured and painted before it can be edited.
 * Typing is stored in text_ before the callback runs. The editor watches its host's paints and its
 * own focus and asks to be closed one event loop turn later; stopEditing() then destroys it and
 * the painted text returns.
 */
#include "features/chat/ui/plan/painted_line_field.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kFieldPadX = 11;
constexpr int kFieldRadius = 10;
// A line editor draws its text this far inside its contents.
constexpr int kFieldEditorMargin = 2;

// Shared by the painted text and the editor, so the letters keep their shape and size when one
// replaces the other.
QFont fieldFont() { return AppTheme::current().text(TextRole::bodyMedium).font; }

}  // namespace

// The live editor and what keeps it over the painted box.
class PaintedLineField::Editor : public QObject {
public:
    Editor(PaintedLineField &field, QWidget *host, const QRect &rect, int caretX) : field_(field), host_(host) {
        const ThemeData &theme = AppTheme::current();
        line_ = new QLineEdit(host);
        line_->setObjectName(QStringLiteral("paintedLineFieldEditor"));
        line_->setFrame(false);
        // The painted box stays the field's frame; the editor only draws the text and the caret.
        line_->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: 0; background: transparent; "
                                            "padding: 0; margin: 0; min-height: 0; color: %1; }")
                                 .arg(theme.scheme().onSurface.name()));
        line_->setFont(fieldFont());
        QPalette palette = line_->palette();
        palette.setColor(QPalette::PlaceholderText, theme.interaction().placeholder);
        line_->setPalette(palette);
        line_->setPlaceholderText(field.placeholder_);
        line_->setText(field.text_);
        line_->setGeometry(rect);
        line_->show();
        line_->setFocus(Qt::MouseFocusReason);
        // Set after the text and the geometry, because cursorPositionAt() depends on the laid-out
        // text to turn an x into a character position.
        line_->setCursorPosition(caretX < 0 ? int(field.text_.size()) : line_->cursorPositionAt(QPoint(caretX, 0)));
        line_->installEventFilter(this);
        host->installEventFilter(this);
        // textEdited comes from the user's edits and not from setText(), so a text set from
        // outside is not reported back as an edit.
        connect(line_, &QLineEdit::textEdited, this, [this](const QString &text) {
            field_.text_ = text;
            if (field_.actions_.edited)
                field_.actions_.edited(text);
        });
        connect(line_, &QLineEdit::returnPressed, this, [this] {
            if (field_.actions_.submitted)
                field_.actions_.submitted();
        });
    }

    ~Editor() override {
        if (host_)
            host_->removeEventFilter(this);
        if (!line_)
            return;
        // The filter goes before the focus is moved below, or that loss of focus would come back
        // into eventFilter() and ask for another close.
        line_->removeEventFilter(this);
        disconnect(line_, nullptr, this, nullptr);
        // The focus goes back to the list rather than on to whatever control comes next.
        if (line_->hasFocus() && host_)
            host_->setFocus(Qt::OtherFocusReason);
        line_->hide();
        // Out of the host at once, deleted once its own event (Enter, a lost focus) is done.
        line_->setParent(nullptr);
        line_->deleteLater();
    }

    QLineEdit *line() const { return line_; }
    QWidget *host() const { return host_; }

    // The box was painted, at `rect` in the host.
    void place(const QRect &rect) {
        placed_ = true;
        if (line_ && line_->geometry() != rect)
            line_->setGeometry(rect);
    }

    void show(const QString &text) {
        if (line_ && line_->text() != text)
            line_->setText(text);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!line_)
            return false;
        // Runs before the host paints and clears placed_, which the field's paint sets again
        // through place(). Qt then paints the child editor, and if placed_ is still false there,
        // the box was not drawn. A paint that misses the editor's rectangle says nothing about the
        // box and is ignored.
        if (watched == host_ && event->type() == QEvent::Paint &&
            static_cast<QPaintEvent *>(event)->region().intersects(line_->geometry())) {
            // The host paints the editor's place again; the field's paint must draw it there.
            checking_ = true;
            placed_ = false;
        } else if (watched == line_ && event->type() == QEvent::Paint && std::exchange(checking_, false) && !placed_) {
            close();
        } else if (watched == line_ && event->type() == QEvent::FocusOut) {
            // A context menu or another window takes the focus only for a while.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                close();
        }
        return false;
    }

private:
    void close() {
        // Deferred because closing destroys this object, which is still handling the event. With
        // this as the timer's context, a call still pending when the editor goes is dropped.
        QTimer::singleShot(0, this, [this] { field_.editorClosed(); });
    }

    PaintedLineField &field_;
    QPointer<QWidget> host_;
    QPointer<QLineEdit> line_;
    bool checking_ = false;
    bool placed_ = false;
};

PaintedLineField::PaintedLineField(QString placeholder, Actions actions)
    : placeholder_(std::move(placeholder)), actions_(std::move(actions)) {}

// Defined here because unique_ptr needs the complete Editor type to delete it.
PaintedLineField::~PaintedLineField() = default;

QLineEdit *PaintedLineField::editor() const { return editor_ ? editor_->line() : nullptr; }

void PaintedLineField::setText(const QString &text) {
    if (text == text_)
        return;
    text_ = text;
    if (editor_)
        editor_->show(text);
    requestRepaint();
}

QRect PaintedLineField::textRect() const {
    // For a width of 200 this is x 9, width 182 and height 32. The editor adds its own 2 px margin
    // and the painted text is inset by the same 2 px, so both start at x 11.
    return box().adjusted(kFieldPadX - kFieldEditorMargin, 1, -(kFieldPadX - kFieldEditorMargin), -1);
}

bool PaintedLineField::startEditing(int caretX) {
    if (editor_)
        return true;
    if (!host_ || width_ <= 0)
        return false;
    const QRect text = textRect();
    // The rectangle moves from the field's coordinates to the host's, and the caret to the
    // editor's: a click at x 59 becomes 59 - 9 = 50.
    editor_ = std::make_unique<Editor>(*this, host_, text.translated(inHost_.topLeft()),
                                       caretX < 0 ? -1 : caretX - text.left());
    requestRepaint();
    return true;
}

void PaintedLineField::stopEditing() {
    if (!editor_)
        return;
    editor_.reset();
    requestRepaint();
}

void PaintedLineField::editorClosed() { stopEditing(); }

int PaintedLineField::heightForWidth(int width) {
    width_ = width;
    return kHeight;
}

void PaintedLineField::paint(QPainter &painter, const QRect &) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    // A painter on something else, such as a pixmap, leaves the last widget and place as they
    // were.
    if (auto *widget = dynamic_cast<QWidget *>(painter.device())) {
        host_ = widget;
        inHost_ = painter.transform().mapRect(box());
        if (editor_ && editor_->host() == widget)
            editor_->place(textRect().translated(inHost_.topLeft()));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, QRectF(box()).adjusted(0.5, 0.5, -0.5, -0.5), kFieldRadius,
                              QColor(Qt::transparent), editor_ ? scheme.primary : scheme.outline);
    // The editor's background is transparent, so text painted here as well would show through it.
    if (!editor_) {
        const QFont font = fieldFont();
        const QRect text = textRect().adjusted(kFieldEditorMargin, 0, -kFieldEditorMargin, 0);
        painter.setFont(font);
        painter.setPen(text_.isEmpty() ? theme.interaction().placeholder : scheme.onSurface);
        painter.drawText(
            text, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(font).elidedText(text_.isEmpty() ? placeholder_ : text_, Qt::ElideRight, text.width()));
    }
    painter.restore();
}

bool PaintedLineField::mousePress(QMouseEvent &event, QPoint point) {
    if (event.button() != Qt::LeftButton || !box().contains(point))
        return false;
    return startEditing(point.x());
}

std::optional<Qt::CursorShape> PaintedLineField::cursorAt(QPoint point) const {
    return box().contains(point) ? std::optional(Qt::IBeamCursor) : std::nullopt;
}

}  // namespace pelto
