/*
 * Builds a foldable card from a painted header button, a clipping window and a column of rows. A
 * click on the header does not fold anything itself: it runs one of two callbacks, and the card
 * changes when its owner calls setExpanded(). That call updates the header's chevron and title
 * colour and drives the clip's open fraction from 0 to 1, from which the clip works out its height
 * for the layout. Each animation starts at the value on screen, so reversing one halfway does not
 * jump. Hidden widgets and a zero duration skip straight to the end state.
 */
#include "features/chat/ui/session/session_section_view.h"

#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "features/chat/ui/session/session_icons.h"
#include "features/chat/ui/session/session_styles.h"
#include "features/chat/ui/session/slow_tooltip.h"
#include "l10n/session_texts.h"
#include "shared/theme/app_icons.h"

namespace pelto {

namespace {

constexpr int kHeaderLeast = 40;
constexpr int kSide = 16;
constexpr int kChevron = 14;
constexpr int kChevronGap = 6;
constexpr int kTrailingGap = 12;
constexpr int kRowInset = 8;
constexpr int kTitleMs = 120;
constexpr int kChevronMs = 160;
constexpr int kFoldMs = 220;

// sizeHint() and paintEvent() both take the font from here, so the title is measured with the font
// it is drawn in.
QFont headerFont() {
    QFont font = AppTheme::current().text(TextRole::titleSmall).font;
    font.setWeight(QFont::Weight(AppTheme::textWeight(QFont::Medium, font.pixelSize())));
    return font;
}

// Blends each channel, alpha included, in a straight line: t = 0 gives `from`, 1 gives `to`, and
// 0.5 between 0.2 and 0.8 gives 0.5.
QColor mix(const QColor &from, const QColor &to, qreal t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// A header read out as a button that can be expanded, and whether it is.
class HeaderAccessible : public QAccessibleWidget {
public:
    explicit HeaderAccessible(SessionSectionHeader *header) : QAccessibleWidget(header, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    // setTitle() fills title_ and leaves the button's own text() alone, so the name has to come
    // from the header.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<SessionSectionHeader *>(widget())->title();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        const bool open = static_cast<SessionSectionHeader *>(widget())->expanded();
        s.expanded = open;
        s.collapsed = !open;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Goes through click(), so a press from assistive technology raises the same clicked signal as
    // the mouse.
    void doAction(const QString &action) override {
        if (action == pressAction())
            static_cast<SessionSectionHeader *>(widget())->click();
    }
};

// Qt asks by the meta-object's class name, which includes the namespace. Returning null leaves
// every other class to the remaining factories and Qt's own handling.
QAccessibleInterface *headerAccessible(const QString &className, QObject *object) {
    if (className == QLatin1String("pelto::SessionSectionHeader") && object && object->isWidgetType())
        return new HeaderAccessible(static_cast<SessionSectionHeader *>(object));
    return nullptr;
}

}  // namespace

// The card's body seen through a window whose height runs from the folded strip to the body's
// whole height, so folding can animate while the rows keep their own layout.
class FoldClip : public QWidget {
public:
    explicit FoldClip(QWidget *content, QWidget *parent) : QWidget(parent), content_(content) {
        content_->setParent(this);
        content_->installEventFilter(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // At 0 the content is hidden, not just cropped, so rows in a folded card cannot take keyboard
    // focus. updateGeometry() makes the card's layout ask for the new height.
    void setOpen(qreal open) {
        open_ = open;
        content_->setVisible(open_ > 0);
        updateGeometry();
    }
    qreal open() const { return open_; }

    bool hasHeightForWidth() const override { return true; }
    // Runs in a straight line from the strip to the whole height: a body 104 high gives 4 at 0, 4
    // + 50 = 54 at 0.5 and 104 at 1.
    int heightForWidth(int width) const override {
        const int whole = contentHeight(width);
        return SessionSectionView::kFoldedStrip + int(std::round((whole - SessionSectionView::kFoldedStrip) * open_));
    }
    QSize sizeHint() const override { return {content_->sizeHint().width(), heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    // The content sits in no layout of the clip, so when its rows change size the clip must resize
    // it and report a new height itself. Returning false lets the content handle the request as
    // well.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == content_ && event->type() == QEvent::LayoutRequest) {
            place();
            updateGeometry();
        }
        return false;
    }
    void resizeEvent(QResizeEvent *event) override {
        place();
        QWidget::resizeEvent(event);
    }

private:
    int contentHeight(int width) const {
        const int whole =
            content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
        // Never below the strip, so the difference that heightForWidth() scales cannot turn
        // negative.
        return std::max(whole, SessionSectionView::kFoldedStrip);
    }
    // The content gets its whole height whatever open_ is; the clip crops it from below, and the
    // rows do not move while the card folds.
    void place() { content_->setGeometry(0, 0, width(), contentHeight(width())); }

    QWidget *content_;
    qreal open_ = 1;
};

SessionSectionHeader::SessionSectionHeader(QWidget *parent)
    : QAbstractButton(parent), turning_(new QVariantAnimation(this)), colouring_(new QVariantAnimation(this)) {
    // A static local, so the factory is installed once per process, with the first header.
    static const bool installed = (QAccessible::installFactory(headerAccessible), true);
    Q_UNUSED(installed);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRadius", 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    turning_->setEasingCurve(QEasingCurve::OutCubic);
    connect(turning_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        turn_ = value.toReal();
        update();
    });
    connect(colouring_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        strong_ = value.toReal();
        update();
    });
    tip_ = new SlowToolTip(this, [this] { return toolTipText(); });
}

void SessionSectionHeader::setTitle(const QString &title) {
    title_ = title;
    updateGeometry();
    update();
}

// Takes ownership of `trailing`; null just removes the old summary. The early return matters,
// because passing the current widget again would otherwise schedule it for deletion. Since the
// summary ignores the mouse, a click on it folds the card like a click beside it.
void SessionSectionHeader::setTrailing(QWidget *trailing) {
    if (trailing_ == trailing)
        return;
    if (trailing_) {
        trailing_->hide();
        trailing_->deleteLater();
    }
    trailing_ = trailing;
    if (trailing_) {
        trailing_->setParent(this);
        trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
        trailing_->show();
    }
    placeTrailing();
    updateGeometry();
    update();
}

QString SessionSectionHeader::toolTipText() const {
    const SessionTexts texts = SessionTexts::current();
    return (expanded_ ? texts.hide() : texts.show()) + u'\n' + texts.altClickHint();
}

// Moves turn_ or strong_, whichever belongs to `animation`, to `to`. Stopping first keeps a
// running animation from overwriting a value set directly. The start is the present value: a
// chevron caught at 0.4 while folding turns from 0.4 back to 1.
void SessionSectionHeader::animate(QVariantAnimation *animation, qreal to, int ms) {
    animation->stop();
    const int duration = AppTheme::movement(this, ms);
    qreal &value = animation == turning_ ? turn_ : strong_;
    if (duration == 0 || !isVisible()) {
        value = to;
        update();
        return;
    }
    animation->setStartValue(value);
    animation->setEndValue(to);
    animation->setDuration(duration);
    animation->start();
}

void SessionSectionHeader::setExpanded(bool expanded, bool animated) {
    expanded_ = expanded;
    // The title is in the secondary colour just while the card is open and not hovered; folded or
    // hovered, it is strong. The hover events in event() follow the same rule.
    const qreal strong = expanded_ && !hovered_ ? 0 : 1;
    if (!animated) {
        turning_->stop();
        colouring_->stop();
        turn_ = expanded_ ? 1 : 0;
        strong_ = strong;
        update();
    } else {
        animate(turning_, expanded_ ? 1 : 0, kChevronMs);
        animate(colouring_, strong, kTitleMs);
    }
    if (QAccessible::isActive()) {
        // These flags say which states changed, not their new values; a screen reader gets those
        // from HeaderAccessible::state().
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// A title 100 wide needs 16 + 100 + 6 + 14 + 16 = 152; a summary 50 wide adds 12 + 50, making 214.
// The height is at least 40 and grows for a tall font or summary.
QSize SessionSectionHeader::sizeHint() const {
    const QFontMetricsF metrics(headerFont());
    int width = kSide + int(std::ceil(metrics.horizontalAdvance(title_))) + kChevronGap + kChevron + kSide;
    int height = std::max(kHeaderLeast, int(std::ceil(metrics.height())) + 16);
    if (trailing_) {
        width += kTrailingGap + trailing_->sizeHint().width();
        height = std::max(height, trailing_->sizeHint().height() + 12);
    }
    return {width, height};
}

QSize SessionSectionHeader::minimumSizeHint() const { return {kSide * 2, sizeHint().height()}; }

// The summary is served before the title. In a header 200 wide the room is 200 - 32 - 14 - 6 - 12
// = 136, so a summary wanting 150 gets 136 and starts at 48, which leaves the title no width but
// keeps the chevron clear.
void SessionSectionHeader::placeTrailing() {
    if (!trailing_)
        return;
    const QSize size = trailing_->sizeHint();
    const int room = std::max(0, width() - 2 * kSide - kChevron - kChevronGap - kTrailingGap);
    const int w = std::min(size.width(), room);
    trailing_->setGeometry(width() - kSide - w, (height() - size.height()) / 2, w, size.height());
}

void SessionSectionHeader::resizeEvent(QResizeEvent *event) {
    placeTrailing();
    QAbstractButton::resizeEvent(event);
}

bool SessionSectionHeader::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        hovered_ = true;
        animate(colouring_, 1, kTitleMs);
        break;
    case QEvent::HoverLeave:
        hovered_ = false;
        animate(colouring_, expanded_ ? 0 : 1, kTitleMs);
        break;
    case QEvent::LayoutRequest:
        placeTrailing();
        updateGeometry();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

// alt_ must be stored before the base class runs, since that emits clicked at once and the card's
// handler reads altHeld() there.
void SessionSectionHeader::mouseReleaseEvent(QMouseEvent *event) {
    alt_ = event->modifiers() & Qt::AltModifier;
    QAbstractButton::mouseReleaseEvent(event);
}

// Return and Enter click straight away. Space goes to QAbstractButton, which clicks when the key
// is released, with alt_ still as it was on the press.
void SessionSectionHeader::keyPressEvent(QKeyEvent *event) {
    alt_ = event->modifiers() & Qt::AltModifier;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SessionSectionHeader::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = mix(sessionSecondary(theme.scheme()), theme.scheme().onSurface, strong_);
    const QFont font = headerFont();
    const QFontMetricsF metrics(font);
    const int trailingRoom = trailing_ ? trailing_->width() + kTrailingGap : 0;
    // Uses the summary's placed width, not its hint, so placeTrailing() has to have run for the
    // current size.
    const qreal titleRoom = std::max(0, width() - 2 * kSide - kChevron - kChevronGap - trailingRoom);
    const QString shown = metrics.elidedText(title_, Qt::ElideRight, titleRoom);
    painter.setFont(font);
    painter.setPen(colour);
    const qreal baseline = std::round((height() - metrics.height()) / 2 + metrics.ascent());
    painter.drawText(QPointF(kSide, baseline), shown);
    // The chevron points to the end while folded and a quarter turn further, down, while open.
    const qreal x = kSide + metrics.horizontalAdvance(shown) + kChevronGap;
    const QRectF box(x, (height() - kChevron) / 2.0, kChevron, kChevron);
    painter.save();
    painter.translate(box.center());
    // Turning about the box's centre keeps the chevron in place. Right to left, the glyph is
    // mirrored and the turn reversed, so both directions end pointing down; turn_ = 0.5 is 45
    // degrees either way.
    painter.rotate(90 * turn_ * (layoutDirection() == Qt::RightToLeft ? -1 : 1));
    AppIcons::paint(painter, QRectF(-kChevron / 2.0, -kChevron / 2.0, kChevron, kChevron), session_icons::chevronEnd,
                    colour, layoutDirection() == Qt::RightToLeft);
    painter.restore();
}

// content_ starts without a parent and FoldClip adopts it, which is why the clip is made in the
// body, after content_ exists. The 8 inset at the sides plus a SessionRow's own padding of 8 lines
// its glyph box up with the header's title at 16.
SessionSectionView::SessionSectionView(SessionSection section, QWidget *parent)
    : QWidget(parent), section_(section), header_(new SessionSectionHeader(this)),
      folding_(new QVariantAnimation(this)), content_(new QWidget) {
    setObjectName(QStringLiteral("section:") + SessionSectionsController::name(section));
    header_->setObjectName(QStringLiteral("sectionHeader"));
    rows_ = new QVBoxLayout(content_);
    rows_->setContentsMargins(kRowInset, 0, kRowInset, kBottom);
    rows_->setSpacing(0);
    clip_ = new FoldClip(content_, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(clip_);
    connect(header_, &QAbstractButton::clicked, this, [this] {
        // Copied before it runs, so the callback may set new fold actions while it is still
        // executing. An empty callback makes the click do nothing.
        const std::function<void()> run = header_->altHeld() ? toggleAll_ : toggle_;
        if (run)
            run();
    });
    folding_->setEasingCurve(QEasingCurve::OutCubic);
    connect(folding_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { clip_->setOpen(value.toReal()); });
}

// The card owns the new rows from here. `parts` must not contain a widget of the present body: it
// would be added again and then deleted. Old rows are hidden first, so the layout gives them no
// room while they wait for deletion.
void SessionSectionView::setBody(const QList<QWidget *> &parts) {
    for (QWidget *old : parts_) {
        old->hide();
        old->deleteLater();
    }
    parts_ = parts;
    // Shown now rather than when the layout gets round to it, so no frame goes without rows.
    for (QWidget *part : parts_) {
        rows_->addWidget(part);
        part->show();
    }
}

bool SessionSectionView::animating() const { return folding_->state() == QAbstractAnimation::Running; }

void SessionSectionView::setExpanded(bool expanded, bool animated) {
    // A repeated call for a settled state does nothing. While the fold is still moving the call
    // goes through, so one without animation can finish it at once.
    if (expanded == header_->expanded() && !animating() && clip_->open() == (expanded ? 1 : 0))
        return;
    header_->setExpanded(expanded, animated);
    folding_->stop();
    const qreal target = expanded ? 1 : 0;
    const int duration = animated ? AppTheme::movement(this, kFoldMs) : 0;
    if (duration == 0 || !isVisible()) {
        clip_->setOpen(target);
        return;
    }
    // After stop() the clip keeps its last fraction, so a card caught at 0.3 opens from 0.3. The
    // full duration applies however short the remaining way is.
    folding_->setStartValue(clip_->open());
    folding_->setEndValue(target);
    folding_->setDuration(duration);
    folding_->start();
}

void SessionSectionView::setFoldActions(std::function<void()> toggle, std::function<void()> toggleAll) {
    toggle_ = std::move(toggle);
    toggleAll_ = std::move(toggleAll);
}

}  // namespace pelto
