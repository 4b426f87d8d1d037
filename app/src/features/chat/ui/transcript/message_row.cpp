#include "features/chat/ui/transcript/message_row.h"

#include <QPainter>

#include "features/chat/tool_call_status.h"
#include "features/chat/ui/plan/plan_panels.h"
#include "features/chat/ui/tool/read_image_calls.h"
#include "features/chat/ui/tool/tool_call_images.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "features/chat/ui/tool/tool_call_view.h"
#include "features/chat/ui/transcript/branch_switcher_element.h"
#include "features/chat/ui/transcript/copy_button.h"
#include "features/chat/ui/transcript/divider_element.h"
#include "features/chat/ui/transcript/reasoning_view.h"
#include "features/chat/ui/transcript/reply_text_element.h"
#include "features/chat/ui/transcript/typing_indicator.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kRowMessageSpace = 16;
constexpr int kRowPartSpace = 8;
constexpr int kMessageActionsIcon = 18;

// The user's own words, in a bubble at the column's right.
class UserBubble : public PaintedElement, private PaintedElementHost {
public:
    explicit UserBubble(const QString &text) {
        const ThemeData &theme = AppTheme::current();
        const TextStyle &body = theme.text(TextRole::bodyLarge);
        text_ = std::make_unique<TextBlockElement>(TextBlockStyle{body.font, theme.scheme().onSurface, 1.5}, text);
        text_->setHost(this);
    }
    int heightForWidth(int width) override {
        const int room = std::max(1, width * 85 / 100 - 2 * kPadX);
        const int natural = naturalWidth();
        const int textWidth = std::clamp(natural, 1, room);
        const int textHeight = text_->heightForWidth(textWidth);
        bubble_ = QRect(width - textWidth - 2 * kPadX, 0, textWidth + 2 * kPadX, textHeight + 2 * kPadY);
        return bubble_.height();
    }
    void paint(QPainter &painter, const QRect &clip) override {
        painter.setRenderHint(QPainter::Antialiasing);
        AppTheme::paintContinuous(painter, bubble_, 16, AppTheme::current().scheme().surfaceContainerHigh);
        const QPoint origin = textOrigin();
        painter.save();
        painter.translate(origin);
        text_->paint(painter, clip.translated(-origin));
        painter.restore();
    }
    void unloadHeavyPart() override { text_->unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override {
        return bubble_.contains(point) && text_->mousePress(event, point - textOrigin());
    }
    bool mouseMove(QMouseEvent &event, QPoint point) override { return text_->mouseMove(event, point - textOrigin()); }
    bool mouseRelease(QMouseEvent &event, QPoint point) override {
        return text_->mouseRelease(event, point - textOrigin());
    }
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override {
        return bubble_.contains(point) && text_->mouseDoubleClick(event, point - textOrigin());
    }
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override {
        return bubble_.contains(point) ? text_->cursorAt(point) : std::nullopt;
    }
    QString selectedText() const override { return text_->selectedText(); }
    void clearSelection() override { text_->clearSelection(); }

private:
    static constexpr int kPadX = 14;
    static constexpr int kPadY = 10;
    QPoint textOrigin() const { return bubble_.topLeft() + QPoint(kPadX, kPadY); }
    int naturalWidth() const {
        const QFontMetrics metrics(AppTheme::current().text(TextRole::bodyLarge).font);
        int widest = 1;
        for (const QString &line : text_->text().split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line) + 2);
        return widest;
    }
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { requestLayout(); }

    std::unique_ptr<TextBlockElement> text_;
    QRect bubble_;
};

std::unique_ptr<PaintedElement> takeKept(std::vector<std::unique_ptr<PaintedElement>> &parts, PaintedElement *wanted) {
    for (auto &part : parts)
        if (part && part.get() == wanted)
            return std::move(part);
    return nullptr;
}

}  // namespace

ActivityLine activityLineFor(const ChatMessage &reply, const MessageRowInputs &inputs) {
    const AppLocalizations &texts = AppLocalizations::current();
    ActivityLine line;
    line.detail = texts.activityEscToStop();
    if (inputs.retryAttempt) {
        line.activity = AgentActivity::retrying;
        line.label = inputs.retryReason ? texts.activityRetryingReason(*inputs.retryAttempt, *inputs.retryReason)
                                        : texts.activityRetryingOf(*inputs.retryAttempt, *inputs.retryAttempt);
        return line;
    }
    if (inputs.approve) {
        line.activity = AgentActivity::waiting;
        line.label = texts.activityWaitingForAnswer();
        line.detail.clear();
        return line;
    }
    const auto running = std::find_if(reply.toolCalls.rbegin(), reply.toolCalls.rend(),
                                      [](const ToolCall &call) { return !call.output; });
    if (running != reply.toolCalls.rend()) {
        line.activity = AgentActivity::working;
        if (running->hasName() && running->name() == QStringLiteral("computer")) {
            const Json input = running->input();
            const bool named = input.is_object() && input.contains("app") && input["app"].is_string();
            line.label = named ? texts.activityUsingApp(QString::fromStdString(input["app"].get<std::string>()))
                               : texts.activityUsingComputer();
        } else {
            line.label = texts.activityWorking();
        }
        return line;
    }
    line.label = texts.reasoningThinking();
    return line;
}

