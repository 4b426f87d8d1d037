/*
 * Paints how background agents ended, and the card of one that waits for an answer, as elements
 * inside a larger view. A report row draws one status line and, when open, passes painting and
 * mouse input on to a text element in its box; the approval card does the same with a header and a
 * tool call view. Both keep their height for the last width, and heightForWidth() has to run
 * before painting or hit tests, as it places the parts they use. A child that needs a new layout
 * clears that width and the request goes on to the host. Points and clips are moved into the
 * child's coordinates before it gets them.
 */
#include "features/chat/ui/message/agent_reports_view.h"

#include <QFontMetrics>
#include <QPainter>

#include "features/chat/ui/message/message_icons.h"
#include "l10n/message_texts.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kReportSpace = 4;
constexpr int kReportIcon = 16;
constexpr int kReportGap = 8;
constexpr int kReportLinePad = 6;
constexpr int kReportBoxIndent = 28;
constexpr int kReportBoxAbove = 2;
constexpr int kReportBoxBelow = 4;
// promptOrigin() in the header has this padding as a plain 12. Change both together, or the text
// no longer sits evenly in its box.
constexpr int kReportBoxPad = 12;
constexpr int kReportRadius = 8;
constexpr int kApprovalSpace = 8;
constexpr int kApprovalHeaderGap = 6;

}  // namespace

AgentReportRow::AgentReportRow(AgentReport report) : report_(std::move(report)) {}

// Any status other than "completed" and "stopped" reads as failed, unknown ones too. statusColor()
// makes the same choice, so a new status needs a case in both.
QString AgentReportRow::statusText() const {
    const MessageTexts texts = MessageTexts::current();
    if (report_.status == u"completed")
        return texts.agentFinished(report_.description);
    if (report_.status == u"stopped")
        return texts.agentStopped(report_.description);
    return texts.agentFailed(report_.description);
}

QColor AgentReportRow::statusColor() const {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    if (report_.status == u"completed")
        return scheme.dark ? QColor(0xFF3FB950u) : QColor(0xFF1A7F37u);
    if (report_.status == u"stopped")
        return scheme.outline;
    return scheme.error;
}

void AgentReportRow::toggle() {
    expanded_ = !expanded_;
    // The text element is made at the first opening and then kept, so closing the row does not
    // lose its selection. It needs this row as its host, or its requests for repaint and layout
    // would go nowhere.
    if (expanded_ && !prompt_) {
        const ThemeData &theme = AppTheme::current();
        prompt_ = std::make_unique<TextBlockElement>(
            TextBlockStyle{theme.text(TextRole::bodySmall).font, theme.scheme().onSurface, 1.45, 0, true},
            report_.prompt);
        prompt_->setHost(this);
    }
    // The width has not changed but the height has; without this heightForWidth() would return the
    // old one.
    width_ = -1;
    requestLayout();
}

// Places the line and the box and returns the height with 4 pixels of space at both ends. With
// text 20 high, the line is 20 + 12 = 32 high from y = 4, and a closed row is 36 + 4 = 40 high.
// Open, with a report 40 high, the box runs from 38 for 40 + 24 = 64 pixels, and the row is 102 +
// 4 + 4 = 110 high. The + 1 after bottom() is there because QRect gives the last row inside it.
int AgentReportRow::heightForWidth(int width) {
    if (width == width_)
        return height_;
    width_ = width;
    const int text = QFontMetrics(AppTheme::current().text(TextRole::bodyMedium).font).height();
    line_ = QRect(0, kReportSpace, width, std::max(text, kReportIcon) + 2 * kReportLinePad);
    height_ = line_.bottom() + 1;
    // An empty box for a closed row, so that no hit test finds the place of an earlier opening.
    box_ = QRect();
    if (expanded_) {
        // For a width of 600 this is 600 - 28 - 24 = 548; a very narrow row still gives the text
        // one pixel.
        const int inner = std::max(1, width - kReportBoxIndent - 2 * kReportBoxPad);
        const int promptHeight = prompt_->heightForWidth(inner);
        box_ = QRect(kReportBoxIndent, height_ + kReportBoxAbove, width - kReportBoxIndent,
                     promptHeight + 2 * kReportBoxPad);
        height_ = box_.bottom() + 1 + kReportBoxBelow;
    }
    height_ += kReportSpace;
    return height_;
}

