/*
 * Draws the hint row under the message box, builds the list of its keys, and plays the entrance of
 * a full page. ComposerHints holds the chips and a KeyHintLine: its setters end in setHints, which
 * passes the text to the line, decides whether the line is shown and picks the opacity to fade to.
 * KeyHintLine paints its runs by hand and measures the same text for its size hint, so plainText
 * and paintEvent have to put the line together alike. Key labels, fonts and translations are read
 * at the time of each call, but ComposerKeyList reads them once, in its constructor.
 */
#include "features/chat/ui/composer/composer_hints.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/fade_scale_effect.h"

namespace pelto {

namespace {

// A narrow literal in UTF-8, so both users go through QString::fromUtf8. Measuring and painting
// share it, which keeps their widths in step.
constexpr const char *kHintSeparator = "  \u00b7  ";

// Measuring and painting both take their fonts from here; a font changed in one place alone would
// make the end alignment wrong.
QFont hintFont(bool bold) {
    QFont font = AppTheme::current().text(TextRole::labelSmall).font;
    if (bold)
        font.setWeight(QFont::Weight(AppTheme::textWeight(QFont::DemiBold, font.pixelSize())));
    return font;
}

}  // namespace

QString commandEnterKeyLabel() { return QStringLiteral("Ctrl+Enter"); }
QString enterKeyLabel(bool shift) { return shift ? QStringLiteral("Shift+Enter") : QStringLiteral("Enter"); }
QString stashKeyLabel() { return QStringLiteral("Ctrl+S"); }
QString historySearchKeyLabel() { return QStringLiteral("Ctrl+R"); }

std::vector<KeyHint> composerKeyList() {
    const AppLocalizations &t = AppLocalizations::current();
    return {
        {enterKeyLabel(), t.composerKeySend()},
        {enterKeyLabel(true), t.composerKeyNewLine()},
        {QStringLiteral("/"), t.composerKeyCommands()},
        {QStringLiteral("@"), t.composerKeyFiles()},
        {QStringLiteral("!"), t.composerKeyShellCommand()},
        {QStringLiteral("#"), t.composerKeyRemember()},
        {QStringLiteral("\u2191 \u2193"), t.composerKeyPreviousMessages()},
        {historySearchKeyLabel(), t.composerKeySearchPrevious()},
        {stashKeyLabel(), t.composerKeyStash()},
        {commandEnterKeyLabel(), t.composerKeyAllow()},
        {QStringLiteral("Esc"), t.composerKeyDecline() + QStringLiteral(" \u00b7 ") + t.composerKeyStop()},
    };
}

KeyHintLine::KeyHintLine(QWidget *parent) : QWidget(parent) {
    // The layout ignores the hint's width and gives the line whatever is left, so long hints
    // cannot widen the window. The height stays at the size hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KeyHintLine::setHints(std::vector<KeyHint> hints, std::optional<QString> note) {
    // ComposerHints::setLeading passes the current hints back in, so unchanged content has to end
    // here without a new layout or repaint.
    if (hints == hints_ && note == note_)
        return;
    hints_ = std::move(hints);
    note_ = std::move(note);
    updateGeometry();
    update();
}

void KeyHintLine::setAlignEnd(bool end) {
    alignEnd_ = end;
    update();
}

// Joins note, gap, keys and separators in the order paintEvent draws them. The note "Saved" with
// the hints Enter/send and Esc/stop gives "Saved   Enter send  ·  Esc stop".
QString KeyHintLine::plainText() const {
    QString text = note_.value_or(QString());
    if (note_ && !hints_.empty())
        text += QStringLiteral("   ");
    for (std::size_t i = 0; i < hints_.size(); ++i) {
        if (i > 0)
            text += QString::fromUtf8(kHintSeparator);
        text += hints_[i].key + u' ' + hints_[i].description;
    }
    return text;
}

// Measures the whole line in the bold font although only the keys are painted bold, and adds 2
// pixels. The width is thus an estimate, which paintEvent uses to place lines aligned to the end.
QSize KeyHintLine::sizeHint() const {
    const QFontMetrics plain(hintFont(false));
    const QFontMetrics bold(hintFont(true));
    return {bold.horizontalAdvance(plainText()) + 2, qMax(plain.height(), bold.height())};
}

QSize KeyHintLine::minimumSizeHint() const { return {0, sizeHint().height()}; }

void KeyHintLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const QFont plain = hintFont(false);
    const QFont bold = hintFont(true);
    const QFontMetrics plainMetrics(plain);
    const qreal ellipsisWidth = plainMetrics.horizontalAdvance(QStringLiteral("…"));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Centres the text's ascent and descent in the height: with height 20, ascent 12 and descent 4
    // the baseline is at 14, so the text spans 2 to 18.
    const qreal baseline = (height() + plainMetrics.ascent() - plainMetrics.descent()) / 2.0;
    const qreal full = sizeHint().width();
    // x is the distance from the line's starting edge, in both layout directions. At the end of a
    // 400 pixel width a line of 150 starts at 250; one that does not fit starts at 0 and is cut.
    qreal x = alignEnd_ && full < width() ? width() - full : 0;
    bool cut = false;
    // Runs in order; the first that no longer fits ends the line with an ellipsis.
    auto draw = [&](const QString &text, const QFont &font, const QColor &color) {
        if (cut || text.isEmpty())
            return;
        const QFontMetricsF metrics(font);
        const qreal width = metrics.horizontalAdvance(text);
        QString shown = text;
        // The local width is the run's and hides the widget's, hence this->width() throughout the
        // lambda.
        if (x + width > this->width()) {
            shown = metrics.elidedText(text, Qt::ElideRight, qMax<qreal>(0, this->width() - x));
            // Eliding can leave nothing in a very narrow rest; the ellipsis is then drawn by
            // itself if it fits, so the cut still shows.
            if (shown.isEmpty() && this->width() - x >= ellipsisWidth)
                shown = QStringLiteral("…");
            cut = true;
        }
        painter.setFont(font);
        painter.setPen(color);
        const qreal shownWidth = metrics.horizontalAdvance(shown);
        // Mirrors the run for right-to-left: in a width of 400, a run of 50 at x = 10 is drawn
        // from 340.
        const qreal left = rtl ? this->width() - x - shownWidth : x;
        painter.drawText(QPointF(left, baseline), shown);
        x += shownWidth;
    };
    const QColor muted = scheme.onSurfaceVariant;
    if (note_) {
        draw(*note_, plain, muted);
        if (!hints_.empty())
            draw(QStringLiteral("   "), plain, muted);
    }
    for (std::size_t i = 0; i < hints_.size(); ++i) {
        if (i > 0)
            draw(QString::fromUtf8(kHintSeparator), plain, muted);
        // Key and description are separate runs because font and colour differ; the space between
        // them belongs to the description.
        draw(hints_[i].key, bold, scheme.onSurface);
        draw(u' ' + hints_[i].description, plain, muted);
    }
}

