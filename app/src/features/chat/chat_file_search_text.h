#pragma once
// The searchable text of a chat file read straight from its bytes: the `text` of every message of
// the current branch joined by NUL, with change records applied as the chat file reader applies
// them. The search reads thousands of files at once, and building each file's whole JSON tree
// would cost several times what the texts alone do.

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace pelto {

// None when the file is not plainly readable (a damaged or torn line, no chat, or a change before
// the chat): the chat file reader then decides what it holds.
std::optional<QString> searchTextOfChatFile(QByteArrayView bytes);

}  // namespace pelto