void AgentReportRow::paint(QPainter &painter, const QRect &clip) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered_ || pressed_)
        AppTheme::paintContinuous(painter, line_, kReportRadius,
                                  pressed_ ? theme.interaction().highlight : theme.interaction().hover);
    const qreal middle = line_.top() + line_.height() / 2.0;
    int x = line_.left() + kReportLinePad;
    AppIcons::paint(painter, QRectF(x, middle - kReportIcon / 2.0, kReportIcon, kReportIcon), MessageIcons::agent,
                    statusColor());
    x += kReportIcon + kReportGap;
    // The chevron is placed from the right edge and the text gets what is left. At a width of 600
    // the chevron starts at 578 and the text at 30, which leaves 578 - 8 - 30 = 540 before the
    // text is cut short.
    const int chevronLeft = line_.right() + 1 - kReportLinePad - kReportIcon;
    const QFont font = theme.text(TextRole::bodyMedium).font;
    const int room = std::max(0, chevronLeft - kReportGap - x);
    painter.setFont(font);
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(QRectF(x, line_.top(), room, line_.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(statusText(), Qt::ElideRight, room));
    AppIcons::paint(painter, QRectF(chevronLeft, middle - kReportIcon / 2.0, kReportIcon, kReportIcon),
                    expanded_ ? MessageIcons::chevronDown : MessageIcons::chevronRight, scheme.onSurfaceVariant);
    if (expanded_) {
        AppTheme::paintContinuous(painter, box_, kReportRadius, scheme.surfaceContainer);
        // The painter moves to the text's corner and the clip moves the opposite way, so both are
        // in the text's own coordinates.
        painter.translate(promptOrigin());
        prompt_->paint(painter, clip.translated(-promptOrigin()));
    }
    painter.restore();
}

bool AgentReportRow::mousePress(QMouseEvent &event, QPoint point) {
    if (line_.contains(point)) {
        pressed_ = true;
        requestRepaint();
        return true;
    }
    return expanded_ && box_.contains(point) && prompt_->mousePress(event, point - promptOrigin());
}

// Unlike a press, a move reaches the text without a test against the box, so that a selection
// dragged out of the box can go on.
bool AgentReportRow::mouseMove(QMouseEvent &event, QPoint point) {
    const bool over = line_.contains(point);
    if (over != std::exchange(hovered_, over))
        requestRepaint();
    return expanded_ && prompt_->mouseMove(event, point - promptOrigin());
}

bool AgentReportRow::mouseRelease(QMouseEvent &event, QPoint point) {
    // A press that began on the line belongs to the row wherever it ends, but the row only toggles
    // if the release is on the line too.
    if (std::exchange(pressed_, false)) {
        if (line_.contains(point))
            toggle();
        requestRepaint();
        return true;
    }
    return expanded_ && prompt_->mouseRelease(event, point - promptOrigin());
}

bool AgentReportRow::mouseDoubleClick(QMouseEvent &event, QPoint point) {
    return expanded_ && box_.contains(point) && prompt_->mouseDoubleClick(event, point - promptOrigin());
}

void AgentReportRow::mouseLeave() {
    // A single | on purpose: both flags have to be cleared, and || would skip the second when the
    // first was set.
    if (std::exchange(hovered_, false) | std::exchange(pressed_, false))
        requestRepaint();
}

std::optional<Qt::CursorShape> AgentReportRow::cursorAt(QPoint point) const {
    if (line_.contains(point))
        return Qt::PointingHandCursor;
    return expanded_ && box_.contains(point) ? prompt_->cursorAt(point - promptOrigin()) : std::nullopt;
}

AgentReportsView::AgentReportsView(const std::vector<AgentReport> &reports) { update(reports); }

// Compares sizes first, since std::equal reads as many rows as there are reports. If one report
// differs, all rows are made anew, and they start closed.
void AgentReportsView::update(const std::vector<AgentReport> &reports) {
    const std::vector<AgentReportRow *> shown = rows();
    const bool same = shown.size() == reports.size() && std::equal(reports.begin(), reports.end(), shown.begin(),
                                                                   [](const AgentReport &report, AgentReportRow *row) {
                                                                       return row->report() == report;
                                                                   });
    if (same)
        return;
    while (count() > 0)
        take(count() - 1);
    for (const AgentReport &report : reports)
        add(std::make_unique<AgentReportRow>(report));
}

// The cast relies on update() adding nothing but AgentReportRow; another kind of child in this
// column would make it wrong.
std::vector<AgentReportRow *> AgentReportsView::rows() const {
    std::vector<AgentReportRow *> found;
    for (std::size_t i = 0; i < count(); ++i)
        found.push_back(static_cast<AgentReportRow *>(at(i)));
    return found;
}

