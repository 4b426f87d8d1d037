#pragma once
// The frame shared by the planning cards of a reply: a card with continuous corners around a column
// of parts, its outline in the primary accent while the card waits for the user, and the parts
// every such card is made of: a heading (icon, title, a muted note) and a footer under a hairline
// (a hint and a filled button).

#include <functional>
#include <memory>

#include "features/chat/ui/transcript/element_column.h"
#include "features/chat/ui/transcript/painted_button.h"
#include "features/chat/ui/transcript/text_block_element.h"

namespace pelto {

class PanelFrame : public PaintedElement, private PaintedElementHost {
public:
    // Room above and below the card inside the element, as a tool card has, so both line up.
    static constexpr int kMargin = 8;
    // The inset of the card's content from its sides.
    static constexpr int kPadX = 14;

    PanelFrame();
    ~PanelFrame() override;

    ElementColumn &column() { return column_; }
    const ElementColumn &column() const { return column_; }
    // A card that waits for the user draws its outline in the primary accent.
    void setWaiting(bool waiting);
    bool waiting() const { return waiting_; }
    // Where a part of the column lies, in the frame's coordinates (as of the last measuring).
    QPoint partOrigin(std::size_t index) const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override { column_.unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override { return column_.mousePress(event, point - inner()); }
    bool wheel(QWheelEvent &event, QPoint point) override { return column_.wheel(event, point - inner()); }
    bool mouseMove(QMouseEvent &event, QPoint point) override { return column_.mouseMove(event, point - inner()); }
    bool mouseRelease(QMouseEvent &event, QPoint point) override {
        return column_.mouseRelease(event, point - inner());
    }
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override {
        return column_.mouseDoubleClick(event, point - inner());
    }
    void mouseLeave() override { column_.mouseLeave(); }
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override { return column_.cursorAt(point - inner()); }
    QString toolTipAt(QPoint point) const override { return column_.toolTipAt(point - inner()); }
    QString selectedText() const override { return column_.selectedText(); }
    void clearSelection() override { column_.clearSelection(); }

protected:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override {
        width_ = -1;
        requestLayout();
    }

private:
    static QPoint inner() { return {1, kMargin + 1}; }

    ElementColumn column_;
    bool waiting_ = false;
    int width_ = -1;
    int height_ = 0;
};

// The first line of a planning card: its icon, its title and, muted after it, a note.
class PanelHeading : public PaintedElement {
public:
    PanelHeading(char16_t icon, QString title, QString note = {});

    const QString &title() const { return title_; }
    const QString &note() const { return note_; }
    void setNote(const QString &note);

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;

private:
    char16_t icon_;
    QString title_;
    QString note_;
    int width_ = -1;
};

// The last part of a card that waits for the user: a hairline, then a hint and a filled button at
// the end of the line; when both don't fit on one line the hint goes above the button.
class PanelFooter : public PaintedElement {
public:
    PanelFooter(QString hint, char16_t icon, QString label, std::function<void()> action);

    void setEnabled(bool enabled);
    bool enabled() const { return button_.enabled; }
    const PaintedButton &button() const { return button_; }
    const QString &hint() const { return hint_->text(); }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;

private:
    void styleButton();

    std::unique_ptr<TextBlockElement> hint_;
    PaintedButton button_;
    QPoint hintAt_;
    int width_ = -1;
    int height_ = 0;
};

}  // namespace pelto
