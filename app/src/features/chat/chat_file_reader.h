#pragma once
// Reads a chat file: lines of JSON records, the first kind a whole chat (it has an `id`), the other
// a change to the chat read so far (`from` messages kept, `messages` after them, `conversation` as
// the new settings). A crash can cut the last line short and a disk can damage any line; neither
// costs more than that line, and a damaged line is handed back so that it can be kept aside
// before the file is ever rewritten without it.

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

#include "shared/core/json.h"

namespace pelto {

struct DamagedLine {
    qsizetype number = 0;  // counting from 1
    QByteArray text;
};

struct ChatFileContent {
    Json conversation;  // the chat's object, with `messages` as its last key
    std::vector<DamagedLine> damaged;
    bool tornTail = false;  // the last line was cut short by an interrupted write and left out
};

// Where the line that starts at `start` ends: at the first line feed or carriage return from there
// on, or at the end of the text.
qsizetype chatFileLineEnd(QByteArrayView text, qsizetype start);

// Throws ChatFileError "The file holds no conversation." or "A saved change comes before the
// conversation it changes.".
// `spareAfter` readable bytes follow `text` in memory (a buffer's unused room, say), so that even its
// last line is parsed where it lies.
ChatFileContent readChatFile(QByteArrayView text, qsizetype spareAfter = 0);

}  // namespace pelto
