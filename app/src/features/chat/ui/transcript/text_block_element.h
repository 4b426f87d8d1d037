#pragma once
// Wrapped plain text as a painted element. Each paragraph (a run between line feeds) is laid out on
// its own and kept, so a reply that grows at its end lays out only its last paragraph again, and a
// paragraph far off screen gives up its shaped text while keeping its height.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "shared/widgets/painted_element.h"

namespace pelto {

struct TextBlockStyle {
    QFont font;
    QColor color;
    qreal lineHeight = 0;  // multiple of the font's height; 0 keeps its own
    int maxLines = 0;      // 0: no limit; else the last shown line ends in an ellipsis
    bool selectable = true;
};

class TextBlockElement : public PaintedElement {
public:
    explicit TextBlockElement(TextBlockStyle style, const QString &text = {});

    void setText(const QString &text);
    const QString &text() const { return text_; }
    void setColor(const QColor &color);
    // Paints the text with a brush (a moving gradient) in place of its colour from the next paint on;
    // an empty brush restores the colour.
    void setBrush(const QBrush &brush);
    // Paragraph layouts made since the element was created: what a test counts to see that only the
    // changed paragraph was laid out again.
    int layoutsMade() const { return layoutsMade_; }
    // Whether the limit of lines cut the text.
    bool elided() const { return elided_; }
    // The lines laid out at the last width, and the height that `lines` of them take.
    int lineCount() const;
    int heightOfLines(int lines) const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    std::optional<TextAtPoint> textAt(QPoint point) override;
    QString selectedText() const override;
    void clearSelection() override;
    // Selects the whole text, also what the limit of lines hides.
    void selectAll();

private:
    struct Paragraph {
        QString text;
        std::unique_ptr<QTextLayout> layout;  // null until laid out, or after unloading
        qreal top = 0;
        qreal height = -1;  // -1: not measured at this width
        int lines = 0;
        bool cut = false;  // the limit of lines left part of it out
    };
    // A place in the text: paragraph and position in it.
    struct Caret {
        int paragraph = 0;
        int position = 0;
        auto operator<=>(const Caret &) const = default;
    };

    qreal lineStep() const;
    void layOut(Paragraph &paragraph, int linesLeft);
    void ensureLaidOut(Paragraph &paragraph);
    void placeParagraphs();
    Caret caretAt(QPoint point);
    std::pair<Caret, Caret> selection() const;

    TextBlockStyle style_;
    QBrush brush_;
    QString text_;
    std::vector<Paragraph> paragraphs_;
    int width_ = -1;
    int height_ = 0;
    int layoutsMade_ = 0;
    bool elided_ = false;
    bool selecting_ = false;
    Caret anchor_, caret_;
};

}  // namespace pelto
