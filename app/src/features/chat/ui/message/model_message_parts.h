#pragma once
// The small views of a reply besides its text, thoughts and calls: the checkpoint line before a
// round that changed files, the notices of why a reply stopped (the tool-turn limit, the spending
// limit, a reply cut off) with their Continue button, and the numbered chips of the web sources it
// used. Each is a painted element of the reply's column.

#include <functional>
#include <memory>
#include <vector>

#include "features/chat/ui/message/reply_link_opener.h"
#include "features/chat/ui/transcript/button_row_element.h"
#include "features/chat/ui/transcript/text_block_element.h"
#include "shared/models/web_source.h"

namespace pelto {

// "Checkpoint", a rule and "Restore to here".
class CheckpointLine : public ButtonRowElement {
public:
    CheckpointLine(qint64 round, std::function<void(qint64)> restore);

    qint64 round() const { return round_; }
    const PaintedButton &restoreButton() const { return restore_; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;

protected:
    std::vector<PaintedButton *> buttons() override { return {&restore_}; }

private:
    qint64 round_;
    PaintedButton restore_;
    int width_ = 0;
};

// A framed notice with its icon and message, and a tonal "Continue" that is disabled without an
// action; `showButton` false leaves the button out.
class LimitNotice : public PaintedElement, private PaintedElementHost {
public:
    LimitNotice(QString message, std::function<void()> action, char16_t glyph, bool showButton);

    const QString &message() const { return message_; }
    bool showsButton() const { return showButton_; }
    const PaintedButton &continueButton() const { return button_; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString selectedText() const override { return text_->selectedText(); }
    void clearSelection() override { text_->clearSelection(); }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override {
        width_ = -1;
        requestLayout();
    }

    QString message_;
    char16_t glyph_;
    bool showButton_;
    PaintedButton button_;
    std::unique_ptr<TextBlockElement> text_;
    QRect textRect_;
    int width_ = -1;
    int height_ = 0;
};

// "Sources" and a numbered chip per source, wrapping; a tap opens the address under the link rule
// of replies (web and mail at once, any other scheme once the user agrees).
class SourcesView : public PaintedElement {
public:
    static constexpr int kChipTextWidth = 240;

    SourcesView(std::vector<WebSource> sources, LinkOpener opener);

    const std::vector<WebSource> &sources() const { return sources_; }
    // The chip's rectangle as of the last layout.
    QRect chipRect(std::size_t index) const { return chips_[index]; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;

private:
    int chipAt(QPoint point) const;

    std::vector<WebSource> sources_;
    LinkOpener opener_;
    std::vector<QRect> chips_;
    int headingHeight_ = 0;
    int width_ = -1;
    int height_ = 0;
    int hovered_ = -1;
    int pressed_ = -1;
};

}  // namespace pelto