MessageRow::MessageRow(const MessageRowModel &model, MessageRowActions actions) : actions_(std::move(actions)) {
    column_.setHost(this);
    column_.setBottomSpace(0);
    build(model);
}

MessageRow::~MessageRow() = default;

bool MessageRowModel::looksLike(const MessageRowModel &other) const {
    return message == other.message && inputs.generating == other.inputs.generating &&
           inputs.retryAttempt == other.inputs.retryAttempt && inputs.retryReason == other.inputs.retryReason &&
           inputs.approve == other.inputs.approve &&
           // Only a switcher shows whether switching is possible.
           (inputs.switchBranch == other.inputs.switchBranch || message->branchCount() < 2) && day == other.day &&
           modelLabel == other.modelLabel;
}

void MessageRow::update(const MessageRowModel &model, MessageRowActions actions) {
    const bool same = model.looksLike(model_);
    actions_ = std::move(actions);
    // A chat-wide flag (the chat became idle) changes which actions apply, not what the row shows:
    // such a row keeps its parts and its height. Planning cards show their actions, so a row with
    // one is built again, keeping its parts.
    const bool panels = std::any_of(planPanels_.begin(), planPanels_.end(), [](PaintedElement *p) { return p; });
    if (same && !panels) {
        model_ = model;
        return;
    }
    build(model);
}

ToolCallViewInputs MessageRow::toolCardInputs(const ToolCall &call, const MessageRowInputs &inputs) const {
    CallActivity activity;
    activity.replyRunning = inputs.generating;
    activity.roundRunning = inputs.generating ? call.round : std::nullopt;
    activity.approval = inputs.approve ? actions_.approval : nullptr;
    ToolCallViewInputs card;
    card.call = &call;
    card.status = toolCallStatusOf(call, activity);
    card.projectFolder = actions_.projectFolder;
    card.titleFolder = actions_.titleFolder;
    card.diffLayout = actions_.diffLayout;
    card.onAnswer = actions_.answerToolCall;
    card.setDiffLayout = actions_.setDiffLayout;
    return card;
}

void MessageRow::addReadImages(const ChatMessage &message, std::vector<std::unique_ptr<PaintedElement>> &old,
                               const std::function<void(std::unique_ptr<PaintedElement>)> &add) {
    std::vector<const ToolCall *> calls;
    for (const ToolCall &call : message.toolCalls)
        calls.push_back(&call);
    std::vector<ShownImage> shown;
    for (const ToolCall *call : readImageCallsNotShownIn(calls, message.text, actions_.titleFolder)) {
        QString path = toolCallFilePath(*call).value_or(QString());
        path.replace(u'\\', u'/');
        const QString name = path.sliced(path.lastIndexOf(u'/') + 1);
        for (const QString &url : call->mediaData())
            shown.push_back({url, name});
    }
    std::unique_ptr<PaintedElement> kept = takeKept(old, readImages_);
    readImages_ = nullptr;
    if (shown.empty())
        return;
    auto *images = dynamic_cast<ToolCallImages *>(kept.get());
    const bool same = images && std::equal(shown.begin(), shown.end(), images->images().begin(), images->images().end(),
                                           [](const ShownImage &a, const ShownImage &b) {
                                               return a.url == b.url && a.name == b.name;
                                           });
    if (!same)
        kept = std::make_unique<ToolCallImages>(std::move(shown), 280);
    readImages_ = static_cast<ToolCallImages *>(kept.get());
    add(std::move(kept));
}

void MessageRow::setDiffLayout(DiffLayout layout) {
    if (layout == actions_.diffLayout)
        return;
    actions_.diffLayout = layout;
    if (!model_.message)
        return;
    for (std::size_t i = 0; i < toolCards_.size() && i < model_.message->toolCalls.size(); ++i)
        if (toolCards_[i])
            toolCards_[i]->update(toolCardInputs(model_.message->toolCalls[i], model_.inputs));
}

void MessageRow::setReduceMotion(bool reduce) {
    if (indicator_)
        indicator_->setReduceMotion(reduce);
}

QStringList MessageRow::dividerLabels() const { return QStringList(dividers_.begin(), dividers_.end()); }

