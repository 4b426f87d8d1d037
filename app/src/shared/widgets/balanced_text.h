#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace pelto {

// Text whose wrapped lines are about equally long, centred (or set from the leading edge, for
// body text in a left-aligned column). A text with line breaks is a column of balanced paragraphs.
class BalancedText : public QWidget {
    Q_OBJECT
public:
    BalancedText(const QString &text, const QFont &font, const QColor &color = QColor(), qreal lineHeight = 0,
                 QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return text_; }
    void setColor(const QColor &color);
    // Lines start at the leading edge instead of being centred; the wrapping stays balanced, so a
    // paragraph never ends on one lonely word.
    void setLeading(bool leading);

    // The narrowest width that still wraps one paragraph into as many lines as `available` gives;
    // `available` itself when the text takes one line or the width is unbounded (negative).
    static qreal balancedWidth(const QString &paragraph, const QFont &font, qreal available);
    // The number of lines one paragraph takes at `width`.
    static int lineCount(const QString &paragraph, const QFont &font, qreal width);
    // The lines one paragraph shows in as much as `available` width, as they are drawn.
    static QStringList lines(const QString &paragraph, const QFont &font, qreal available);
    // The paragraph glued for a plain wrap at `width`, as this view would break it: Chinese at
    // punctuation where every phrase fits, else between words. For labels that wrap by themselves.
    static QString wrappable(const QString &paragraph, const QFont &font, qreal width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal lineAdvance() const;

    QString text_;
    QFont font_;
    QColor color_;
    qreal lineHeight_;
    bool leading_ = false;
};

}  // namespace pelto
