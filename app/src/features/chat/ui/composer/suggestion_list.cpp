/*
 * Draws a popup card with a title line, a scrolling list of suggestions and a line of key hints.
 * setContent() stores the entries and the highlighted row, and the inner scroll area paints them
 * straight from the list's fields, holding no copy. Hovering and clicking go the other way,
 * through onHover and the entry's own onPicked. The caller sizes the widget, with heightWithin()
 * giving the height it needs, and a resize runs layOut() to place rows and hints inside the card.
 */
#include "features/chat/ui/composer/suggestion_list.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <unordered_set>

#include "features/chat/ui/composer/composer_hints.h"
#include "l10n/composer_input_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/reveal_row.h"

namespace pelto {

namespace {

constexpr int kSuggestionIcon = 18;
constexpr int kSuggestionInset = 12;

// Normal stands for leaving the role's own weight alone; any other weight is adjusted by the theme
// to the font's pixel size.
QFont suggestionFont(TextRole role, int weight = QFont::Normal) {
    QFont font = AppTheme::current().text(role).font;
    if (weight != QFont::Normal)
        font.setWeight(QFont::Weight(AppTheme::textWeight(weight, font.pixelSize())));
    return font;
}

// Draws the runs from `left` on `baseline`, the matched ones bold in the primary colour, and cuts
// the first run that no longer fits with an ellipsis.
void drawMatchRuns(QPainter &painter, const std::vector<MatchRun> &runs, qreal left, qreal right, qreal baseline,
                   const QFont &font, const QColor &colour) {
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QColor primary = AppTheme::current().scheme().primary;
    qreal x = left;
    for (const MatchRun &run : runs) {
        const QFont &used = run.matched ? bold : font;
        // Each run is measured in the font it is drawn in, since bold text is usually wider and
        // the next run starts where this one ends.
        const QFontMetricsF metrics(used);
        const qreal width = metrics.horizontalAdvance(run.text);
        QString shown = run.text;
        // With 100 pixels of room and runs of 60 and 50, the second would end at 110 and is elided
        // to the remaining 40. Runs after a cut one are not drawn.
        const bool cut = x + width > right;
        if (cut)
            shown = metrics.elidedText(run.text, Qt::ElideRight, std::max<qreal>(0, right - x));
        painter.setFont(used);
        painter.setPen(run.matched ? primary : colour);
        painter.drawText(QPointF(x, baseline), shown);
        if (cut) {
            // An ellipsis that would not fit after a whole run is drawn where there is still room.
            if (shown.isEmpty() && right - x >= QFontMetricsF(font).horizontalAdvance(QStringLiteral("…"))) {
                painter.setFont(font);
                painter.setPen(colour);
                painter.drawText(QPointF(x, baseline), QStringLiteral("…"));
            }
            return;
        }
        x += width;
    }
}

}  // namespace

// Splits the text into stretches that are wholly matched or wholly unmatched. "main.cpp" with 0, 1
// and 5 gives "ma" matched, "in." plain, "c" matched and "pp" plain. Order and duplicates among
// the indexes do not matter, and positions outside the text are ignored.
std::vector<MatchRun> matchRuns(const QString &text, const std::vector<qsizetype> &indexes) {
    if (indexes.empty())
        return {MatchRun{text, false}};
    const std::unordered_set<qsizetype> marked(indexes.begin(), indexes.end());
    std::vector<MatchRun> runs;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool matched = marked.count(i) > 0;
        // A new run starts only where the state flips, so neighbouring runs always differ.
        if (runs.empty() || runs.back().matched != matched)
            runs.push_back(MatchRun{QString(), matched});
        runs.back().text += text[i];
    }
    return runs;
}

// The rows: painted, fixed height, scrolled by the list's own scroll bar.
class SuggestionRows : public QAbstractScrollArea {
public:
    explicit SuggestionRows(SuggestionList *list) : QAbstractScrollArea(list), list_(list) {
        setFrameShape(QFrame::NoFrame);
        // Neither the area nor its viewport takes focus, so a click on a row leaves the keyboard
        // where it was.
        setFocusPolicy(Qt::NoFocus);
        viewport()->setFocusPolicy(Qt::NoFocus);
        // Without tracking, moves would arrive only while a button is held and hovering would go
        // unseen.
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The padding lies outside the viewport, so row 0 starts at y 0 in viewport coordinates
        // and the row arithmetic needs no offset.
        setViewportMargins(0, SuggestionList::kListPadding, 0, SuggestionList::kListPadding);
        // The card is painted by the parent, and a filled background here would cover it.
        QPalette clear = palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        clear.setColor(QPalette::Window, Qt::transparent);
        setPalette(clear);
    }

    // Must run after the number of entries or the viewport's height changes. Rows 400 pixels high
    // in a viewport of 300 give a range of 0 to 100; rows that fit give 0 to 0. A smaller range
    // also pulls the current scroll value back into it.
    void updateRange() {
        const int content = int(list_->entries_.size()) * SuggestionList::kRowHeight;
        verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setSingleStep(SuggestionList::kRowHeight / 2);
        viewport()->update();
    }

