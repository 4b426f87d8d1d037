/*
 * Shows a run of tool calls as one collapsible card and works out the status of each call's own
 * card. ToolCallGroup derives header and rows from its inputs in build() and passes them to
 * ToolGroupCard, which does layout, painting and event routing. Row views outlive a rebuild:
 * build() first parks them in maps keyed by call index or reasoning round, then moves the needed
 * ones back into rows. The inputs point into a message, so copies of the shown calls and thoughts
 * are what update() compares new inputs with.
 */
#include "features/chat/ui/tool/tool_call_group.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "features/chat/ui/message/message_icons.h"
#include "features/chat/ui/tool/tool_call_header.h"
#include "features/chat/ui/tool/tool_call_outcome.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "features/chat/ui/tool/tool_group_tally.h"
#include "features/chat/ui/transcript/reasoning_view.h"
#include "l10n/app_localizations.h"
#include "l10n/message_texts.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kGroupMargin = 8;
constexpr int kGroupRadius = 12;
constexpr int kGroupPadLeft = 12;
constexpr int kGroupPadY = 8;
constexpr int kGroupPadRight = 8;
constexpr int kGroupIcon = 18;
constexpr int kGroupIconGap = 10;
constexpr int kGroupTitleGap = 10;
constexpr int kGroupStatusGap = 8;
constexpr int kGroupChevron = 18;
constexpr int kGroupSpinner = 12;
constexpr int kGroupCheck = 16;

QFont groupSummaryFont() { return AppTheme::current().text(TextRole::bodyMedium).font; }
QFont groupStatusFont() { return AppTheme::current().text(TextRole::labelMedium).font; }

// As tall as a call card's header line, so that a closed run and a single card stand alike.
constexpr int kGroupLine = 28;

// The line is 28 pixels unless one of the two header fonts is taller, so larger text makes the
// header grow instead of being cut.
int groupLineHeight() {
    return std::max(
        {kGroupLine, QFontMetrics(groupSummaryFont()).height(), QFontMetrics(toolCallMonoFont(12)).height()});
}

// These widths must match what paint() draws for each kind, because the summary's room is what
// they leave over. A width of 0 makes paint() skip the status and the gap beside it.
int statusWidthOf(const ToolGroupStatus &status) {
    switch (status.kind) {
    case ToolGroupStatus::Kind::none:
        return 0;
    case ToolGroupStatus::Kind::spinner:
        return kGroupSpinner;
    case ToolGroupStatus::Kind::check:
        return kGroupCheck;
    case ToolGroupStatus::Kind::text:
        return QFontMetrics(groupStatusFont()).horizontalAdvance(status.text);
    }
    return 0;
}

// A call without output has not failed, and neither has a stopped one; groupStatus() looks for
// those separately after counting failures.
bool failedOutcome(const ToolCall &call) {
    if (!call.output)
        return false;
    const ToolOutcome outcome = outcomeOf(*call.output);
    return outcome == ToolOutcome::failed || outcome == ToolOutcome::timedOut || outcome == ToolOutcome::nonZeroExit;
}

}  // namespace

ToolCallStatus toolCardStatus(const ToolCall &call, bool live, bool queued, bool awaited,
                              const std::shared_ptr<ToolApproval> &approval) {
    using Kind = ToolCallStatus::Kind;
    // Once there is output, or the reply is no longer live, the call alone decides: the queued and
    // awaited flags are ignored and an empty activity is passed.
    if (call.output || !live)
        return toolCallStatusOf(call, CallActivity{});
    // Being awaited is not enough by itself. Unless the approval makes the call come out as
    // waiting for confirmation, it falls through and shows as pending or running.
    if (awaited) {
        ToolCallStatus asked = toolCallStatusOf(call, CallActivity{true, std::nullopt, approval});
        if (asked.kind == Kind::waitingForConfirmation)
            return asked;
    }
    return {queued ? Kind::pending : Kind::running, nullptr, std::nullopt};
}