ComposerHints::ComposerHints(QWidget *parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    leadingBox_ = new QWidget(this);
    leadingRow_ = new QHBoxLayout(leadingBox_);
    leadingRow_->setContentsMargins(0, 0, 0, 0);
    leadingRow_->setSpacing(4);
    row_->addWidget(leadingBox_);
    line_ = new KeyHintLine(this);
    // The line owns this effect. The lambda below keeps a raw pointer to it and setOpacityTarget
    // casts to its type, so another effect must not be installed on the line.
    auto *opacity = new QGraphicsOpacityEffect(line_);
    opacity->setOpacity(opacity_);
    line_->setGraphicsEffect(opacity);
    row_->addWidget(line_, 1, Qt::AlignVCenter);
    // Assistive technology reads the keys elsewhere; the line is a visual aid.
    line_->setAccessibleName(QString());
    fade_ = new QVariantAnimation(this);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this, opacity](const QVariant &value) {
        opacity_ = value.toReal();
        opacity->setOpacity(opacity_);
    });
}

// Fades the line to the target. target_ starts at -1, so the first call with 0.6 or 1.0 gets past
// the comparison and is applied.
void ComposerHints::setOpacityTarget(qreal target) {
    if (qFuzzyCompare(target, target_))
        return;
    target_ = target;
    fade_->stop();
    const int duration = AppTheme::movement(this, 160);
    // Without movement, or while nobody can see the row, the value is set at once.
    if (duration <= 0 || !isVisible()) {
        opacity_ = target;
        static_cast<QGraphicsOpacityEffect *>(line_->graphicsEffect())->setOpacity(target);
        return;
    }
    // opacity_ follows each step of the fade, so a fade turned round at 0.8 continues from 0.8
    // instead of jumping.
    fade_->setStartValue(opacity_);
    fade_->setEndValue(target);
    fade_->setDuration(duration);
    fade_->start();
}

