/*
 * Draws one tab as a chip with an icon, a label and a close button, and turns clicks into requests
 * carrying the tab's id; it never selects or closes a tab itself. Hover and changes of the tab go
 * through refresh, which sets the tooltips and shows or hides the close button, followed by a
 * repaint. The label is computed from the tab whenever it is measured or painted.
 */
#include "features/terminal/terminal_tab_chip.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "features/terminal/terminal_tab.h"
#include "l10n/terminal_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

namespace pelto {

namespace {

constexpr char16_t kModelCommandIcon = 0xE3CD;  // bot
// Sizes in pixels that sizeHint, resizeEvent and paintEvent all build on; their sums must agree,
// or the label runs under the close button.
constexpr int kIconSize = 14;
constexpr int kCloseSize = 24;
constexpr int kPadding = 8;
constexpr int kGap = 6;

QFont chipFont() {
    QFont font = AppTheme::current().text(TextRole::labelLarge).font;
    return font;
}

}  // namespace

TerminalTabChip::TerminalTabChip(std::shared_ptr<TerminalTab> tab, bool active, QString closeKeysHint, QWidget *parent)
    : QWidget(parent), tab_(std::move(tab)), active_(active), closeKeysHint_(std::move(closeKeysHint)) {
    close_ = new IconButton(AppIcons::close, QString(), this, kIconSize);
    close_->setFixedSize(kCloseSize, kCloseSize);
    connect(close_, &IconButton::clicked, this, [this] { emit closeRequested(tab_->id()); });
    connect(tab_.get(), &TerminalTab::changed, this, [this] {
        refresh();
        // A new title or exit code changes the label's width, so the layout has to ask for the
        // size again.
        updateGeometry();
        update();
    });
    setAttribute(Qt::WA_Hover);
    setToolTipDuration(-1);
    refresh();
}

// Takes the title, else the last part of the folder, else the whole folder: "/srv/site" gives
// "site", while "/" has no last part and stays "/". An exit code is added at the end, as in "exit
// 4 (exited 4)".
QString TerminalTabChip::labelOf(const TerminalTab &tab) {
    QString label = tab.title().value_or(QFileInfo(tab.folder()).fileName());
    if (label.isEmpty())
        label = tab.folder();
    if (const std::optional<int> code = tab.exitCode())
        label += TerminalTexts::current().exited(*code);
    return label;
}

void TerminalTabChip::refresh() {
    const TerminalTexts texts = TerminalTexts::current();
    setToolTip(tab_->isBackground() ? texts.startedByModel(tab_->folder()) : tab_->folder());
    // Closing a background command that still runs also stops it, so the tooltip says so until
    // there is an exit code.
    QString closeTip = tab_->isBackground() && !tab_->exitCode() ? texts.stopAndClose : texts.closeTerminal;
    // The shortcut closes the active tab, so only that chip names it.
    if (active_ && !closeKeysHint_.isEmpty())
        closeTip += QStringLiteral(" (") + closeKeysHint_ + u')';
    close_->setToolTip(closeTip);
    // Hidden but its room kept, so chips do not shift under the pointer.
    QSizePolicy policy = close_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    close_->setSizePolicy(policy);
    close_->setVisible(active_ || hovered_);
}

// Everything but the label adds up to 60 pixels: a label of 50 gives a chip 110 wide. Longer
// labels are capped at kLabelWidth and elided when painted.
QSize TerminalTabChip::sizeHint() const {
    const QFontMetrics metrics(chipFont());
    const int label = std::min(metrics.horizontalAdvance(labelOf(*tab_)), kLabelWidth);
    // A few pixels of slack, so the label is not elided by rounding.
    return {kPadding + kIconSize + kGap + label + 6 + kCloseSize + 2, 28};
}

void TerminalTabChip::resizeEvent(QResizeEvent *) {
    // The button is placed by hand, 2 pixels from the right edge and centred: in a chip 28 high it
    // sits at y = 2.
    close_->move(width() - kCloseSize - 2, (height() - kCloseSize) / 2);
}

void TerminalTabChip::paintEvent(QPaintEvent *) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The active fill takes precedence, so hovering over the active chip changes nothing in its
    // background.
    if (active_) {
        const QColor fill = scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
        AppTheme::paintContinuous(painter, QRectF(rect()), 8, fill);
    } else if (hovered_) {
        AppTheme::paintContinuous(painter, QRectF(rect()), 8, AppTheme::current().interaction().hover);
    }
    const QColor color = active_ ? scheme.onSurface : scheme.onSurfaceVariant;
    const QRectF iconBox(kPadding, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    AppIcons::paint(painter, iconBox, tab_->isBackground() ? kModelCommandIcon : AppIcons::terminal, color);
    const QFont font = chipFont();
    painter.setFont(font);
    painter.setPen(color);
    const int left = kPadding + kIconSize + kGap;
    // Ends the label 2 pixels before the close button. At the hinted width of 110 this leaves 110
    // - 28 - 24 - 4 = 54 for a label of 50.
    const int available = std::min(kLabelWidth, width() - left - kCloseSize - 4);
    const QString label = QFontMetrics(font).elidedText(labelOf(*tab_), Qt::ElideRight, available);
    painter.drawText(QRect(left, 0, available, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

// A middle click closes the chip under the pointer, whether or not it is the active one.
void TerminalTabChip::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        emit selectRequested(tab_->id());
    else if (event->button() == Qt::MiddleButton)
        emit closeRequested(tab_->id());
}

void TerminalTabChip::enterEvent(QEnterEvent *) {
    hovered_ = true;
    refresh();
    update();
}

void TerminalTabChip::leaveEvent(QEvent *) {
    hovered_ = false;
    refresh();
    update();
}

}  // namespace pelto
