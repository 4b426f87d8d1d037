/*
 * Builds a whole placeholder page in the constructor: a scroll area holds a page, and the page
 * holds a column of icon, title, message and actions between two equal stretches. The stretches
 * centre the column while there is room and shrink away when there is not, after which the page
 * scrolls. Title, message and actions are each left out when empty, together with the gap that
 * belongs to them.
 */
#include "shared/widgets/content_unavailable.h"

#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/balanced_text.h"
#include "shared/widgets/centred_flow_layout.h"

#include <QPainter>
#include <QVBoxLayout>

namespace pelto {

namespace {

// Draws the icon on a filled disc, in the error colours when tinted. The scheme is read at each
// paint, so a repaint picks up the current theme.
class IconCircle : public QWidget {
public:
    IconCircle(char16_t icon, bool tinted, bool compact, QWidget *parent)
        : QWidget(parent), icon_(icon), tinted_(tinted), iconSize_(compact ? 20 : 24) {
        setObjectName(QStringLiteral("iconCircle"));
        const int circle = compact ? 44 : 56;
        setFixedSize(circle, circle);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme &s = AppTheme::current().scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tinted_ ? s.errorContainer : s.surfaceContainerHigh);
        p.drawEllipse(QRectF(rect()));
        // Centres the icon's square in the disc: 24 in 56 leaves 16 on each side, and 20 in 44
        // leaves 12.
        const QRectF glyph((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0, iconSize_, iconSize_);
        AppIcons::paint(p, glyph, icon_, tinted_ ? s.onErrorContainer : s.onSurfaceVariant);
    }

private:
    char16_t icon_;
    bool tinted_;
    int iconSize_;
};

}  // namespace

ContentUnavailable::ContentUnavailable(char16_t icon, std::optional<QString> title, const QString &message,
                                       const QList<QWidget *> &actions, bool tinted, bool compact, QWidget *parent)
    : QScrollArea(parent) {
    // The page follows the viewport's size, which gives the stretches room to centre in and makes
    // the text wrap to the width. Sideways scrolling is switched off for the same reason.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const ThemeData &theme = AppTheme::current();

    auto *page = new QWidget();
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    column_ = new QWidget(page);
    column_->setObjectName(QStringLiteral("contentUnavailable"));
    column_->setMaximumWidth(compact ? 280 : 380);
    // Without a title the message names the column for assistive technology.
    column_->setAccessibleName(title.value_or(message));
    auto *layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new IconCircle(icon, tinted, compact, column_), 0, Qt::AlignHCenter);
    layout->addSpacing(compact ? 12 : 16);
    if (title) {
        // The invalid colour makes the title look up the theme's text colour at each paint, while
        // the message below keeps the colour it is given here.
        auto *t = new BalancedText(*title, theme.text(compact ? TextRole::titleSmall : TextRole::titleMedium).font,
                                   QColor(), 0, column_);
        t->setObjectName(QStringLiteral("title"));
        layout->addWidget(t);
    }
    if (!message.isEmpty()) {
        // This gap only separates the message from a title; without one, the space under the icon
        // is enough.
        if (title)
            layout->addSpacing(4);
        auto *m = new BalancedText(message, theme.text(compact ? TextRole::bodySmall : TextRole::bodyMedium).font,
                                   theme.scheme().onSurfaceVariant, 1.45, column_);
        m->setObjectName(QStringLiteral("message"));
        layout->addWidget(m);
    }
    if (!actions.isEmpty()) {
        layout->addSpacing(compact ? 12 : 20);
        auto *row = new QWidget(column_);
        auto *flow = new CentredFlowLayout(row, 8, 8);
        // Adding an action to the flow makes `row` its parent, so the caller's widgets now live
        // and die with this view.
        for (QWidget *action : actions)
            flow->addWidget(action);
        layout->addWidget(row);
    }
    outer->addWidget(column_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    // This comes to 200 in both sizes, so the column stays between 200 and its maximum of 280 or
    // 380.
    column_->setMinimumWidth(std::min(compact ? 280 : 380, 200));
    // The page gets its layout before it is handed over, as QScrollArea needs; the scroll area
    // then owns it.
    setWidget(page);
}

}  // namespace pelto
