/*
 * Draws and sizes the composer's small widgets by hand, taking colours and fonts from the current
 * theme each time they are needed. The chip and the token measure themselves in sizeHint with the
 * same numbers their paintEvent lays out with, so the two must change together. The checkbox pill
 * only reports a wish to change and waits for its owner to call setValue. The entrance wraps a
 * child widget and moves it through a graphics effect and an offset that its resize handler also
 * reads.
 */
#include "features/chat/ui/composer/composer_chrome.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/fade_scale_effect.h"

namespace pelto {

namespace {

constexpr int kChipHeight = 32;
constexpr int kChipIcon = 18;
constexpr int kChipTrailing = 14;

QFont chipFont() { return AppTheme::current().text(TextRole::labelLarge).font; }

}  // namespace

ComposerChip::ComposerChip(Look look, QWidget *parent) : QAbstractButton(parent), look_(std::move(look)) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kChipHeight);
    // Maximum makes the size hint the upper limit: a layout may squeeze the chip down to
    // minimumSizeHint, where the label is elided, but does not stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Going through setLook derives the text, accessible name and toggle state in one place. The
    // argument is a copy of the field, so moving it back into look_ loses nothing.
    setLook(look_);
}

void ComposerChip::setLook(Look look) {
    look_ = std::move(look);
    setText(look_.label.value_or(QString()));
    setAccessibleName(look_.label.value_or(look_.semanticLabel.value_or(QString())));
    // Only a chip that says nothing reports itself as a toggle.
    setCheckable(!look_.label && !look_.semanticLabel);
    // Has to follow setCheckable, since Qt ignores setChecked on a button that is not checkable.
    // Painting reads look_.active and not isChecked(), so a click alone recolours nothing until a
    // new look is set.
    setChecked(isCheckable() && look_.active);
    // A new label or trailing icon changes the size hint, which the layout only asks for again
    // when told.
    updateGeometry();
    update();
}

QSize ComposerChip::sizeHint() const {
    const int sides = look_.label ? 12 : 7;
    // A label 40.2 wide gives 24 + 18 + 6 + 41 + 2 = 91, and a trailing icon adds 18 to make 109.
    // An icon alone gives 14 + 18 = 32, as wide as the chip is high. The ceiling and the 2 spare
    // pixels keep rounding from eliding a label that fits.
    int width = sides * 2 + kChipIcon;
    if (look_.label)
        width += 6 + int(std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(*look_.label))) + 2;
    if (look_.trailingIcon)
        width += 4 + kChipTrailing;
    return {width, kChipHeight};
}

QSize ComposerChip::minimumSizeHint() const {
    const int sides = look_.label ? 12 : 7;
    // Leaves out the label altogether, so a labelled chip can shrink to 42, or 60 with a trailing
    // icon.
    return {sides * 2 + kChipIcon + (look_.trailingIcon ? 4 + kChipTrailing : 0), kChipHeight};
}

QColor ComposerChip::ink() const {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    if (look_.tint)
        return *look_.tint;
    return look_.active ? scheme.onSurface : scheme.onSurfaceVariant;
}

void ComposerChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    // Half a pixel in on each side, so a thin outline runs through pixel centres and is not cut at
    // the widget's edge.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An invalid colour means there is nothing to draw. Fill and outline exclude each other: an
    // active, filled chip drops its outline even when outlined is set.
    QColor fill;
    if (look_.active && look_.filled)
        fill = look_.tint ? withAlpha(*look_.tint, 0.12) : scheme.surfaceContainerHigh;
    QColor side;
    if (look_.outlined && !(look_.active && look_.filled))
        side = scheme.outlineVariant;
    if (fill.isValid() || side.isValid())
        AppTheme::paintContinuous(painter, shape, 999, fill.isValid() ? fill : QColor(Qt::transparent), side);
    if (hovered_ || isDown())
        AppTheme::paintContinuous(painter, shape, 999, theme.interaction().hover);
    const QColor colour = isEnabled() ? ink() : theme.interaction().disabledText;
    const int sides = look_.label ? 12 : 7;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    qreal x = sides;
    const int w = width();
    // Positions are counted from the leading edge and mirrored here for right-to-left layouts. In
    // a chip 100 wide, the icon at 12 with width 18 lands at 100 - 12 - 18 = 70.
    auto at = [&](qreal left, qreal width) { return rtl ? w - left - width : left; };
    AppIcons::paint(painter, QRectF(at(x, kChipIcon), (height() - kChipIcon) / 2.0, kChipIcon, kChipIcon), look_.icon,
                    colour);
    x += kChipIcon;
    const qreal trailingRoom = look_.trailingIcon ? 4 + kChipTrailing : 0;
    if (look_.label) {
        x += 6;
        painter.setFont(chipFont());
        painter.setPen(colour);
        // At the minimum width of 42 this would be 42 - 12 - 36 = -6, hence the floor of zero.
        const qreal room = qMax<qreal>(0, w - sides - trailingRoom - x);
        const QString shown = QFontMetrics(chipFont()).elidedText(*look_.label, Qt::ElideRight, int(room));
        painter.drawText(QRectF(at(x, room), 0, room, height()), Qt::AlignVCenter | Qt::AlignLeading, shown);
        x += room;
    }
    if (look_.trailingIcon)
        AppIcons::paint(painter,
                        QRectF(at(w - sides - kChipTrailing, kChipTrailing), (height() - kChipTrailing) / 2.0,
                               kChipTrailing, kChipTrailing),
                        look_.trailingIcon, colour);
}