void MessageRow::build(const MessageRowModel &model) {
    model_ = model;
    const ChatMessage &message = *model.message;
    std::vector<std::unique_ptr<PaintedElement>> old;
    while (column_.count() > 0)
        old.push_back(column_.take(column_.count() - 1));
    dividers_.clear();

    int space = kRowMessageSpace;
    const auto add = [&](std::unique_ptr<PaintedElement> element) {
        column_.add(std::move(element), space);
        space = kRowPartSpace;
    };
    if (model.day) {
        auto divider = messageDayDivider(*model.day);
        dividers_.push_back(divider->label());
        add(std::move(divider));
    }
    if (model.modelLabel) {
        auto divider = modelSwitchDivider(*model.modelLabel);
        dividers_.push_back(divider->label());
        add(std::move(divider));
    }
    if (message.contextSummary) {
        auto divider = contextSummaryDivider(*message.contextSummary, actions_.openSummary);
        dividers_.push_back(divider->label());
        add(std::move(divider));
    }
    if (message.branchCount() >= 2)
        add(std::make_unique<BranchSwitcherElement>(message.branchIndex, message.branchCount(),
                                                    model.inputs.switchBranch ? actions_.switchBranch : nullptr));

    if (message.role == ChatRole::user) {
        replyText_ = nullptr;
        for (const AgentReport &report : message.agentReports)
            add(makeReplyTextElement(report.description));
        if (message.agentReports.empty() || !message.text.isEmpty() || !message.attachments.empty())
            add(std::make_unique<UserBubble>(message.text));
    } else {
        std::vector<ReasoningView *> views;
        std::size_t shown = 0;
        for (std::size_t r = 0; r < message.reasoning.size(); ++r) {
            const Reasoning &record = message.reasoning[r];
            if (record.text.trimmed().isEmpty())
                continue;
            // Only the newest record of a running reply can still be written.
            const bool streaming = model.inputs.generating && r + 1 == message.reasoning.size() && !record.duration;
            std::unique_ptr<PaintedElement> view =
                shown < reasoning_.size() ? takeKept(old, reasoning_[shown]) : nullptr;
            if (auto *existing = dynamic_cast<ReasoningView *>(view.get()))
                existing->update(record, streaming);
            else
                view = std::make_unique<ReasoningView>(record, streaming);
            views.push_back(static_cast<ReasoningView *>(view.get()));
            add(std::move(view));
            ++shown;
        }
        reasoning_ = std::move(views);
        if (!message.text.isEmpty() || replyText_) {
            std::unique_ptr<PaintedElement> text = makeReplyTextElement(message.text, takeKept(old, replyText_));
            replyText_ = text.get();
            add(std::move(text));
        }
        std::vector<ToolCallView *> cards;
        std::vector<PaintedElement *> panels;
        for (std::size_t i = 0; i < message.toolCalls.size(); ++i) {
            PlanPanelInputs panelInputs;
            panelInputs.call = &message.toolCalls[i];
            panelInputs.generating = model.inputs.generating;
            panelInputs.answerText = model.inputs.answerText;
            if (model.inputs.continueReply) {
                panelInputs.onApprovePlan = actions_.approvePlan;
                panelInputs.onAnswerQuestions = actions_.answerQuestions;
            }
            std::unique_ptr<PaintedElement> panel =
                planPanelFor(panelInputs, i < planPanels_.size() ? takeKept(old, planPanels_[i]) : nullptr);
            panels.push_back(panel.get());
            if (panel) {
                cards.push_back(nullptr);
                add(std::move(panel));
                continue;
            }
            ToolCallViewInputs inputs = toolCardInputs(message.toolCalls[i], model.inputs);
            std::unique_ptr<PaintedElement> card = i < toolCards_.size() ? takeKept(old, toolCards_[i]) : nullptr;
            if (auto *existing = dynamic_cast<ToolCallView *>(card.get()))
                existing->update(std::move(inputs));
            else
                card = std::make_unique<ToolCallView>(std::move(inputs));
            cards.push_back(static_cast<ToolCallView *>(card.get()));
            add(std::move(card));
        }
        toolCards_ = std::move(cards);
        planPanels_ = std::move(panels);
        addReadImages(message, old, add);
    }

    if (model.inputs.generating && message.role == ChatRole::model) {
        const ActivityLine line = activityLineFor(message, model.inputs);
        std::unique_ptr<PaintedElement> kept = takeKept(old, indicator_);
        if (auto *indicator = dynamic_cast<TypingIndicator *>(kept.get())) {
            indicator->update(line.label, line.detail, line.activity);
        } else {
            kept = std::make_unique<TypingIndicator>(line.label, line.detail, line.activity);
        }
        indicator_ = static_cast<TypingIndicator *>(kept.get());
        add(std::move(kept));
    } else {
        indicator_ = nullptr;
    }

    const bool showCopy = !message.text.isEmpty() && !model.inputs.generating;
    if (showCopy) {
        std::unique_ptr<PaintedElement> kept = takeKept(old, copy_);
        if (auto *copy = dynamic_cast<CopyButtonElement *>(kept.get()))
            copy->setText(message.text);
        else
            kept =
                std::make_unique<CopyButtonElement>(message.text, kMessageActionsIcon, message.role == ChatRole::user);
        copy_ = static_cast<CopyButtonElement *>(kept.get());
        if (message.role == ChatRole::user)
            column_.add(std::move(kept), 2, 0);
        else
            add(std::move(kept));
    } else {
        copy_ = nullptr;
    }
    requestLayout();
}

}  // namespace pelto