BackgroundApprovalCard::BackgroundApprovalCard(const runtime::BackgroundAgent &agent,
                                               std::function<void(ToolAnswer)> answer,
                                               std::optional<QString> toolFolder,
                                               std::shared_ptr<ToolApproval> approval)
    : description_(agent.description), subCall_(agent.call.subCall) {
    // Without a waiting call, header and card stay null. The methods below check for that, and the
    // element takes no height.
    if (!subCall_)
        return;
    const ThemeData &theme = AppTheme::current();
    header_ = std::make_unique<TextBlockElement>(
        TextBlockStyle{theme.text(TextRole::bodyMedium).font, theme.scheme().onSurface, 0, 2, false}, headerText());
    header_->setHost(this);
    ToolCallViewInputs inputs;
    // The view gets a plain pointer to the call. subCall_ is declared before card_, so the card is
    // destroyed first and never outlives what it reads.
    inputs.call = subCall_.get();
    // The waiting call asks its question on its card, whichever of the agent's calls it is.
    inputs.status = ToolCallStatus{ToolCallStatus::Kind::waitingForConfirmation, std::move(approval), std::nullopt};
    inputs.projectFolder = std::move(toolFolder);
    inputs.onAnswer = std::move(answer);
    card_ = std::make_unique<ToolCallView>(std::move(inputs));
    card_->setHost(this);
}

QString BackgroundApprovalCard::headerText() const { return MessageTexts::current().agentAsks(description_); }

int BackgroundApprovalCard::heightForWidth(int width) {
    if (width == width_)
        return height_;
    width_ = width;
    if (!card_) {
        height_ = 0;
        return height_;
    }
    const int headerHeight =
        std::max(kReportIcon, header_->heightForWidth(std::max(1, width - kReportIcon - kReportGap)));
    // With a header 20 high the card starts at 8 + 20 + 6 = 34, and a card 100 high makes 34 + 100
    // + 8 = 142 in all. cardOrigin() hands this top to painting and mouse input.
    cardTop_ = kApprovalSpace + headerHeight + kApprovalHeaderGap;
    height_ = cardTop_ + card_->heightForWidth(width) + kApprovalSpace;
    return height_;
}

void BackgroundApprovalCard::paint(QPainter &painter, const QRect &clip) {
    if (!card_)
        return;
    const AppColorScheme &scheme = AppTheme::current().scheme();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred on the first line only, so the icon stays at the top when the header wraps.
    const int lineMiddle = kApprovalSpace + header_->heightOfLines(1) / 2;
    AppIcons::paint(painter, QRectF(0, lineMiddle - kReportIcon / 2.0, kReportIcon, kReportIcon), MessageIcons::agent,
                    scheme.primary);
    painter.translate(kReportIcon + kReportGap, kApprovalSpace);
    header_->paint(painter, clip.translated(-(kReportIcon + kReportGap), -kApprovalSpace));
    // Back to the element's own origin before the card is placed; otherwise the header's shift of
    // 24 and 8 would be added to it.
    painter.restore();
    painter.save();
    painter.translate(cardOrigin());
    card_->paint(painter, clip.translated(-cardOrigin()));
    painter.restore();
}

bool BackgroundApprovalCard::mousePress(QMouseEvent &event, QPoint point) {
    // The card gets points outside it as well: with its top at 34, a press at y = 10 on the header
    // arrives as -24.
    return card_ && card_->mousePress(event, point - cardOrigin());
}

bool BackgroundApprovalCard::mouseMove(QMouseEvent &event, QPoint point) {
    return card_ && card_->mouseMove(event, point - cardOrigin());
}

bool BackgroundApprovalCard::mouseRelease(QMouseEvent &event, QPoint point) {
    return card_ && card_->mouseRelease(event, point - cardOrigin());
}

void BackgroundApprovalCard::mouseLeave() {
    if (card_)
        card_->mouseLeave();
}

bool BackgroundApprovalCard::wheel(QWheelEvent &event, QPoint point) {
    return card_ && card_->wheel(event, point - cardOrigin());
}

QString BackgroundApprovalCard::selectedText() const { return card_ ? card_->selectedText() : QString(); }

void BackgroundApprovalCard::clearSelection() {
    if (card_)
        card_->clearSelection();
}

std::optional<Qt::CursorShape> BackgroundApprovalCard::cursorAt(QPoint point) const {
    return card_ ? card_->cursorAt(point - cardOrigin()) : std::nullopt;
}

QString BackgroundApprovalCard::toolTipAt(QPoint point) const {
    return card_ ? card_->toolTipAt(point - cardOrigin()) : QString();
}

}  // namespace pelto
