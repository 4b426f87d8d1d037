/*
 * Splits one chat reply into an ordered list of pieces: text, thoughts, tool calls alone or
 * grouped, panels, image rows and checkpoint lines. A single walk over the tool calls drives the
 * order, and before each call it releases the thoughts and text that belong ahead of it. What is
 * left after the last call follows at the end, thoughts first. Thoughts and calls carry offsets
 * into the reply text, and comesBefore settles their order where both stand at the same place.
 * describePiece renders a piece as one plain line.
 */
#include "features/chat/ui/message/reply_pieces.h"

#include <map>
#include <set>
#include <string_view>

#include "agent/tools/plan_input_error.h"
#include "agent/tools/plan_tools.h"
#include "agent/tools/todo_list.h"
#include "agent/tools/user_questions.h"
#include "features/chat/ui/message/markdown_blocks.h"
#include "features/chat/ui/tool/read_image_calls.h"

namespace pelto {

namespace {

// The key alone counts, whatever its value, so {"error": null} is a match too. A call with no
// output yet is not.
bool outputHasErrorKey(const ToolCall &call) {
    return call.output && call.output->is_object() && call.output->contains("error");
}

bool isBlank(QStringView text) { return text.trimmed().isEmpty(); }

// Builds the list in one pass over the calls, with a cursor in the text and one in the thoughts.
class PieceBuilder {
public:
    explicit PieceBuilder(const ReplyPieceInputs &inputs)
        : inputs_(inputs), message_(*inputs.message), text_(message_.text) {
        // Blank thoughts are dropped here, so the cursor next_ counts positions in shown_ and not
        // in the reasoning list.
        for (std::size_t r = 0; r < message_.reasoning.size(); ++r)
            if (!isBlank(message_.reasoning[r].text))
                shown_.push_back(qsizetype(r));
        for (const ToolCall &call : message_.toolCalls)
            panels_.push_back(panelFor(call));
        checkpoints_ = std::set<qint64>(inputs.checkpointRounds.begin(), inputs.checkpointRounds.end());
        imagesShownApart_ = imageReadsNotShown();
    }

    // Works once per builder: it uses up checkpoints_, advances both cursors and moves the
    // finished list out.
    std::vector<ReplyPiece> build() {
        const qsizetype calls = qsizetype(message_.toolCalls.size());
        qsizetype j = 0;
        while (j < calls) {
            const ToolCall &call = message_.toolCalls[std::size_t(j)];
            // Erasing the round as it is met gives it one line, before its first call. Later calls
            // of the same round find nothing to erase.
            if (call.round && checkpoints_.erase(*call.round)) {
                ReplyPiece line{ReplyPieceKind::checkpoint};
                line.round = *call.round;
                line.identity = QStringLiteral("checkpoint:%1").arg(line.round);
                append(std::move(line));
            }
            // Thoughts go before the plain text step because addThoughts writes the text leading
            // up to each thought itself. The addText after it only fills the gap between the last
            // thought and the call.
            addThoughts(&call);
            addText(offsetOf(j));
            if (panels_[std::size_t(j)] != ReplyPanel::none) {
                ReplyPiece panel{ReplyPieceKind::panel};
                panel.firstCall = panel.lastCall = j;
                panel.panel = panels_[std::size_t(j)];
                panel.identity = QStringLiteral("panel:%1").arg(j);
                append(std::move(panel));
                textAt_ = std::max(textAt_, offsetOf(j));
                ++j;
                continue;
            }
            // This must run before the piece is made: the kind depends on where the run ends, and
            // the call fills runThoughts_ for the lines below.
            const qsizetype last = extendRun(j);
            ReplyPiece run{last == j ? ReplyPieceKind::toolCall : ReplyPieceKind::toolGroup};
            run.firstCall = j;
            run.lastCall = last;
            run.thoughtsBefore = std::move(runThoughts_);
            // A moved-from vector has no promised content, so it is cleared before the next run
            // adds to it.
            runThoughts_.clear();
            // Looks at calls and text only, so a thought or an images piece may still follow a run
            // marked this way.
            run.endsMessage = last == calls - 1 && isBlank(QStringView(text_).sliced(offsetOf(last)));
            run.identity = QStringLiteral("%1:%2").arg(last == j ? u"call" : u"group").arg(j);
            append(std::move(run));
            addImages(j, last);
            // Skips the blanks between the calls of the run. With calls at offsets 2 and 4 and
            // only line breaks between, the cursor goes to 4 and no text piece is made for them.
            textAt_ = std::max(textAt_, offsetOf(last));
            j = last + 1;
        }
        addThoughts(nullptr);
        addTrailingText();
        return std::move(pieces_);
    }

private:
    // A call's place in the text, kept inside the text and never before the cursor's start.
    qsizetype offsetOf(qsizetype call) const {
        return std::clamp<qsizetype>(message_.toolCalls[std::size_t(call)].offset, 0, text_.size());
    }
    qsizetype thoughtOffset(qsizetype thought) const {
        return std::clamp<qsizetype>(message_.reasoning[std::size_t(thought)].offset, 0, text_.size());
    }

