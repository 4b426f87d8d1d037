/*
 * Paints a one-line bar for a queued message and turns mouse input on it into the callbacks in
 * Inputs. A short left click calls onEdit, the close button calls onDiscard, and a long press or a
 * context menu event opens a menu with the same actions. Whether onSendNow is set decides both the
 * state word and the menu's extra entry. The inputs are fixed at construction, so a changed
 * message or state needs a new bar.
 */
#include "features/chat/ui/composer/queued_message_bar.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

namespace pelto {

namespace {

constexpr int kBarHeight = 36;
constexpr int kPad = 12;
constexpr int kIconSize = 16;

QFont barFont() { return AppTheme::current().text(TextRole::bodySmall).font; }

// paintEvent() both measures and draws the state word with this font; two different fonts would
// misplace what follows the word.
QFont wordFont() {
    QFont font = AppTheme::current().text(TextRole::labelMedium).font;
    font.setWeight(QFont::Weight(AppTheme::textWeight(QFont::DemiBold, font.pixelSize())));
    return font;
}

}  // namespace

QueuedMessageBar::QueuedMessageBar(Inputs inputs, QWidget *parent) : QWidget(parent), inputs_(std::move(inputs)) {
    const AppLocalizations &texts = AppLocalizations::current();
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    close_ = new IconButton(AppIcons::close, texts.queuedDontSend(), this, 14);
    connect(close_, &IconButton::clicked, this, [this] {
        if (inputs_.onDiscard)
            inputs_.onDiscard();
    });
    // Started by a left press and stopped by the release. If it runs out after 500 ms with the
    // button still down, the menu opens at the bar's lower left corner.
    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(500);
    connect(longPress_, &QTimer::timeout, this, [this] { openMenu(mapToGlobal(QPoint(0, height()))); });
    setAccessibleName(firstLine());
    setAccessibleDescription(texts.queuedActions());
}

QString QueuedMessageBar::word() const {
    const AppLocalizations &texts = AppLocalizations::current();
    return inputs_.onSendNow ? texts.queuedNotSent() : texts.queuedWord();
}

// For "Fix it\r\nthen test" the break is at 7, which leaves "Fix it\r", and the carriage return is
// then cut off. A message with neither text nor attachments gives an empty string.
QString QueuedMessageBar::firstLine() const {
    const QString &text = inputs_.message.text;
    if (text.isEmpty())
        return inputs_.message.attachments.empty() ? QString() : inputs_.message.attachments.front().name();
    const qsizetype end = text.indexOf(u'\n');
    QString line = end < 0 ? text : text.left(end);
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

QMenu *QueuedMessageBar::makeMenu() {
    const AppLocalizations &texts = AppLocalizations::current();
    auto *menu = new QMenu(this);
    // The entry exists only when the callback does, so its handler can call it unchecked, unlike
    // the two below.
    if (inputs_.onSendNow)
        menu->addAction(texts.composerSendNow(), this, [this] { inputs_.onSendNow(); });
    menu->addAction(texts.queuedEdit(), this, [this] {
        if (inputs_.onEdit)
            inputs_.onEdit();
    });
    menu->addAction(texts.queuedDontSend(), this, [this] {
        if (inputs_.onDiscard)
            inputs_.onDiscard();
    });
    return menu;
}

void QueuedMessageBar::openMenu(const QPoint &global) {
    QMenu *menu = makeMenu();
    // popup() returns at once while the menu is still open, so the menu has to delete itself when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

QSize QueuedMessageBar::sizeHint() const { return {360, kBarHeight}; }
QSize QueuedMessageBar::minimumSizeHint() const { return {120, kBarHeight}; }

void QueuedMessageBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const QSize button = close_->sizeHint();
    // The button's right side ends 12 - 4 = 8 pixels before the bar's. In a bar 360 wide, a button
    // 24 wide starts at 328. paintEvent() reads this position to know where the text must stop.
    close_->setGeometry(width() - kPad + 4 - button.width(), (height() - button.height()) / 2, button.width(),
                        button.height());
}

// Works inwards from both sides: x grows past the icon and the state word, right shrinks past the
// attachment count and its icon, and the first line gets what is left between them.
void QueuedMessageBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = AppTheme::current().scheme();
    AppTheme::paintContinuous(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, scheme.surfaceContainer);
    const QColor muted = scheme.onSurfaceVariant;
    qreal x = kPad;
    const qreal iconTop = (height() - kIconSize) / 2.0;
    AppIcons::paint(painter, QRectF(x, iconTop, kIconSize, kIconSize), AppIcons::queue, muted);
    x += kIconSize + 8;
    const QString state = word();
    painter.setFont(wordFont());
    painter.setPen(muted);
    const qreal stateWidth = QFontMetricsF(wordFont()).horizontalAdvance(state);
    painter.drawText(QRectF(x, 0, stateWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, state);
    x += stateWidth + 10;
    qreal right = close_->geometry().left() - 8;
    const std::size_t count = inputs_.message.attachments.size();
    if (count > 0) {
        const QString number = QString::number(count);
        const qreal numberWidth = QFontMetricsF(barFont()).horizontalAdvance(number);
        // The number is placed first and the icon to its left, because right moves leftwards.
        right -= numberWidth;
        painter.setFont(barFont());
        painter.drawText(QRectF(right, 0, numberWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, number);
        right -= 4 + kIconSize;
        AppIcons::paint(painter, QRectF(right, iconTop, kIconSize, kIconSize), AppIcons::attach, muted);
        right -= 10;
    }
    painter.setFont(barFont());
    painter.setPen(scheme.onSurface);
    // In a narrow bar right can fall below x, so the width is held at 0.
    const QString line =
        QFontMetrics(barFont()).elidedText(firstLine(), Qt::ElideRight, int(qMax<qreal>(0, right - x)));
    painter.drawText(QRectF(x, 0, qMax<qreal>(0, right - x), height()), Qt::AlignVCenter | Qt::AlignLeft, line);
}

void QueuedMessageBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        longPress_->start();
    }
    QWidget::mousePressEvent(event);
}

void QueuedMessageBar::mouseReleaseEvent(QMouseEvent *event) {
    // Has to be read before stop(). A timer that no longer runs has already opened the menu, and
    // the release must not start an edit as well.
    const bool wasLong = !longPress_->isActive();
    longPress_->stop();
    // A release outside the bar does nothing, so a click can be abandoned by dragging away.
    if (event->button() == Qt::LeftButton && !wasLong && rect().contains(event->position().toPoint()) && inputs_.onEdit)
        inputs_.onEdit();
    QWidget::mouseReleaseEvent(event);
}

void QueuedMessageBar::contextMenuEvent(QContextMenuEvent *event) { openMenu(event->globalPos()); }

bool QueuedMessageBar::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        // The first line tells what a tap does; the close button has its own tip.
        auto *help = static_cast<QHelpEvent *>(event);
        if (!close_->geometry().contains(help->pos()))
            QToolTip::showText(help->globalPos(), AppLocalizations::current().queuedEdit(), this);
        return true;
    }
    return QWidget::event(event);
}

}  // namespace pelto