void ComposerHints::set(std::vector<KeyHint> hints, bool active, std::optional<QString> note, bool keepHeight,
                        std::vector<QWidget *> leading) {
    // The chips go first, because setHints looks at leading_ to decide whether an empty line stays
    // visible.
    setLeading(std::move(leading));
    setHints(std::move(hints), active, std::move(note), keepHeight);
}

// Takes over the new chips and deletes those no longer listed; a widget in both lists is kept. The
// pointers are raw, so a listed chip must not be deleted elsewhere.
void ComposerHints::setLeading(std::vector<QWidget *> leading) {
    for (QWidget *old : leading_)
        if (std::find(leading.begin(), leading.end(), old) == leading.end())
            old->deleteLater();
    leading_ = std::move(leading);
    // The chips keep their own widths at the line's start, also while the hints leave it empty.
    while (QLayoutItem *item = leadingRow_->takeAt(0))
        delete item;
    // Deleting the layout items left the widgets alive, so kept chips are added again here in
    // their new order. Adding also reparents new ones to leadingBox_.
    for (QWidget *each : leading_)
        leadingRow_->addWidget(each);
    leadingRow_->addStretch(1);
    leadingBox_->setVisible(!leading_.empty());
    line_->setAlignEnd(!leading_.empty());
    // The content is the same, but the line's visibility depends on the chips and has to be worked
    // out again. Whether the row is active is recovered from the target opacity, where 1.0 means
    // active.
    setHints(line_->hints(), qFuzzyCompare(target_, 1.0), line_->note(), keepHeight_);
}

void ComposerHints::setHints(std::vector<KeyHint> hints, bool active, std::optional<QString> note, bool keepHeight) {
    keepHeight_ = keepHeight;
    // Worked out before the arguments are moved away. A note that is present but holds an empty
    // string still counts as content.
    empty_ = hints.empty() && !note;
    line_->setHints(std::move(hints), std::move(note));
    // An empty line keeps its height only while nothing else gives the row one, so the composer
    // does not jump when hints come and go.
    line_->setVisible(!empty_ || (keepHeight && leading_.empty()));
    setOpacityTarget(active ? 1.0 : 0.6);
}

ComposerKeyList::ComposerKeyList(QWidget *parent) : QWidget(parent) {
    const ThemeData &theme = AppTheme::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = new QLabel(AppLocalizations::current().composerKeysHeading(), this);
    heading->setFont(theme.text(TextRole::titleSmall).font);
    column->addWidget(heading);
    for (const KeyHint &hint : composerKeyList()) {
        auto *row = new QHBoxLayout();
        QString description = hint.description;
        // The hint texts are written for the middle of a line, so the first letter is raised here;
        // the check keeps the index valid.
        if (!description.isEmpty())
            description[0] = description[0].toUpper();
        auto *text = new QLabel(description, this);
        text->setFont(theme.text(TextRole::bodyMedium).font);
        row->addWidget(text, 1);
        auto *key = new QLabel(hint.key, this);
        key->setFont(theme.text(TextRole::labelMedium).font);
        key->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 4px; padding: 1px 6px; }")
                               .arg(theme.scheme().outlineVariant.name()));
        row->addWidget(key);
        column->addLayout(row);
    }
}

FullPageIn::FullPageIn(QWidget *child, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    effect_ = new FadeScaleEffect(this);
    setGraphicsEffect(effect_);
}

// Show events come each time the page is shown again; played_ limits the entrance to the first.
void FullPageIn::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (played_)
        return;
    played_ = true;
    auto *entrance = new QVariantAnimation(this);
    entrance->setStartValue(0.0);
    entrance->setEndValue(1.0);
    entrance->setDuration(AppTheme::movement(this, 160));
    entrance->setEasingCurve(QEasingCurve::OutCubic);
    connect(entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        effect_->setOpacity(t);
        // Grows from 0.98 to 1, for example 0.99 at t = 0.5. The easing is already contained in t.
        effect_->setScale(0.98 + 0.02 * t);
    });
    connect(entrance, &QVariantAnimation::finished, this, [this] {
        effect_->setOpacity(1);
        effect_->setScale(1);
    });
    // Hides the page before its first paint so it does not flash at full opacity; with no duration
    // it is opaque straight away.
    effect_->setOpacity(entrance->duration() > 0 ? 0 : 1);
    entrance->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace pelto
