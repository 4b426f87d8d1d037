/*
 * Remembers the last growing text and its time, so a quick longer one sends just its added end.
 */
#include "features/terminal/typing_terminal.h"

namespace pelto {

void TypingTerminal::growingTextInput(const QString &text) {
    QString sent = text;
    if (lastTime_.isValid() && lastTime_.elapsed() < 500 && !lastText_.isEmpty() && lastText_.size() < text.size() &&
        text.startsWith(lastText_))
        sent = text.mid(lastText_.size());
    lastText_ = text;
    lastTime_.start();
    textInput(sent);
}

void TypingTerminal::paste(const QString &text) {
    // The next growing text then goes out whole.
    lastText_.clear();
    TerminalModel::paste(text);
}

}  // namespace pelto