    void append(ReplyPiece piece) { pieces_.push_back(std::move(piece)); }

    // Adds the text from the cursor up to upTo, end excluded. A place at or behind the cursor adds
    // nothing, so offsets that run backwards never repeat text.
    void addText(qsizetype upTo) {
        if (textAt_ >= upTo)
            return;
        ReplyPiece text{ReplyPieceKind::text};
        text.from = textAt_;
        text.to = upTo;
        // Named by its position in the list and not by its range, so a text piece that grows keeps
        // its identity while the pieces before it stay the same in number.
        text.identity = QStringLiteral("text@%1").arg(pieces_.size());
        append(std::move(text));
        textAt_ = upTo;
    }

    QString thoughtIdentity(qint64 round) {
        // The first thought of round 4 is "thought:4", the next "thought:4#1". Thoughts folded
        // into a run don't pass through here and aren't counted.
        const int seen = thoughtRounds_[round]++;
        return seen == 0 ? QStringLiteral("thought:%1").arg(round)
                         : QStringLiteral("thought:%1#%2").arg(round).arg(seen);
    }

    // Adds the waiting thoughts that come before the call, or all that remain when call is null.
    // It stops at the first thought that belongs later, which then holds back those behind it.
    void addThoughts(const ToolCall *call) {
        while (next_ < qsizetype(shown_.size())) {
            const qsizetype index = shown_[std::size_t(next_)];
            const Reasoning &thought = message_.reasoning[std::size_t(index)];
            if (call && !comesBefore(thought, *call))
                return;
            ++next_;
            addText(thoughtOffset(index));
            ReplyPiece piece{ReplyPieceKind::thought};
            piece.thought = index;
            piece.round = thought.round;
            // next_ has already moved on, so reaching the size means this is the last thought
            // shown. It must also have no duration, no parts and no text after its offset.
            piece.streaming = inputs_.generating && next_ == qsizetype(shown_.size()) && !thought.duration &&
                              thought.parts.empty() && thought.offset >= text_.size();
            piece.identity = thoughtIdentity(thought.round);
            append(std::move(piece));
        }
    }

    // The last call of the run that starts at `first`: the calls after it join while they have no
    // panel and nothing but blanks stands between them. A call that opens a checkpoint round starts a
    // run of its own, so that its checkpoint line can stand before it.
    qsizetype extendRun(qsizetype first) {
        const qsizetype calls = qsizetype(message_.toolCalls.size());
        qsizetype last = first;
        for (qsizetype i = first + 1; i < calls; ++i) {
            const ToolCall &call = message_.toolCalls[std::size_t(i)];
            if (panels_[std::size_t(i)] != ReplyPanel::none)
                break;
            // Rounds whose line is already out were erased in build, so only a round still waiting
            // for its line ends the run.
            if (call.round && checkpoints_.count(*call.round))
                break;
            const qsizetype from = offsetOf(i - 1);
            // Calls may have falling offsets; taking the larger one keeps the length from going
            // negative, and the gap then counts as blank.
            const qsizetype to = std::max(from, offsetOf(i));
            if (!isBlank(QStringView(text_).sliced(from, to - from)))
                break;
            while (next_ < qsizetype(shown_.size()) &&
                   comesBefore(message_.reasoning[std::size_t(shown_[std::size_t(next_)])], call)) {
                // Stores the call's place within the run, then the thought's index. In a run
                // starting at call 4, thought 7 standing before call 6 is stored as (2, 7).
                // Thoughts ahead of the first call were already added by addThoughts.
                runThoughts_.emplace_back(i - first, shown_[std::size_t(next_)]);
                ++next_;
            }
            last = i;
        }
        return last;
    }

    // Every image read whose picture the text does not show, found once for the whole reply.
    std::set<qsizetype> imageReadsNotShown() const {
        std::vector<const ToolCall *> reads;
        for (const ToolCall &call : message_.toolCalls)
            if (requestedName(call) == "readFile" && readsImageFile(call))
                reads.push_back(&call);
        std::set<qsizetype> apart;
        if (reads.empty())
            return apart;
        // The subtraction turns a pointer back into a call index, which holds only for pointers to
        // elements of toolCalls itself. That is why reads collects addresses and not copies.
        for (const ToolCall *call : readImageCallsNotShownIn(reads, text_, inputs_.workingFolder))
            apart.insert(qsizetype(call - message_.toolCalls.data()));
        return apart;
    }

    void addImages(qsizetype first, qsizetype last) {
        ReplyPiece images{ReplyPieceKind::readImages};
        images.firstCall = first;
        images.lastCall = last;
        // The set is sorted, so this visits just the reads from first to last, in call order.
        for (auto it = imagesShownApart_.lower_bound(first); it != imagesShownApart_.end() && *it <= last; ++it)
            images.imageCalls.push_back(*it);
        if (images.imageCalls.empty())
            return;
        images.identity = QStringLiteral("images:%1").arg(first);
        append(std::move(images));
    }