ToolCallViewInputs toolCardInputs(const ToolCall &call, const ToolCardContext &context, bool queued, bool awaited,
                                  bool flat) {
    ToolCallViewInputs card;
    card.call = &call;
    card.status = toolCardStatus(call, context.live, queued, awaited, context.approval);
    card.flat = flat;
    card.projectFolder = context.projectFolder;
    card.titleFolder = context.titleFolder;
    card.diffLayout = context.diffLayout;
    // Cards that are not awaited keep an empty onAnswer, so an answer can't be given from the
    // wrong call's card.
    if (awaited)
        card.onAnswer = context.onAnswer;
    card.setDiffLayout = context.setDiffLayout;
    return card;
}

// As host, the card hears the rows' requests: a repaint is passed on, and a layout request also
// drops the cached width.
ToolGroupCard::ToolGroupCard() { rows_.setHost(this); }

ToolGroupCard::~ToolGroupCard() = default;

void ToolGroupCard::setHeader(QString summary, QString title, ToolGroupStatus status, bool expanded,
                              std::function<void()> onTap) {
    summary_ = std::move(summary);
    title_ = std::move(title);
    status_ = std::move(status);
    expanded_ = expanded;
    onTap_ = std::move(onTap);
    // Resetting the cached width is what makes the new header and open state count; otherwise
    // heightForWidth would return the old height for an unchanged width.
    relayOut();
}

int ToolGroupCard::heightForWidth(int width) {
    // The cached height holds until relayOut() sets width_ to -1, so a change that affects the
    // height has to go through there.
    if (width == width_)
        return height_;
    width_ = width;
    const int header = groupLineHeight() + 2 * kGroupPadY;
    // With a 28 pixel line the header is 28 + 16 = 44 high. At width 600 its rectangle starts at
    // (1, 9) and is 598 wide, and the closed card comes to 44 + 2 + 16 = 62, margins included.
    header_ = QRect(1, kGroupMargin + 1, std::max(1, width - 2), header);
    int inner = header;
    // Rows are laid out while the card is open; when it is closed they add no height.
    if (expanded_ && rows_.count() > 0)
        inner += rows_.heightForWidth(std::max(1, width - 2));
    height_ = inner + 2 + 2 * kGroupMargin;
    return height_;
}

