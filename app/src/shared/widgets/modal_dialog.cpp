/*
 * Dims the window and shows a card above it that ends in one accepted or rejected result. Content
 * goes into the layout made in the constructor; open() places the card, shows the overlay and
 * hands out the focus, and later changes of size or limits run placeCard() again. Escape and a
 * press on the scrim both end in done(false).
 */
#include "shared/widgets/modal_dialog.h"

#include "shared/theme/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace pelto {

namespace {

constexpr int kShadowRoom = 28;

// Larger than the visible card by kShadowRoom on every side, because a widget cannot paint a
// shadow outside its own rectangle.
class DialogCard : public QWidget {
public:
    explicit DialogCard(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const AppColorScheme &s = AppTheme::current().scheme();
        const QRectF card = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
        AppTheme::paintShadows(p, card, 16, AppTheme::dialogShadow(s));
        AppTheme::paintContinuous(p, card, 16, s.surfaceContainerLowest,
                                  AppTheme::current().interaction().standardOutline);
    }
    // An ignored press would travel up to ModalDialog, whose handler dismisses the dialog.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

}  // namespace

ModalDialog::ModalDialog(QWidget *context, Placement placement)
    : WindowOverlay(context), placement_(placement), card_(new DialogCard(this)) {
    setFocusPolicy(Qt::StrongFocus);
    content_ = new QVBoxLayout(card_);
    content_->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
    content_->setSpacing(0);
}

void ModalDialog::open() {
    placeCard();
    show();
    raise();
    if (QWidget *first = card_->nextInFocusChain(); first && card_->isAncestorOf(first))
        first->setFocus();
    else
        setFocus();
}

void ModalDialog::done(bool accepted) {
    if (finished_)
        return;
    // Set before hide() and the signal, so a slot that calls done() again returns at once.
    // deleteLater() keeps the object alive while the event handler that called this unwinds.
    finished_ = true;
    hide();
    emit finished(accepted);
    deleteLater();
}

void ModalDialog::placeCard() {
    if (!parentWidget())
        return;
    const QRect area = rect().marginsRemoved(margins_);
    // The visible width, without shadow. In a window 400 wide with the default margins and limits,
    // the area and w are 352, cardW is 408 and x is -4, so the visible edge lands at 24.
    const int w = std::min({maxCard_.width(), area.width(),
                            std::max(preferredWidth_, card_->minimumSizeHint().width() - 2 * kShadowRoom)});
    const int cardW = w + 2 * kShadowRoom;
    const int wanted =
        card_->layout()->hasHeightForWidth() ? card_->layout()->totalHeightForWidth(cardW) : card_->sizeHint().height();
    const int maxH = std::min(maxCard_.height(), area.height()) + 2 * kShadowRoom;
    const int cardH = std::min(wanted, maxH);
    const int x = area.left() + (area.width() - w) / 2 - kShadowRoom;
    const int y = placement_ == Placement::top
                      ? area.top() - kShadowRoom
                      : area.top() + (area.height() - (cardH - 2 * kShadowRoom)) / 2 - kShadowRoom;
    card_->setGeometry(x, y, cardW, cardH);
}

void ModalDialog::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const AppColorScheme &s = AppTheme::current().scheme();
    p.fillRect(rect(), withAlpha(s.scrim, s.dark ? 0.55 : 0.32));
}

void ModalDialog::mousePressEvent(QMouseEvent *event) {
    event->accept();
    done(false);
}

void ModalDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        done(false);
        return;
    }
    WindowOverlay::keyPressEvent(event);
}

}  // namespace pelto
