#pragma once
// A one-line text field drawn by a painted element. A list of painted rows must not hold a widget per
// item, so the field is only painted, and a real line editor exists only while the user types in it:
// a click on the field puts one over the painted box, in the widget the element was painted in, and it
// goes when it loses the focus, keeping what was typed. The editor follows the box at every paint (a
// painted list scrolls by painting again), and goes as soon as a paint of the place where it stands
// no longer draws the box: the row scrolled away or was dropped.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTransform>
#include <functional>
#include <memory>

#include "shared/widgets/painted_element.h"

class QLineEdit;
class QWidget;

namespace pelto {

class PaintedLineField : public PaintedElement {
public:
    static constexpr int kHeight = 34;

    struct Actions {
        std::function<void(const QString &)> edited;  // the user changed the text
        std::function<void()> submitted;              // Enter in the field
    };

    PaintedLineField(QString placeholder, Actions actions);
    ~PaintedLineField() override;

    const QString &text() const { return text_; }
    // A new text from outside (a pick cleared the words); an open editor shows it too.
    void setText(const QString &text);
    const QString &placeholder() const { return placeholder_; }
    // The painted box, in the field's coordinates.
    QRect rect() const { return box(); }

    // The editor while the user types, else null.
    QLineEdit *editor() const;
    bool editing() const { return editor() != nullptr; }
    // Opens the editor over the painted box as a click does, the caret at `caretX` (in the field's
    // coordinates; the end of the text when negative). False while the field has not been painted in
    // a widget yet.
    bool startEditing(int caretX = -1);
    void stopEditing();

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;

private:
    class Editor;
    friend class Editor;

    QRect box() const { return {0, 0, width_, kHeight}; }
    QRect textRect() const;
    void editorClosed();

    QString placeholder_;
    Actions actions_;
    QString text_;
    int width_ = -1;
    // Where the field was last painted: the widget and the box in its coordinates.
    QPointer<QWidget> host_;
    QRect inHost_;
    std::unique_ptr<Editor> editor_;
};

}  // namespace pelto