void ToolGroupCard::paint(QPainter &painter, const QRect &clip) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the frame's edge on pixel centres, where a one-pixel antialiased
    // line stays sharp.
    const QRectF frame(0.5, kGroupMargin + 0.5, width_ - 1, height_ - 2 * kGroupMargin - 1);
    AppTheme::paintContinuous(painter, frame, kGroupRadius, scheme.surfaceContainer, scheme.outlineVariant);
    // The header tint and the rows are plain rectangles, so this clip keeps them inside the
    // rounded corners. Intersecting keeps the caller's clip in force as well.
    painter.setClipPath(AppTheme::continuous(frame.adjusted(0.5, 0.5, -0.5, -0.5), kGroupRadius), Qt::IntersectClip);
    if (onTap_ && (hoveredHeader_ || pressedHeader_))
        painter.fillRect(header_, pressedHeader_ ? theme.interaction().highlight : theme.interaction().hover);

    const qreal middle = header_.top() + header_.height() / 2.0;
    // header_ already starts one pixel inside the card, so taking 1 off makes the padding count
    // from the card's outer edge: 1 + 12 - 1 = 12.
    int left = header_.left() + kGroupPadLeft - 1;
    AppIcons::paint(painter, QRectF(left, middle - kGroupIcon / 2.0, kGroupIcon, kGroupIcon), MessageIcons::stack,
                    scheme.onSurfaceVariant);
    left += kGroupIcon + kGroupIconGap;

    // QRect::right() is the last column inside the rectangle, hence the + 1 to get the edge. From
    // here `right` moves left past the chevron, the status and the gap, and what remains up to
    // `left` is room for text.
    int right = header_.right() + 1 - kGroupPadRight;
    AppIcons::paint(painter, QRectF(right - kGroupChevron, middle - kGroupChevron / 2.0, kGroupChevron, kGroupChevron),
                    expanded_ ? AppIcons::chevronUp : AppIcons::chevronDown, scheme.onSurfaceVariant);
    right -= kGroupChevron;
    const int statusWidth = statusWidthOf(status_);
    if (statusWidth > 0) {
        right -= 4;
        const QRectF place(right - statusWidth, middle - 10, statusWidth, 20);
        switch (status_.kind) {
        case ToolGroupStatus::Kind::spinner:
            paintToolSpinner(painter, QRectF(place.left(), middle - kGroupSpinner / 2.0, kGroupSpinner, kGroupSpinner),
                             scheme.primary);
            break;
        case ToolGroupStatus::Kind::check:
            AppIcons::paint(painter, QRectF(place.left(), middle - kGroupCheck / 2.0, kGroupCheck, kGroupCheck),
                            AppIcons::check, scheme.primary);
            break;
        case ToolGroupStatus::Kind::text:
            painter.setFont(groupStatusFont());
            painter.setPen(status_.error ? scheme.error : scheme.onSurfaceVariant);
            painter.drawText(place, Qt::AlignVCenter | Qt::AlignRight, status_.text);
            break;
        case ToolGroupStatus::Kind::none:
            break;
        }
        right -= statusWidth;
    }
    right -= kGroupStatusGap;

    // One line: the summary, then (while closed) the title, cut with an ellipsis where it ends.
    const int room = std::max(0, right - left);
    const QFontMetrics summaryMetrics(groupSummaryFont());
    const QString summary = summaryMetrics.elidedText(summary_, Qt::ElideRight, room);
    painter.setFont(groupSummaryFont());
    painter.setPen(scheme.onSurface);
    painter.drawText(QRectF(left, header_.top(), room, header_.height()), Qt::AlignVCenter | Qt::AlignLeft, summary);
    const int used = summaryMetrics.horizontalAdvance(summary);
    const int titleRoom = room - used - kGroupTitleGap;
    // Comparing with summary_ tells whether the summary was cut; if it was, there is no space for
    // a title. With a room of 300 and a summary of 180, the title gets 300 - 180 - 10 = 110, and
    // at 24 or less it is left out.
    if (!expanded_ && summary == summary_ && titleRoom > 24 && !title_.isEmpty()) {
        const QFont mono = toolCallMonoFont(12);
        painter.setFont(mono);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRectF(left + used + kGroupTitleGap, header_.top(), titleRoom, header_.height()),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(mono).elidedText(title_, Qt::ElideRight, titleRoom));
    }

    if (expanded_ && rows_.count() > 0) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.translate(rowsOrigin());
        // The painter now starts at the rows' corner, so the clip moves by the same amount the
        // other way to cover the same pixels.
        rows_.paint(painter, clip.translated(-rowsOrigin()));
    }
    painter.restore();
}

bool ToolGroupCard::mousePress(QMouseEvent &event, QPoint point) {
    if (inRows(point))
        return rows_.mousePress(event, point - rowsOrigin());
    // A header without a tap handler leaves the press unhandled, and pressedHeader_ is what later
    // makes the release count as a tap.
    pressedHeader_ = onTap_ && header_.contains(point);
    if (pressedHeader_)
        requestRepaint();
    return pressedHeader_;
}

bool ToolGroupCard::mouseMove(QMouseEvent &event, QPoint point) {
    // Hover is worked out before the move is routed, so that going from the header down into the
    // rows also clears the header's tint.
    const bool over = onTap_ && header_.contains(point);
    if (over != std::exchange(hoveredHeader_, over))
        requestRepaint();
    // A drag that started in a row stays with the rows.
    if (inRows(point) || (expanded_ && !pressedHeader_ && event.buttons() != Qt::NoButton))
        return rows_.mouseMove(event, point - rowsOrigin());
    // The pointer is outside the rows here, so they are told to drop any hover state they hold.
    rows_.mouseLeave();
    return over;
}

