/*
 * Lays out and paints the approval bar by hand, without a Qt layout. The constructor builds the
 * labels, the optional risk tag and the two buttons, whose clicks go to the callbacks in the
 * inputs. A parent layout asks heightForWidth for a height, and the resize that follows runs
 * place, which sets the geometry of the children. Both choose between one row and the stacked form
 * by kRowWidth and measure through textWidthFor and columnHeight, so a change to one must be
 * matched in the other.
 */
#include "features/chat/ui/composer/approval_bar.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "features/chat/ui/composer/composer_hints.h"
#include "features/chat/ui/message/tool_risk_tag.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/monospace_font.h"

namespace pelto {

namespace {

// The measuring methods, place and paintEvent share these, so the painted icon and the placed
// children stay aligned.
constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kIcon = 18;
constexpr int kIconGap = 10;
constexpr int kButtonGap = 8;

QFont monoFont() { return monospaceOf(AppTheme::current().text(TextRole::bodySmall).font); }

}  // namespace

QColor ApprovalBar::approvalColour(const AppColorScheme &scheme) {
    return scheme.dark ? QColor(0xF0, 0xB4, 0x43) : QColor(0xA3, 0x6A, 0x06);
}

ApprovalBar::ApprovalBar(Inputs inputs, QWidget *parent) : QWidget(parent), inputs_(std::move(inputs)) {
    const AppLocalizations &texts = AppLocalizations::current();
    const ThemeData &theme = AppTheme::current();
    // Its height follows its width (one row, or the buttons under the text); a fixed height would
    // cap it at the row's.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    title_ = new QLabel(texts.approvalWaiting(), this);
    QFont titleFont = theme.text(TextRole::bodyMedium).font;
    titleFont.setWeight(QFont::Weight(AppTheme::textWeight(QFont::DemiBold, titleFont.pixelSize())));
    title_->setFont(titleFont);
    detail_ = new QLabel(this);
    detail_->setFont(monoFont());
    QPalette muted = detail_->palette();
    muted.setColor(QPalette::WindowText, theme.scheme().onSurfaceVariant);
    detail_->setPalette(muted);
    detail_->setVisible(inputs_.detail && !inputs_.detail->isEmpty());
    // The label shows just the elided first line, so the tooltip carries the whole detail.
    detail_->setToolTip(inputs_.detail.value_or(QString()));
    if (inputs_.risk)
        riskTag_ = new ToolRiskTag(*inputs_.risk, inputs_.undo, this);
    const QString declineWord = inputs_.declineLabel.value_or(texts.approvalDecline());
    const QString allowWord = inputs_.allowLabel.value_or(texts.approvalAllow());
    decline_ = new QPushButton(declineWord, this);
    decline_->setProperty("variant", QStringLiteral("text"));
    decline_->setToolTip(declineWord + QStringLiteral(" (Esc)"));
    allow_ = new QPushButton(allowWord, this);
    allow_->setProperty("variant", QStringLiteral("filled"));
    allow_->setMinimumHeight(32);
    allow_->setToolTip(allowWord + QStringLiteral(" (") + commandEnterKeyLabel() + u')');
    connect(decline_, &QPushButton::clicked, this, [this] {
        if (inputs_.onDecline)
            inputs_.onDecline();
    });
    connect(allow_, &QPushButton::clicked, this, [this] {
        if (inputs_.onAllow)
            inputs_.onAllow();
    });
    // A live region: its coming is announced.
    setAccessibleName(texts.approvalWaiting());
    QAccessibleEvent shown(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
}

// Text starts at 12 + 18 + 10 = 40. A bar 400 wide is stacked and leaves 388 - 40 = 348 for it;
// one 600 wide with 150 of buttons ends the text at 600 - 12 - 150 - 16 = 422 and leaves 382.
int ApprovalBar::textWidthFor(int width) const {
    const int textLeft = kPadX + kIcon + kIconGap;
    const int textRight = width >= kRowWidth ? width - kPadX - buttonsWidth() - 16 : width - kPadX;
    return qMax(0, textRight - textLeft);
}

int ApprovalBar::columnHeight(int textWidth) const {
    int height = title_->sizeHint().height();
    // isVisibleTo answers whether the label would show with the bar. isVisible would be false
    // while the bar itself is still hidden, and the height asked for then would lack this line.
    if (detail_->isVisibleTo(const_cast<ApprovalBar *>(this)))
        height += detail_->sizeHint().height();
    if (riskTag_)
        height += 4 + riskTag_->heightForWidth(textWidth);
    return height;
}

int ApprovalBar::buttonsWidth() const { return decline_->sizeHint().width() + kButtonGap + allow_->sizeHint().width(); }

// With a column of 40 and buttons of 32, the row form needs 40 + 20 = 60 and the stacked form 40 +
// 4 + 32 + 20 = 96.
int ApprovalBar::heightForWidth(int width) const {
    const int buttons = qMax(decline_->sizeHint().height(), allow_->sizeHint().height());
    const int column = qMax(kIcon, columnHeight(textWidthFor(width)));
    if (width >= kRowWidth)
        return qMax(column, buttons) + 2 * kPadY;
    return column + 4 + buttons + 2 * kPadY;
}

QSize ApprovalBar::sizeHint() const {
    // The detail is left out of the width: a long one is elided and does not widen the bar.
    const int width = kPadX * 2 + kIcon + kIconGap + title_->sizeHint().width() + 16 + buttonsWidth();
    return {width, heightForWidth(qMax(width, kRowWidth))};
}

// The row form is the lowest; a narrower bar asks for its height through heightForWidth, so a
// height kept for the stacked form would stay as empty room once the bar is wide again.
QSize ApprovalBar::minimumSizeHint() const { return {kPadX * 2 + buttonsWidth(), heightForWidth(kRowWidth)}; }

void ApprovalBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ApprovalBar::place() {
    const bool row = width() >= kRowWidth;
    const int buttonsHeight = qMax(decline_->sizeHint().height(), allow_->sizeHint().height());
    const int buttons = buttonsWidth();
    const int textLeft = kPadX + kIcon + kIconGap;
    const int textWidth = textWidthFor(width());
    const int column = columnHeight(textWidth);
    const int top = row ? (height() - column) / 2 : kPadY;
    int y = top;
    title_->setGeometry(textLeft, y, textWidth, title_->sizeHint().height());
    y += title_->sizeHint().height();
    if (detail_->isVisibleTo(this)) {
        // split gives at least one entry even for empty text, so first() is valid here.
        const QString detail = inputs_.detail.value_or(QString()).split(u'\n').first();
        detail_->setText(detail_->fontMetrics().elidedText(detail, Qt::ElideRight, textWidth));
        detail_->setGeometry(textLeft, y, textWidth, detail_->sizeHint().height());
        y += detail_->sizeHint().height();
    }
    if (riskTag_) {
        y += 4;
        riskTag_->setGeometry(textLeft, y, qMin(textWidth, riskTag_->sizeHint().width()),
                              riskTag_->heightForWidth(textWidth));
    }
    // Stacked, this repeats the sum in heightForWidth: with a column of 40 the buttons start at 10
    // + 40 + 4 = 54, and 32 of button plus 10 of padding end at 96.
    const int buttonsTop = row ? (height() - buttonsHeight) / 2 : kPadY + qMax(kIcon, column) + 4;
    int x = width() - kPadX - buttons;
    decline_->setGeometry(x, buttonsTop, decline_->sizeHint().width(), buttonsHeight);
    x += decline_->sizeHint().width() + kButtonGap;
    allow_->setGeometry(x, buttonsTop, allow_->sizeHint().width(), buttonsHeight);
    update();
}

void ApprovalBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor amber = approvalColour(AppTheme::current().scheme());
    QColor fill = amber;
    fill.setAlphaF(0.08);
    QColor side = amber;
    side.setAlphaF(0.4);
    AppTheme::paintContinuous(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, fill, side);
    const bool row = width() >= kRowWidth;
    // In a row the icon is centred in the bar; stacked, it is centred on the title line. A title
    // 22 high puts it at 10 + (22 - 18) / 2 = 12.
    const int iconTop = row ? (height() - kIcon) / 2 : kPadY + (title_->sizeHint().height() - kIcon) / 2;
    AppIcons::paint(painter, QRectF(kPadX, iconTop, kIcon, kIcon), AppIcons::askFirst, amber);
}

}  // namespace pelto
