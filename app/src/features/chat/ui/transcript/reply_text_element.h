#pragma once
// The one place the transcript makes the element of a reply's text: the reply drawn as formatted
// markdown.

#include <QString>
#include <memory>

#include "shared/widgets/painted_element.h"

namespace pelto {

// The element for a reply's text. Given the element it made for an earlier text of the same reply,
// it updates that one instead, so a streamed token lays out only what changed.
std::unique_ptr<PaintedElement> makeReplyTextElement(const QString &markdown,
                                                     std::unique_ptr<PaintedElement> previous = nullptr);

}  // namespace pelto