bool ToolGroupCard::mouseRelease(QMouseEvent &event, QPoint point) {
    // A release away from the header cancels the tap but is still consumed, because the card took
    // the press. The handler is copied into the timer's closure, so it stays valid when the
    // rebuild replaces onTap_ while it runs.
    if (std::exchange(pressedHeader_, false)) {
        requestRepaint();
        // The tap builds the card again, so it runs once this event is over.
        if (header_.contains(point) && onTap_)
            QTimer::singleShot(0, &context_, [tap = onTap_] { tap(); });
        return true;
    }
    // The test is for an open card and not for inRows, so a drag that began in a row and ended
    // over the header is still finished by the rows.
    return expanded_ && rows_.mouseRelease(event, point - rowsOrigin());
}

bool ToolGroupCard::mouseDoubleClick(QMouseEvent &event, QPoint point) {
    return inRows(point) && rows_.mouseDoubleClick(event, point - rowsOrigin());
}

void ToolGroupCard::mouseLeave() {
    // Forgetting the press here means that a release after the pointer has left no longer counts
    // as a tap.
    pressedHeader_ = false;
    if (std::exchange(hoveredHeader_, false))
        requestRepaint();
    rows_.mouseLeave();
}

std::optional<Qt::CursorShape> ToolGroupCard::cursorAt(QPoint point) const {
    if (inRows(point))
        return rows_.cursorAt(point - rowsOrigin());
    return onTap_ && header_.contains(point) ? std::optional(Qt::PointingHandCursor) : std::nullopt;
}

QString ToolGroupCard::toolTipAt(QPoint point) const {
    return inRows(point) ? rows_.toolTipAt(point - rowsOrigin()) : QString();
}

ToolCallGroup::ToolCallGroup(ToolCallGroupInputs inputs) : inputs_(std::move(inputs)) {
    // The calls are copied by value because the message behind the pointers may be replaced before
    // the next update.
    for (const ToolCall *call : inputs_.calls)
        shownCalls_.push_back(*call);
    for (const auto &[index, reasoning] : inputs_.reasoningBefore)
        shownReasoning_.push_back(*reasoning);
    build();
}

ToolCallGroup::~ToolCallGroup() = default;

bool ToolCallGroup::showsTheSame(const ToolCallGroupInputs &inputs) const {
    // The sizes are compared first, which keeps the indexed loops below in range. The callbacks
    // are left out since std::function has no equality between two functions; update() passes new
    // ones to the shown cards even when the rest is equal.
    if (inputs.calls.size() != shownCalls_.size() || inputs.reasoningBefore.size() != shownReasoning_.size() ||
        inputs.context.live != inputs_.context.live || inputs.endsMessage != inputs_.endsMessage ||
        inputs.awaitingIndex != inputs_.awaitingIndex || inputs.context.approval != inputs_.context.approval ||
        inputs.context.projectFolder != inputs_.context.projectFolder ||
        inputs.context.titleFolder != inputs_.context.titleFolder ||
        inputs.context.diffLayout != inputs_.context.diffLayout)
        return false;
    // The new thoughts are compared with the stored copies, and from the old inputs just the index
    // is read, since the old pointers may no longer be valid.
    for (std::size_t i = 0; i < inputs.reasoningBefore.size(); ++i)
        if (inputs.reasoningBefore[i].first != inputs_.reasoningBefore[i].first ||
            !(*inputs.reasoningBefore[i].second == shownReasoning_[i]))
            return false;
    for (std::size_t i = 0; i < shownCalls_.size(); ++i)
        if (!(*inputs.calls[i] == shownCalls_[i]))
            return false;
    return true;
}

void ToolCallGroup::update(ToolCallGroupInputs inputs) {
    // The comparison has to come before the move, because it reads the old context and indexes
    // from inputs_.
    const bool same = showsTheSame(inputs);
    inputs_ = std::move(inputs);
    if (same) {
        // Only the cards' places to read their calls from move.
        for (std::size_t row = 0; row < rowKeys_.size(); ++row)
            if (rowKeys_[row].startsWith(u"card "))
                if (auto *card = dynamic_cast<ToolCallView *>(&static_cast<ToolGroupRow *>(rows().at(row))->child()))
                    card->update(cardInputs(rowKeys_[row].mid(5).toLongLong()));
        return;
    }
    shownCalls_.clear();
    for (const ToolCall *call : inputs_.calls)
        shownCalls_.push_back(*call);
    shownReasoning_.clear();
    for (const auto &[index, reasoning] : inputs_.reasoningBefore)
        shownReasoning_.push_back(*reasoning);
    build();
}

