/*
 * Draws a tool call as a card: a column with a header and, depending on the call's state, a nested
 * card, a diff, an approval block, live progress, images or output text. Each change goes through
 * build, which empties the column and fills it again from inputs_, carrying over the costly views
 * and scroll positions. update skips that when nothing shown has changed, and toggle flips
 * expanded_ and builds. Clicks that could lead to a new build are put off until the event is over,
 * as the part that was clicked would otherwise be destroyed in its own handler. Measuring,
 * painting and mouse events are passed to the column, shifted by inner().
 */
#include "features/chat/ui/tool/tool_call_view.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include "agent/permissions/path_access.h"
#include "agent/runtime/tool_permissions.h"
#include "agent/tools/line_diff.h"
#include "features/chat/ui/tool/patch_diff_view.h"
#include "features/chat/ui/tool/read_image_calls.h"
#include "features/chat/ui/tool/tool_approval_block.h"
#include "features/chat/ui/tool/tool_call_details.h"
#include "features/chat/ui/tool/tool_call_header.h"
#include "features/chat/ui/tool/tool_call_images.h"
#include "features/chat/ui/tool/tool_call_outcome.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "features/chat/ui/tool/tool_output_spans.h"
#include "features/git/diff_view.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

// The empty space above and below the frame; the sides have none. A flat card has neither frame
// nor margin.
constexpr int kToolCardMargin = 8;
constexpr int kToolCardRadius = 12;
constexpr int kSubCardIndent = 16;

using Kind = ToolCallStatus::Kind;

// Not tied to the card: a nested card can be gone by then, and the answer must still arrive.
void afterThisEvent(std::function<void()> work) {
    // The application object as context outlives the cards, so the work may capture only what it
    // owns, such as copies of the callbacks, and no pointer to a card.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

QColor spanColour(OutputSpan::Tone tone) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    switch (tone) {
    case OutputSpan::Tone::muted:
        return scheme.onSurfaceVariant;
    case OutputSpan::Tone::error:
        return scheme.error;
    case OutputSpan::Tone::plain:
        // Plain leaves the switch for the return below, which also gives the function an end for
        // the compiler.
        break;
    }
    return scheme.onSurface;
}

std::unique_ptr<TextBlockElement> monoTextElement(const QString &text, const QColor &colour) {
    return std::make_unique<TextBlockElement>(TextBlockStyle{toolCallMonoFont(12), colour, 1.5, 0, true}, text);
}

// Takes off one break at most. Each span becomes an element of its own, so its last break is
// already made by the column; "\na.txt\n\n" keeps one of its two and with it the empty line that
// was meant.
QString withoutLastBreak(QString text) {
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

}  // namespace

ToolCallView::ToolCallView(ToolCallViewInputs inputs) : inputs_(std::move(inputs)) {
    column_.setHost(this);
    build();
}

ToolCallView::~ToolCallView() = default;

// Compares with shown_, a copy taken at the last build, because the call behind the pointer can
// have been changed in place. Functions can't be compared, so for setDiffLayout only its presence
// counts, which decides whether the header gets a layout switch.
bool ToolCallView::showsTheSame(const ToolCallViewInputs &inputs) const {
    return shown_ && *inputs.call == *shown_ && inputs.status == inputs_.status && inputs.flat == inputs_.flat &&
           inputs.projectFolder == inputs_.projectFolder && inputs.titleFolder == inputs_.titleFolder &&
           inputs.diffLayout == inputs_.diffLayout && bool(inputs.setDiffLayout) == bool(inputs_.setDiffLayout);
}

void ToolCallView::update(ToolCallViewInputs inputs) {
    // Has to come before the move, as it compares the new inputs with the old ones.
    const bool same = showsTheSame(inputs);
    inputs_ = std::move(inputs);
    if (!same) {
        build();
        return;
    }
    // The nested card reads the new copy's live sub-call.
    if (sub_ && inputs_.call->subCall) {
        // The nested card holds a plain pointer to its call, so it must be moved on to the new one
        // even when both calls look the same. It goes through its own update and builds only if it
        // has to.
        ToolCallViewInputs sub = inputs_;
        sub.call = inputs_.call->subCall.get();
        sub.flat = false;
        sub_->update(std::move(sub));
    }
}