    int rowAt(const QPoint &point) const {
        // Integer division rounds towards zero, so without this check a point just above the
        // viewport would count as row 0.
        if (point.y() < 0)
            return -1;
        const int index = (point.y() + verticalScrollBar()->value()) / SuggestionList::kRowHeight;
        return index < int(list_->entries_.size()) ? index : -1;
    }

    // The counterpart of rowAt(): the scroll value is subtracted here and added there. A row
    // scrolled out of view gets a rectangle outside the viewport.
    QRect rowInViewport(int index) const {
        return QRect(4, index * SuggestionList::kRowHeight - verticalScrollBar()->value(), viewport()->width() - 8,
                     SuggestionList::kRowHeight);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QAbstractScrollArea::resizeEvent(event);
        updateRange();
    }
    // Repaints instead of shifting pixels, as paintEvent() places the rows by the scroll bar's
    // value.
    void scrollContentsBy(int, int) override { viewport()->update(); }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const AppColorScheme &scheme = AppTheme::current().scheme();
        const QFont titleFont = suggestionFont(TextRole::bodyMedium);
        const QFont subtitleFont = suggestionFont(TextRole::bodySmall);
        const QFont keyFont = suggestionFont(TextRole::labelSmall);
        // Painting starts at the row that covers the top edge and stops at the first one below the
        // viewport, so a long list costs no more than a short one.
        const int first = std::max(0, verticalScrollBar()->value() / SuggestionList::kRowHeight);
        const int count = int(list_->entries_.size());
        for (int index = first; index < count; ++index) {
            const QRect row = rowInViewport(index);
            if (row.top() > viewport()->height())
                break;
            const SuggestionEntry &entry = list_->entries_[std::size_t(index)];
            const bool lit = index == list_->highlighted_;
            if (lit)
                AppTheme::paintContinuous(painter, QRectF(row).adjusted(0, 2, 0, -2), 8,
                                          withAlpha(scheme.onSurface, scheme.dark ? 0.10 : 0.07));
            // The row starts at 4, so the content starts at 4 + 12 - 4 = 12, in line with the
            // card's title and the hints, which are inset by 12.
            qreal left = row.left() + kSuggestionInset - 4;
            if (entry.icon) {
                const QRectF icon(left, row.center().y() - kSuggestionIcon / 2.0 + 0.5, kSuggestionIcon,
                                  kSuggestionIcon);
                AppIcons::paint(painter, icon, entry.icon, lit ? scheme.onSurface : scheme.onSurfaceVariant);
                left += kSuggestionIcon + 12;
            }
            qreal right = row.right() - kSuggestionInset + 4;
            if (lit) {
                const QFontMetricsF keys(keyFont);
                const QString enter = enterKeyLabel();
                painter.setFont(keyFont);
                painter.setPen(scheme.onSurfaceVariant);
                const qreal width = keys.horizontalAdvance(enter);
                // The baseline is set so that the text is centred: with an ascent of 10 and a
                // descent of 4 it lies 3 below the centre, and the text reaches 7 to either side.
                painter.drawText(QPointF(right - width, row.center().y() + (keys.ascent() - keys.descent()) / 2),
                                 enter);
                // Only the highlighted row shows the key label, so its title and subtitle are cut
                // earlier than those of other rows.
                right -= width + 10;
            }
            const QFontMetricsF titleMetrics(titleFont);
            const QFontMetricsF subtitleMetrics(subtitleFont);
            const qreal gap = 2;
            // Title and subtitle are centred as one block, and a title alone is centred by itself.
            const qreal block =
                entry.subtitle ? titleMetrics.height() + gap + subtitleMetrics.height() : titleMetrics.height();
            const qreal top = row.top() + (row.height() - block) / 2;
            drawMatchRuns(painter, matchRuns(entry.title, entry.titleMatches), left, right, top + titleMetrics.ascent(),
                          titleFont, scheme.onSurface);
            if (entry.subtitle)
                drawMatchRuns(painter, matchRuns(*entry.subtitle, entry.subtitleMatches), left, right,
                              top + titleMetrics.height() + gap + subtitleMetrics.ascent(), subtitleFont,
                              scheme.onSurfaceVariant);
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override {
        const int index = rowAt(event->position().toPoint());
        // Reports a row once on entry, not on each move within it, so small movements do not take
        // back a highlight that has since gone elsewhere. Leaving the rows resets hovered_, and
        // coming back to the same row reports it again.
        if (index >= 0 && index != hovered_) {
            hovered_ = index;
            if (list_->onHover)
                list_->onHover(index);
        }
        if (index < 0)
            hovered_ = -1;
    }
    void leaveEvent(QEvent *event) override {
        hovered_ = -1;
        QAbstractScrollArea::leaveEvent(event);
    }
    // Accepting the press keeps it from passing on to the parent widgets; the pick happens on
    // release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override {
        const int index = rowAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || index < 0)
            return;
        // Picking rebuilds the list: the action is copied out of the entry first.
        const std::function<void()> picked = list_->entries_[std::size_t(index)].onPicked;
        if (picked)
            picked();
    }