// An unanswered call counts as active while the reply is live; after that, groupStatus() reports
// it as stopped.
bool ToolCallGroup::isActive() const {
    return inputs_.context.live &&
           std::any_of(inputs_.calls.begin(), inputs_.calls.end(), [](const ToolCall *call) { return !call->output; });
}

bool ToolCallGroup::isExpanded() const {
    // The order is the precedence: a waiting call beats the user's choice, and that choice beats
    // the automatic rules. chosen_ is left untouched, so a run the user closed opens for a
    // question and closes again once build() runs after the answer.
    if (inputs_.awaitingIndex >= 0)
        return true;
    if (chosen_)
        return *chosen_;
    if (isActive())
        return true;
    return inputs_.context.live && inputs_.endsMessage;
}

void ToolCallGroup::toggle() {
    if (inputs_.awaitingIndex >= 0)
        return;
    // This stores the opposite of what is shown now, and from then on calls starting or finishing
    // no longer open or close the run.
    chosen_ = !isExpanded();
    build();
}

ToolGroupStatus ToolCallGroup::groupStatus() const {
    using Kind = ToolGroupStatus::Kind;
    const AppLocalizations &texts = AppLocalizations::current();
    // While calls are unfinished, failures so far are not shown. The spinner also gives way when
    // the run is waiting for the user and not for a tool.
    if (isActive())
        return {inputs_.awaitingIndex >= 0 ? Kind::none : Kind::spinner, {}, false};
    const qint64 failures = std::count_if(inputs_.calls.begin(), inputs_.calls.end(),
                                          [](const ToolCall *call) { return failedOutcome(*call); });
    // Failures outrank stopped calls, and those outrank declined ones: a run with one failed and
    // one stopped call shows a failed count of 1 in the error colour.
    if (failures > 0)
        return {Kind::text, MessageTexts::current().failedCount(failures), true};
    // A call left without an answer, or one the user stopped, did not succeed: the run says so, as
    // that call's card does, rather than showing the mark of success.
    const bool stopped = std::any_of(inputs_.calls.begin(), inputs_.calls.end(), [](const ToolCall *call) {
        return !call->output || outcomeOf(*call->output) == ToolOutcome::stopped;
    });
    if (stopped)
        return {Kind::text, texts.toolStatusStopped(), false};
    if (std::any_of(inputs_.calls.begin(), inputs_.calls.end(),
                    [](const ToolCall *call) { return isDeclinedCall(*call); }))
        return {Kind::text, texts.toolStatusDeclined(), false};
    return {Kind::check, {}, false};
}

ToolCallViewInputs ToolCallGroup::cardInputs(qsizetype index) const {
    const ToolCall &call = *inputs_.calls[std::size_t(index)];
    const qsizetype awaiting = inputs_.awaitingIndex;
    // With the call at index 1 waiting, an unanswered call at index 3 of the same round is queued,
    // while one at index 0 or from another round is not. Testing awaiting >= 0 first keeps -1 from
    // being used as an index.
    const bool queued =
        !call.output && awaiting >= 0 && awaiting < index && inputs_.calls[std::size_t(awaiting)]->round == call.round;
    return toolCardInputs(call, inputs_.context, queued, index == awaiting, true);
}