bool ToolCallView::openable() const {
    const ToolCall &call = *inputs_.call;
    // A waiting call shows its diff without being opened, so a diff alone makes a card openable
    // only once the question is answered.
    return call.output || (call.diff && inputs_.status.kind != Kind::waitingForConfirmation);
}

void ToolCallView::toggle() {
    // Asked again because the tap is handled later, and the call may have changed since the header
    // was built.
    if (!openable())
        return;
    expanded_ = !expanded_;
    build();
}

// Tied to context_, unlike afterThisEvent: if the context is destroyed first the work is dropped,
// so it may use this.
void ToolCallView::later(std::function<void()> work) { QTimer::singleShot(0, &context_, std::move(work)); }

void ToolCallView::build() {
    const ToolCall &call = *inputs_.call;
    // Everything below is made from this state, so the copy is what the next update has to compare
    // with.
    shown_ = call;
    const QString name = call.hasName() ? call.name() : QString();
    const bool waiting = inputs_.status.kind == Kind::waitingForConfirmation;
    const QString title = titleOf(call, inputs_.titleFolder);
    // Keep the parsed diff and the decoded images, and how far their boxes and the output's are
    // scrolled; drop every other part.
    std::optional<qreal> diffScroll, imagesScroll, outputScroll;
    // Runs from the back so that taking a part out doesn't move those still to be visited. A part
    // that isn't kept is destroyed at the end of its turn.
    for (std::size_t i = column_.count(); i-- > 0;) {
        std::unique_ptr<PaintedElement> part = column_.take(i);
        auto *details = dynamic_cast<ToolCallDetails *>(part.get());
        if (!details)
            continue;
        // Boxes are recognised by the addresses noted in the last build, so diff_, images_ and
        // outputBox_ may be cleared only after this loop.
        if (diff_ && &details->child() == diff_) {
            diffScroll = details->scroller().offset();
            keptDiff_ = details->takeChild();
        } else if (images_ && &details->child() == images_) {
            imagesScroll = details->scroller().offset();
            keptImages_ = details->takeChild();
        } else if (details == outputBox_) {
            outputScroll = details->scroller().offset();
        }
    }
    outputBox_ = nullptr;
    diffBox_ = nullptr;
    // Puts back a scroll position only if this build took a box of that kind out. The positions
    // are local, so closing the card forgets them.
    const auto kept = [](std::unique_ptr<ToolCallDetails> box, std::optional<qreal> scroll) {
        if (scroll)
            box->keepScroll(*scroll);
        return box;
    };
    header_ = nullptr;
    approval_ = nullptr;
    sub_ = nullptr;
    diff_ = nullptr;
    images_ = nullptr;
    progress_.clear();
    output_.clear();

    const bool openable = this->openable();
    // A call that has lost its output and diff closes, so that it doesn't spring open when a new
    // output arrives.
    if (!openable)
        expanded_ = false;
    // A diff that is present but empty differs from none: it gets no counts or layout switch, but
    // opens to a note that nothing changed.
    const bool hasDiff = call.diff && !call.diff->isEmpty();
    const bool showDiff = call.diff && (waiting || expanded_);

    ToolCallHeaderInputs header;
    header.icon = toolIconFor(name, call.input());
    header.title = title;
    header.status = statusMarkOf(call, inputs_.status);
    header.wrapTitle = waiting;
    if (hasDiff) {
        const tools::DiffCounts counts = tools::diffStats(*call.diff);
        header.counts = DiffCountsBadge(counts.added, counts.removed);
    }
    if (hasDiff && showDiff && inputs_.setDiffLayout) {
        const DiffLayout next = inputs_.diffLayout == DiffLayout::split ? DiffLayout::unified : DiffLayout::split;
        header.diffLayout = inputs_.diffLayout;
        const std::function<void(DiffLayout)> set = inputs_.setDiffLayout;
        // Holds copies and not this, because choosing a layout can rebuild the card and destroy
        // the header that holds this function.
        header.toggleDiffLayout = [set, next] { afterThisEvent([set, next] { set(next); }); };
    }
    if (openable) {
        header.expanded = expanded_;
        header.onTap = [this] { later([this] { toggle(); }); };
    }
    auto headerElement = std::make_unique<ToolCallHeader>(std::move(header));
    // header_, like the other pointers set in this method, doesn't own its part; it is noted
    // before the move and holds until the next build.
    header_ = headerElement.get();
    column_.add(std::move(headerElement));

    // With a sub-call the question is about that call. The nested card gets the same status and
    // answer function, so it draws the approval block and this card leaves its own out.
    if (call.subCall && waiting) {
        ToolCallViewInputs sub = inputs_;
        sub.call = call.subCall.get();
        sub.flat = false;
        auto card = std::make_unique<ToolCallView>(std::move(sub));
        sub_ = card.get();
        column_.add(std::make_unique<ToolCallDetails>(std::move(card), false, kSubCardIndent, 0, 0));
    }

    if (showDiff) {
        if (!hasDiff) {
            column_.add(
                std::make_unique<ToolCallDetails>(monoTextElement(AppLocalizations::current().toolNoChanges(),
                                                                  AppTheme::current().scheme().onSurfaceVariant),
                                                  false, 12, 4));
        } else {
            // The view is parsed again only for a new diff text. While the card is closed it waits
            // in keptDiff_, so opening it again costs no parsing.
            if (!keptDiff_ || keptDiffText_ != *call.diff) {
                keptDiffText_ = *call.diff;
                if (name == u"applyPatch")
                    keptDiff_ = std::make_unique<PatchDiffView>(*call.diff, inputs_.diffLayout);
                else
                    keptDiff_ = std::make_unique<DiffView>(*call.diff, inputs_.diffLayout);
            }
            // A kept view may still have the layout of an earlier build, so the current one is set
            // each time.
            if (auto *patch = dynamic_cast<PatchDiffView *>(keptDiff_.get()))
                patch->setLayout(inputs_.diffLayout);
            else if (auto *view = dynamic_cast<DiffView *>(keptDiff_.get()))
                view->setLayout(inputs_.diffLayout);
            diff_ = keptDiff_.get();
            // The inset holds the kept view until the next build takes it back.
            auto box = kept(
                std::make_unique<ToolCallDetails>(std::move(keptDiff_), false, 12, 4, ToolCallDetails::kMostDiffHeight),
                diffScroll);
            diffBox_ = box.get();
            column_.add(std::move(box));
        }
    }

    if (waiting && !call.subCall) {
        const runtime::ToolRisk risk = runtime::ToolPermissions::riskOf(call);
        const runtime::ToolUndo undo = runtime::ToolPermissions::undoOf(call);
        // A copy, so that a click can still deliver its answer after this card is gone.
        const std::function<void(ToolAnswer)> answer = inputs_.onAnswer;
        auto block = std::make_unique<ToolApprovalBlock>(
            ToolRiskPill(risk, undo), approvalQuestion(call, title, inputs_.projectFolder),
            // A rule is offered only where it can be kept: in a project folder of the chat's own,
            // never in the home folder that a chat without one runs its commands in.
            approvalButtons(call, projectFolderOf(inputs_.projectFolder)), [answer](ToolAnswer chosen) {
                if (answer)
                    afterThisEvent([answer, chosen] { answer(chosen); });
            });
        approval_ = block.get();
        column_.add(std::move(block));
    }

    // Once there is an output it takes the place of the live lines, even if the status still says
    // running.
    if (!call.output && (inputs_.status.kind == Kind::running || inputs_.status.kind == Kind::pending)) {
        if (const std::optional<QString> lines = progressLines(call.progress)) {
            progress_ = *lines;
            column_.add(std::make_unique<ToolCallDetails>(
                monoTextElement(*lines, AppTheme::current().scheme().onSurfaceVariant)));
        }
    }

    // An image read is shown under the message instead.
    const QStringList urls = readsImageFile(call) ? QStringList() : call.mediaData();
    if (expanded_ && call.output && !urls.isEmpty()) {
        // Other addresses mean other pictures, so the decoded ones are used again only for an
        // equal list.
        if (!keptImages_ || keptImageUrls_ != urls) {
            keptImageUrls_ = urls;
            keptImages_ = ToolCallImages::ofCall(urls, title);
        }
        images_ = static_cast<ToolCallImages *>(keptImages_.get());
        column_.add(kept(std::make_unique<ToolCallDetails>(std::move(keptImages_)), imagesScroll));
    } else if (expanded_ && call.output && (!call.diff || outcomeOf(*call.output) != ToolOutcome::succeeded)) {
        auto spans = std::make_unique<ElementColumn>();
        for (const OutputSpan &span : outputSpans(call, title)) {
            const QString text = withoutLastBreak(span.text);
            // The full text with its breaks is gathered here, so "$ make\n" and "ok\n" stay two
            // lines in output_, although the elements are drawn without the last break.
            output_ += span.text;
            spans->add(monoTextElement(text, spanColour(span.tone)));
        }
        auto box = kept(std::make_unique<ToolCallDetails>(std::move(spans)), outputScroll);
        outputBox_ = box.get();
        column_.add(std::move(box));
    }
    // No real width is -1, so the next measurement can't return the height of the old parts.
    width_ = -1;
    requestLayout();
}

