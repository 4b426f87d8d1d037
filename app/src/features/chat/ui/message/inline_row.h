#pragma once
// A line of small parts side by side under a message: the branch switcher, buttons, the time or the
// usage label. The row stands at the start or at the end of its width; some of its parts form a
// group that fades in and out (under the pointer, say) while keeping its place, so that nothing
// moves when it shows. A part that may shrink gives way first when the line is too narrow.

#include <QObject>
#include <QVariantAnimation>
#include <memory>
#include <vector>

#include "features/chat/ui/transcript/button_row_element.h"
#include "shared/theme/app_theme.h"

namespace pelto {

// One icon button with a tooltip.
class IconButtonElement : public ButtonRowElement {
public:
    IconButtonElement(char16_t glyph, QString toolTip, std::function<void()> action, int iconSize = 18);

    const PaintedButton &button() const { return button_; }
    void press() {
        if (button_.usable())
            button_.action();
    }
    int naturalWidth() const { return button_.naturalSize().width(); }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;

protected:
    std::vector<PaintedButton *> buttons() override { return {&button_}; }

private:
    PaintedButton button_;
};

// One line of text in a style, with an icon before it and a tooltip; cut with "…" when narrowed.
class LabelElement : public PaintedElement {
public:
    LabelElement(QString text, TextStyle style, char16_t glyph = 0, QString toolTip = {});

    const QString &text() const { return text_; }
    int naturalWidth() const;
    // The text as drawn at the width last laid out.
    QString shownText() const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    QString toolTipAt(QPoint point) const override;

private:
    QString text_;
    TextStyle style_;
    char16_t glyph_;
    QString toolTip_;
    int width_ = 0;
};

class InlineRow : public PaintedElement, private PaintedElementHost {
public:
    enum class Align { start, end };
    static constexpr int kFadeMs = 120;

    struct Part {
        std::unique_ptr<PaintedElement> element;
        int width = 0;
        bool inGroup = false;  // fades with the group
        bool shrinks = false;  // gives way when the line is too narrow
    };

    InlineRow(int height, Align align);
    ~InlineRow() override;

    void setParts(std::vector<Part> parts);
    std::size_t count() const { return parts_.size(); }
    PaintedElement *at(std::size_t index) const { return parts_[index].element.get(); }
    // The part's place in the row, as of the last layout.
    QRect rectOf(std::size_t index) const { return parts_[index].rect; }
    // Shows or hides the group; it fades unless motion is reduced or `animate` is false.
    void setGroupShown(bool shown, bool animate = true);
    bool groupShown() const { return groupShown_; }
    qreal groupOpacity() const { return opacity_; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;

private:
    struct Placed {
        std::unique_ptr<PaintedElement> element;
        int width = 0;
        bool inGroup = false;
        bool shrinks = false;
        QRect rect;
    };
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override {
        width_ = -1;
        requestLayout();
    }
    int partAt(QPoint point) const;
    QPoint inPart(int index, QPoint point) const { return point - parts_[std::size_t(index)].rect.topLeft(); }
    void place();

    int height_;
    Align align_;
    std::vector<Placed> parts_;
    int width_ = -1;
    bool groupShown_ = true;
    qreal opacity_ = 1;
    QVariantAnimation fade_;
    int hovered_ = -1;
    int pressed_ = -1;
};

}  // namespace pelto
