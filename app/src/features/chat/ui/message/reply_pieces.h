#pragma once
// The pieces a model's reply is shown as, in the order the model made them: slices of its text,
// its thoughts, the checkpoint lines before rounds that changed files, single tool calls, runs of
// calls with nothing written between them, the panels some calls turn into, and the pictures that
// image reads gave. Worked out from the reply alone as a plain list, so the view and the probe
// program read the same order, and the same reply always gives the same pieces whatever the timing
// of the updates that built it. Each piece has an identity that stays put while the reply streams,
// so the view built for it keeps its state (opened, scrolled) when text arrives around it.

#include <QString>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/models/chat_message.h"

namespace pelto {

// What a call turns into instead of a tool card. The generated-UI surface and the artifact card
// have no reader in the app yet, so such calls are shown as tool cards for now.
enum class ReplyPanel { none, plan, questions, todos };

ReplyPanel panelFor(const ToolCall &call);

// The tool's name as the call's request holds it (empty when it has none), read without making a
// text of it: the pieces are worked out again for every streamed token, and most calls are read
// only to find that they are none of the few that matter.
std::string_view requestedName(const ToolCall &call);

// A thought stands before a call made later in the text, or at the same place in the same or a
// later round; a call without a round counts as round -1, so a thought beside it comes after it.
bool comesBefore(const Reasoning &thought, const ToolCall &call);

enum class ReplyPieceKind { text, thought, checkpoint, toolCall, toolGroup, panel, readImages };

struct ReplyPiece {
    ReplyPieceKind kind = ReplyPieceKind::text;
    QString identity;
    // text: the slice [from, to) of the reply's text.
    qsizetype from = 0;
    qsizetype to = 0;
    // thought: its index among the reply's reasoning; streaming while it is still being written.
    qsizetype thought = -1;
    bool streaming = false;
    // checkpoint: the round it restores to.
    qint64 round = 0;
    // toolCall and panel: firstCall == lastCall; toolGroup: the run's calls; readImages: the run's.
    qsizetype firstCall = -1;
    qsizetype lastCall = -1;
    ReplyPanel panel = ReplyPanel::none;
    // toolGroup: the thoughts shown inside the run, as (index of the call within the run they stand
    // before, index among the reasoning), in order; and whether the run ends the reply.
    std::vector<std::pair<qsizetype, qsizetype>> thoughtsBefore;
    bool endsMessage = false;
    // readImages: the image reads whose pictures the text does not already show.
    std::vector<qsizetype> imageCalls;

    bool operator==(const ReplyPiece &) const = default;
};

struct ReplyPieceInputs {
    const ChatMessage *message = nullptr;
    bool generating = false;
    // The rounds that get a checkpoint line; the caller leaves them empty while the reply is written
    // or when restoring is not offered.
    std::vector<qint64> checkpointRounds;
    // Relative image addresses in the text resolve against it.
    std::optional<QString> workingFolder;
};

std::vector<ReplyPiece> replyPieces(const ReplyPieceInputs &inputs);

// One line per piece: its kind, identity and text range or call indexes, as the probe prints them.
QString describePiece(const ReplyPiece &piece);

}  // namespace pelto
