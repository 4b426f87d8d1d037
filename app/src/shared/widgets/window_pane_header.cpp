/*
 * Lays out a header around a title widget that measures, shortens and draws its own text.
 * relayout() empties the row and refills it from the inset, the back button, the title and the
 * actions. A new title needs no relayout, because the title widget reports its changed size hint
 * and repaints itself.
 */
#include "shared/widgets/window_pane_header.h"

#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QPainter>

namespace pelto {

// One line of text that ends in an ellipsis when it does not fit. Clicks go through to the header,
// so the title drags the window as well.
class ElidedTitle : public QWidget {
public:
    explicit ElidedTitle(QWidget *parent) : QWidget(parent) {
        // Ignored lets the layout shrink the title below its text width, so a long one cannot push
        // the actions out, and gives it the spare room otherwise.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setText(const QString &text) {
        text_ = text;
        updateGeometry();
        update();
    }
    const QString &text() const { return text_; }

    QSize sizeHint() const override {
        const QFontMetrics metrics(titleFont());
        return {metrics.horizontalAdvance(text_), metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QFont font = titleFont();
        p.setFont(font);
        p.setPen(AppTheme::current().scheme().onSurface);
        // Shortened at paint time against the current width, so text_ stays whole and more of it
        // returns when the header widens.
        const QString shown = QFontMetrics(font).elidedText(text_, Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, shown);
    }

private:
    // Used for both measuring and drawing, so the two agree; built on each call, it follows the
    // current theme.
    static QFont titleFont() {
        QFont font = AppTheme::current().text(TextRole::titleMedium).font;
        font.setWeight(QFont::Weight(AppTheme::textWeight(600)));
        return font;
    }

    QString text_;
};

WindowPaneHeader::WindowPaneHeader(const QString &title, QWidget *parent)
    : WindowHeader(parent), title_(new ElidedTitle(this)) {
    row_->setContentsMargins(0, 0, 8, 0);
    title_->setText(title);
    // Needs title_ to exist, since it goes into the row.
    relayout();
}

void WindowPaneHeader::setTitle(const QString &title) { title_->setText(title); }

QString WindowPaneHeader::title() const { return title_->text(); }

void WindowPaneHeader::relayout() {
    while (row_->count() > 0)
        delete row_->takeAt(0);
    // With no inset the title starts at 8 + 40 + 8 = 56 after a back button, and at 8 + 16 = 24
    // without one.
    row_->addSpacing(windowButtonsInset(this) + 8);
    back_->setVisible(canGoBack_);
    if (canGoBack_) {
        row_->addWidget(back_, 0, Qt::AlignVCenter);
        row_->addSpacing(8);
    } else {
        row_->addSpacing(16);
    }
    row_->addWidget(title_, 1);
    for (QWidget *action : actions_)
        row_->addWidget(action, 0, Qt::AlignVCenter);
}

}  // namespace pelto