// Where the column starts: inside the frame's one-pixel line and below the margin, at (1, 9), or
// at the corner of a flat card. Painting and events must use the same offset, or clicks would miss
// what is drawn.
QPoint ToolCallView::inner() const { return inputs_.flat ? QPoint(0, 0) : QPoint(1, kToolCardMargin + 1); }

int ToolCallView::heightForWidth(int width) {
    // The last height holds for this width until build resets it.
    if (width == width_)
        return height_;
    width_ = width;
    const int innerWidth = inputs_.flat ? width : width - 2;
    height_ = column_.heightForWidth(std::max(1, innerWidth));
    // Adds the two frame lines and both margins: a column 100 high in a card 400 wide is measured
    // at 398 and makes 118.
    if (!inputs_.flat)
        height_ += 2 + 2 * kToolCardMargin;
    return height_;
}

// Uses width_ and height_ from the last measurement, so heightForWidth must have run since the
// last build.
void ToolCallView::paint(QPainter &painter, const QRect &clip) {
    painter.save();
    if (!inputs_.flat) {
        const AppColorScheme &scheme = AppTheme::current().scheme();
        // The half pixels put the one-pixel line on pixel centres, which keeps it sharp. A card of
        // 400 by 118 gets a frame from (0.5, 8.5) that is 399 wide and 101 high.
        const QRectF frame(0.5, kToolCardMargin + 0.5, width_ - 1, height_ - 2 * kToolCardMargin - 1);
        painter.setRenderHint(QPainter::Antialiasing);
        AppTheme::paintContinuous(painter, frame, kToolCardRadius, scheme.surfaceContainer, scheme.outlineVariant);
        // Keeps the parts inside the rounded corners and off the line; intersecting leaves the
        // caller's own clip in force.
        painter.setClipPath(AppTheme::continuous(frame.adjusted(0.5, 0.5, -0.5, -0.5), kToolCardRadius),
                            Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    painter.translate(inner());
    // The clip is moved the opposite way, so that it covers the same area in the column's
    // coordinates.
    column_.paint(painter, clip.translated(-inner()));
    painter.restore();
}

// The handlers from here on take the point in the card's coordinates and subtract the start of the
// column; the column then finds the part that was hit.
bool ToolCallView::mousePress(QMouseEvent &event, QPoint point) { return column_.mousePress(event, point - inner()); }
bool ToolCallView::mouseMove(QMouseEvent &event, QPoint point) { return column_.mouseMove(event, point - inner()); }
bool ToolCallView::mouseRelease(QMouseEvent &event, QPoint point) {
    return column_.mouseRelease(event, point - inner());
}
bool ToolCallView::mouseDoubleClick(QMouseEvent &event, QPoint point) {
    return column_.mouseDoubleClick(event, point - inner());
}
bool ToolCallView::wheel(QWheelEvent &event, QPoint point) { return column_.wheel(event, point - inner()); }
std::optional<Qt::CursorShape> ToolCallView::cursorAt(QPoint point) const { return column_.cursorAt(point - inner()); }
QString ToolCallView::toolTipAt(QPoint point) const { return column_.toolTipAt(point - inner()); }

}  // namespace pelto