    void addTrailingText() {
        if (textAt_ >= text_.size())
            return;
        qsizetype end = text_.size();
        if (inputs_.generating) {
            // An opening fence still being written is left out until its line is complete.
            const QString rest = text_.sliced(textAt_);
            // Only the length of the result is used, so it has to be a leading part of rest. If
            // nothing remains, end equals the cursor and no piece is added.
            end = textAt_ + withoutPartialFence(rest).size();
        }
        addText(end);
    }

    // These references need the inputs and the message to outlive the builder. Their order matters
    // as well, since text_ is set from message_.
    const ReplyPieceInputs &inputs_;
    const ChatMessage &message_;
    const QString &text_;
    std::vector<qsizetype> shown_;  // the thoughts that are not blank, by index
    std::vector<ReplyPanel> panels_;
    std::set<qint64> checkpoints_;
    std::set<qsizetype> imagesShownApart_;
    std::map<qint64, int> thoughtRounds_;
    std::vector<std::pair<qsizetype, qsizetype>> runThoughts_;
    std::vector<ReplyPiece> pieces_;
    qsizetype textAt_ = 0;
    qsizetype next_ = 0;
};

}  // namespace

// The view points into the call's own JSON, so it is valid only while the call lives unchanged. A
// missing or malformed name gives an empty view.
std::string_view requestedName(const ToolCall &call) {
    const auto request = call.request.find("toolRequest");
    if (request == call.request.end() || !request->is_object())
        return {};
    const auto name = request->find("name");
    return name != request->end() && name->is_string() ? std::string_view(name->get_ref<const std::string &>())
                                                       : std::string_view();
}

// A failed call gets no panel whatever its name, and neither does one whose plan, questions or
// list can't be used. Such calls can then join a run in build.
ReplyPanel panelFor(const ToolCall &call) {
    if (outputHasErrorKey(call))
        return ReplyPanel::none;
    const std::string_view name = requestedName(call);
    if (name == tools::kProposePlanName) {
        const std::optional<QString> plan = tools::planOf(call);
        return plan && !isBlank(*plan) ? ReplyPanel::plan : ReplyPanel::none;
    }
    if (name == tools::kAskUserQuestionName)
        return tools::questionsOf(call) ? ReplyPanel::questions : ReplyPanel::none;
    if (name == tools::kUpdateTodosName) {
        try {
            if (!tools::parseTodos(call.input()).empty())
                return ReplyPanel::todos;
        } catch (const tools::PlanInputError &) {
            // A list the card can't read is shown as the call itself.
        }
    }
    return ReplyPanel::none;
}

bool comesBefore(const Reasoning &thought, const ToolCall &call) {
    if (thought.offset != call.offset)
        return thought.offset < call.offset;
    // At the same offset a thought goes before a call of its own or a later round: round 2 stands
    // before a call of round 2 but after one of round 1. A call without a round counts as -1, so
    // thoughts of round 0 and up follow it.
    return thought.round <= call.round.value_or(-1);
}

std::vector<ReplyPiece> replyPieces(const ReplyPieceInputs &inputs) { return PieceBuilder(inputs).build(); }

QString describePiece(const ReplyPiece &piece) {
    const auto calls = [&] {
        return piece.firstCall == piece.lastCall
                   ? QStringLiteral("call %1").arg(piece.firstCall)
                   : QStringLiteral("calls %1-%2").arg(piece.firstCall).arg(piece.lastCall);
    };
    switch (piece.kind) {
    case ReplyPieceKind::text:
        return QStringLiteral("text %1 %2-%3").arg(piece.identity).arg(piece.from).arg(piece.to);
    case ReplyPieceKind::thought:
        return QStringLiteral("thought %1 reasoning %2%3")
            .arg(piece.identity)
            .arg(piece.thought)
            .arg(piece.streaming ? QStringLiteral(" streaming") : QString());
    case ReplyPieceKind::checkpoint:
        return QStringLiteral("checkpoint %1 round %2").arg(piece.identity).arg(piece.round);
    case ReplyPieceKind::toolCall:
        return QStringLiteral("card %1 %2").arg(piece.identity, calls());
    case ReplyPieceKind::toolGroup: {
        // A run of calls 4 to 6 with thought 7 before call 6, ending the reply, reads "group
        // group:4 calls 4-6 thought 7 before 6 ends".
        QString line = QStringLiteral("group %1 %2").arg(piece.identity, calls());
        for (const auto &[before, thought] : piece.thoughtsBefore)
            line += QStringLiteral(" thought %1 before %2").arg(thought).arg(piece.firstCall + before);
        return line + (piece.endsMessage ? QStringLiteral(" ends") : QString());
    }
    case ReplyPieceKind::panel: {
        // Indexed by the enum's value, so the names must follow the order of ReplyPanel and grow
        // with it.
        static const char *const names[] = {"none", "plan", "questions", "todos"};
        return QStringLiteral("panel %1 %2 %3")
            .arg(piece.identity, QLatin1StringView(names[int(piece.panel)]), calls());
    }
    case ReplyPieceKind::readImages: {
        QStringList indexes;
        for (qsizetype call : piece.imageCalls)
            indexes.append(QString::number(call));
        return QStringLiteral("images %1 calls %2").arg(piece.identity, indexes.join(u','));
    }
    }
    return {};
}

}  // namespace pelto