void ToolCallGroup::build() {
    // Take the shown rows' views back, so that they keep their state.
    for (std::size_t row = rows().count(); row-- > 0;) {
        // Counting down means that taking a row out doesn't shift those still to be visited, so
        // each index keeps matching its entry in rowKeys_.
        std::unique_ptr<PaintedElement> part = rows().take(row);
        std::unique_ptr<PaintedElement> child = static_cast<ToolGroupRow *>(part.get())->takeChild();
        const QString &key = rowKeys_[row];
        // The key decides the cast, so it must name the type of view that build() put in the row.
        // For "card 12", mid(5) leaves "12", the index in keptCards_.
        if (key.startsWith(u"card "))
            keptCards_[key.mid(5).toLongLong()].reset(static_cast<ToolCallView *>(child.release()));
        else
            keptThoughts_[key].reset(static_cast<ReasoningView *>(child.release()));
    }
    rowKeys_.clear();

    const bool open = isExpanded();
    const auto shown =
        std::find_if(inputs_.calls.begin(), inputs_.calls.end(), [](const ToolCall *call) { return !call->output; });
    // If calls 0 and 1 have output and call 2 has none, call 2 gives the title. With all of them
    // done the last one does, so the run must hold at least one call: back() on an empty vector is
    // undefined.
    const ToolCall *titled = shown != inputs_.calls.end() ? *shown : inputs_.calls.back();
    std::function<void()> tap;
    // While a call waits the handler stays empty, which turns off the header's hover, press and
    // hand cursor.
    if (inputs_.awaitingIndex < 0)
        tap = [this] { toggle(); };
    setHeader(toolGroupSummary(MessageTexts::current(), inputs_.calls), titleOf(*titled, inputs_.context.titleFolder),
              groupStatus(), open, std::move(tap));
    // A closed card stops here with its views parked in the maps. They are not refreshed until the
    // card opens and the loop below updates them.
    if (!open)
        return;
    // This cursor moves through the thoughts once, so they must be sorted by call index. Entries
    // at 0, 0 and 2 give two thoughts above call 0 and one above call 2; an entry placed after a
    // higher index would not be reached.
    std::size_t before = 0;
    for (qsizetype i = 0; i < qsizetype(inputs_.calls.size()); ++i) {
        for (; before < inputs_.reasoningBefore.size() && inputs_.reasoningBefore[before].first == i; ++before) {
            const Reasoning &reasoning = *inputs_.reasoningBefore[before].second;
            const QString key = QStringLiteral("reasoning %1").arg(reasoning.round);
            // operator[] creates an empty slot for a new key. Moving the view into a row leaves
            // the slot null until the next build puts the view back.
            std::unique_ptr<ReasoningView> &kept = keptThoughts_[key];
            if (kept)
                kept->update(reasoning, false);
            else
                kept = std::make_unique<ReasoningView>(reasoning, false);
            // Inset so that its mark lines up with the cards' icons.
            rows().add(std::make_unique<ToolGroupRow>(std::move(kept), 8, 4));
            rowKeys_.push_back(key);
        }
        // Cards are kept by position in the run, so an opened card keeps its state when its call
        // is replaced by a newer copy at the same index.
        std::unique_ptr<ToolCallView> &kept = keptCards_[i];
        if (kept)
            kept->update(cardInputs(i));
        else
            kept = std::make_unique<ToolCallView>(cardInputs(i));
        rows().add(std::make_unique<ToolGroupRow>(std::move(kept)));
        // Each added row needs its key pushed in the same order, because update(), cards(),
        // thoughts() and the next build find rows by that shared index.
        rowKeys_.push_back(QStringLiteral("card %1").arg(i));
    }
}

std::vector<const ToolCallView *> ToolCallGroup::cards() const {
    std::vector<const ToolCallView *> shown;
    // The prefix test makes the static_cast valid, since build() writes a card key just for rows
    // that hold a ToolCallView.
    for (std::size_t row = 0; row < rowKeys_.size(); ++row)
        if (rowKeys_[row].startsWith(u"card "))
            shown.push_back(static_cast<const ToolCallView *>(&static_cast<ToolGroupRow *>(rows().at(row))->child()));
    return shown;
}

// The pointers belong to the rows and should not be kept across update() or toggle(), which can
// move or replace the views.
std::vector<const ReasoningView *> ToolCallGroup::thoughts() const {
    std::vector<const ReasoningView *> shown;
    for (std::size_t row = 0; row < rowKeys_.size(); ++row)
        if (rowKeys_[row].startsWith(u"reasoning "))
            shown.push_back(static_cast<const ReasoningView *>(&static_cast<ToolGroupRow *>(rows().at(row))->child()));
    return shown;
}

}  // namespace pelto
