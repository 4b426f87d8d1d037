#pragma once
// The terminal model of a shell tab. Some input methods hand over the whole text composed so far on
// every change rather than only what is new; within half a second, a text that extends the previous
// one sends only its new end, so the shell does not see the start twice. Qt itself hands over only
// new text, so its input passes whole: a commit of "你" followed by one of "你好" means both.

#include <QElapsedTimer>

#include "features/terminal/terminal_model.h"

namespace pelto {

class TypingTerminal : public TerminalModel {
    Q_OBJECT
public:
    using TerminalModel::TerminalModel;

    // From a source that resends the growing text.
    void growingTextInput(const QString &text);
    void paste(const QString &text) override;

private:
    QString lastText_;
    QElapsedTimer lastTime_;
};

}  // namespace pelto