void ComposerChip::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ComposerChip::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ComposerPrefixToken::ComposerPrefixToken(char16_t icon, QString label, std::optional<QColor> colour, QWidget *parent)
    : QWidget(parent), icon_(icon), label_(std::move(label)), colour_(std::move(colour)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label_);
}

QColor ComposerPrefixToken::colour() const { return colour_.value_or(AppTheme::current().scheme().onSurfaceVariant); }

QSize ComposerPrefixToken::sizeHint() const {
    QFont font = AppTheme::current().text(TextRole::labelMedium).font;
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    // The parts are padding, icon, gap, text and padding: a label 50 wide gives 84. paintEvent
    // starts its text at 26, which is 8 + 14 + 4, and must use the same weight or the label would
    // not fit.
    return {8 + 14 + 4 + metrics.horizontalAdvance(label_) + 8, qMax(22, metrics.height() + 6)};
}

void ComposerPrefixToken::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, rect(), 999, withAlpha(colour(), 0.12));
    AppIcons::paint(painter, QRectF(8, (height() - 14) / 2.0, 14, 14), icon_, colour());
    QFont font = AppTheme::current().text(TextRole::labelMedium).font;
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(colour());
    painter.drawText(QRectF(26, 0, width() - 26 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

WorktreeCheckbox::WorktreeCheckbox(bool value, QWidget *parent) : QWidget(parent), value_(value) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kChipHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(4);
    box_ = new QCheckBox(this);
    box_->setFocusPolicy(Qt::NoFocus);
    box_->setChecked(value_);
    label_ = new QLabel(QStringLiteral("Worktree"), this);
    label_->setFont(chipFont());
    row->addWidget(box_);
    row->addWidget(label_);
    // Listens to clicked and not toggled, because setChecked does not emit clicked: setValue can
    // update the box without sending changed back to the owner.
    connect(box_, &QCheckBox::clicked, this, [this](bool checked) { emit changed(checked); });
    // One node for assistive technology: the checkbox speaks for the label.
    box_->setAccessibleName(label_->text());
    const QString tip = AppLocalizations::current().composerNewWorktree();
    setToolTip(tip);
    box_->setToolTip(tip);
    restyle();
}

void WorktreeCheckbox::setValue(bool value) {
    value_ = value;
    box_->setChecked(value);
    restyle();
}

void WorktreeCheckbox::restyle() {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, value_ ? scheme.onSurface : scheme.onSurfaceVariant);
    label_->setPalette(palette);
}

void WorktreeCheckbox::mouseReleaseEvent(QMouseEvent *event) {
    // Releasing outside the pill cancels the click. The value is only proposed here; value_ stays
    // as it is until setValue is called.
    if (rect().contains(event->position().toPoint()))
        emit changed(!value_);
    QWidget::mouseReleaseEvent(event);
}

void WorktreeCheckbox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 999, Qt::transparent,
                              AppTheme::current().scheme().outlineVariant);
}

ComposerChip *makeWorktreeChip(const std::optional<QString> &branch, const std::optional<QString> &path,
                               QWidget *parent) {
    ComposerChip::Look look;
    look.icon = AppIcons::branch;
    look.active = true;
    look.filled = true;
    look.outlined = true;
    // Without a branch the chip shows just its icon, and having no semantic label either, it
    // reports itself as a checked toggle.
    look.label = branch;
    auto *chip = new ComposerChip(look, parent);
    const AppLocalizations &texts = AppLocalizations::current();
    chip->setToolTip(branch && path ? texts.composerWorksOn(*branch, *path) : texts.composerNewWorktree());
    return chip;
}

ComposerEntrance::ComposerEntrance(QWidget *child, QWidget *parent) : QWidget(parent), child_(child) {
    child_->setParent(this);
    effect_ = new FadeScaleEffect(this);
    setGraphicsEffect(effect_);
    // Takes over the child's policy and size, so a layout treats the wrapper as it would the
    // child.
    setSizePolicy(child_->sizePolicy());
    setMinimumSize(child_->sizeHint());
    resize(child_->sizeHint());
}

QSize ComposerEntrance::sizeHint() const { return child_->sizeHint(); }

void ComposerEntrance::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Applies the current rise too, so a resize during the animation does not make the child jump
    // to its final place.
    child_->setGeometry(0, int(rise_ * height()), width(), height());
}

void ComposerEntrance::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (played_)
        return;
    // Set before the animation starts and never cleared, so hiding and showing the widget again
    // does not replay it.
    played_ = true;
    const int duration = AppTheme::movement(this, 220);
    const bool fadeOnly = AppTheme::reduceMotion(this);
    auto *entrance = new QVariantAnimation(this);
    entrance->setStartValue(0.0);
    entrance->setEndValue(1.0);
    // Under reduced motion the fade still lasts at least 220 ms, even if the movement duration
    // comes back as zero.
    entrance->setDuration(qMax(duration, fadeOnly ? 220 : 0));
    entrance->setEasingCurve(QEasingCurve::OutCubic);
    connect(entrance, &QVariantAnimation::valueChanged, this, [this, fadeOnly](const QVariant &value) {
        // Already eased. At 0.5 the child has half its opacity, a scale of 0.925 and a rise of
        // 0.3, which is 30 pixels for a height of 100; at 1 it is opaque, full size and in place.
        const qreal t = value.toReal();
        effect_->setOpacity(t);
        effect_->setScale(fadeOnly ? 1.0 : 0.85 + 0.15 * t);
        rise_ = fadeOnly ? 0 : 0.6 * (1 - t);
        child_->move(0, int(rise_ * height()));
    });
    entrance->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace pelto
