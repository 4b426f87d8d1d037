#pragma once
// Which image reads of a reply to show under it: a reply that already shows the same file as a
// markdown image needs no second copy.

#include <QString>
#include <optional>
#include <vector>

#include "shared/models/tool_call.h"

namespace pelto {

// A readFile whose output holds the image's pixels: an image file by its name, or an output that
// says it is one.
bool readsImageFile(const ToolCall &call);

// The image reads among `calls` whose file the reply's markdown images don't show, in order. A
// relative image address is resolved against `folder` when there is one.
std::vector<const ToolCall *> readImageCallsNotShownIn(const std::vector<const ToolCall *> &calls,
                                                       const QString &replyText, const std::optional<QString> &folder);

}  // namespace pelto