private:
    SuggestionList *list_;
    int hovered_ = -1;
};

SuggestionList::SuggestionList(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("suggestionList"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    rows_ = new SuggestionRows(this);
    hints_ = new KeyHintLine(this);
    hide();
}

SuggestionList::~SuggestionList() = default;

QMargins SuggestionList::shadowMargins() { return AppTheme::raisedShadowMargins(true); }

QRect SuggestionList::cardRect() const { return rect().marginsRemoved(shadowMargins()); }

void SuggestionList::setContent(const QString &title, std::vector<SuggestionEntry> entries, int highlighted) {
    title_ = title;
    entries_ = std::move(entries);
    // An empty list gets 0, because clamp with an upper bound of -1 would be undefined.
    highlighted_ = entries_.empty() ? 0 : std::clamp(highlighted, 0, int(entries_.size()) - 1);
    const ComposerInputTexts texts = ComposerInputTexts::current();
    hints_->setHints({{QStringLiteral("\u2191\u2193"), texts.navigate},
                      {enterKeyLabel(), texts.select},
                      {QStringLiteral("Esc"), texts.dismiss}});
    // Comes after the entries are replaced, since the range is computed from their number.
    rows_->updateRange();
    update();
}

// Adds up the same parts that layOut() places, with 1 for the divider above the hints. The list
// part, padding included, stops at kListMaxHeight. If 420 is wanted and the limit is 300 the
// result is 300; a negative limit gives 0.
int SuggestionList::heightWithin(int limit) const {
    const QMargins room = shadowMargins();
    const int list = std::min(int(entries_.size()) * kRowHeight + 2 * kListPadding, kListMaxHeight);
    const int wanted = room.top() + kHeadHeight + list + 1 + kHintHeight + room.bottom();
    return std::max(0, std::min(wanted, limit));
}

QScrollBar *SuggestionList::scrollBar() const { return rows_->verticalScrollBar(); }

void SuggestionList::reveal(int index) {
    if (!isVisible())
        return;
    revealRow(rows_->verticalScrollBar(), index, kRowHeight);
}

QRect SuggestionList::rowRect(int index) const {
    const QRect inViewport = rows_->rowInViewport(index);
    // Row rectangles are relative to the viewport, which sits below the head and the padding, so
    // they are moved by its origin in this widget.
    return inViewport.translated(rows_->viewport()->mapTo(this, QPoint(0, 0)));
}

void SuggestionList::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOut();
}

void SuggestionList::layOut() {
    const QRect card = cardRect();
    const int rowsTop = card.top() + kHeadHeight;
    // QRect::bottom() is the last pixel inside, so the + 1 gives the true edge. The - 1 leaves a
    // pixel row free for the divider, and max() keeps the height from going negative in a low
    // card.
    const int rowsBottom = std::max(rowsTop, card.bottom() + 1 - kHintHeight - 1);
    rows_->setGeometry(card.left(), rowsTop, card.width(), rowsBottom - rowsTop);
    hints_->setGeometry(card.left() + kSuggestionInset, card.bottom() + 1 - kHintHeight,
                        std::max(0, card.width() - 2 * kSuggestionInset), kHintHeight);
    rows_->updateRange();
}

void SuggestionList::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    // Moved in by half a pixel so that an outline one pixel wide falls on whole pixels and stays
    // sharp.
    const QRectF card = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    AppTheme::paintRaisedShadow(painter, card, kRadius, scheme, true);
    AppTheme::paintContinuous(painter, card, kRadius, theme.interaction().popupSurface,
                              theme.interaction().popupOutline);

    const QRect head(cardRect().left() + kSuggestionInset, cardRect().top(), cardRect().width() - 2 * kSuggestionInset,
                     kHeadHeight);
    const QFont titleFont = suggestionFont(TextRole::labelMedium, QFont::DemiBold);
    const QFont countFont = suggestionFont(TextRole::labelMedium);
    const QString count = QString::number(entries_.size());
    // The count is measured first, as the title is elided to end 8 pixels before it.
    const qreal countWidth = QFontMetricsF(countFont).horizontalAdvance(count);
    painter.setFont(countFont);
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(QRectF(head).adjusted(head.width() - countWidth, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
                     count);
    painter.setFont(titleFont);
    painter.setPen(scheme.onSurface);
    painter.drawText(QRectF(head).adjusted(0, 0, -countWidth - 8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, head.width() - countWidth - 8));

    // The middle of the pixel row that layOut() leaves free between the rows and the hints.
    const qreal divider = cardRect().bottom() + 1 - kHintHeight - 0.5;
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.drawLine(QPointF(card.left() + 1, divider), QPointF(card.right() - 1, divider));
}

}  // namespace pelto
