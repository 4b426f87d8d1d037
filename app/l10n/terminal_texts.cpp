/*
 * Builds the terminal's texts for one language. of() fills the fixed labels and keeps the flag, by
 * which exited() and startedByModel() choose their wording when called; current() calls of() with
 * the app's language.
 */
#include "terminal_texts.h"

#include "app_localizations.h"

namespace pelto {

TerminalTexts TerminalTexts::of(bool chinese) {
    TerminalTexts texts;
    texts.chinese_ = chinese;
    texts.newTerminal = chinese ? QStringLiteral("新增終端機") : QStringLiteral("New terminal");
    texts.hideTerminal = chinese ? QStringLiteral("隱藏終端機") : QStringLiteral("Hide terminal");
    texts.closeTerminal = chinese ? QStringLiteral("關閉終端機") : QStringLiteral("Close terminal");
    texts.stopAndClose = chinese ? QStringLiteral("停止並關閉") : QStringLiteral("Stop and close");
    return texts;
}

TerminalTexts TerminalTexts::current() { return of(AppLocalizations::current().isChinese()); }

QString TerminalTexts::exited(int code) const {
    // Made to follow a title directly: English starts with a space, while the Chinese full-width
    // bracket needs none. Code 1 gives " (exited 1)".
    return chinese_ ? QStringLiteral("（已結束 %1）").arg(code) : QStringLiteral(" (exited %1)").arg(code);
}

QString TerminalTexts::startedByModel(const QString &folder) const {
    // The folder stands mid-sentence in Chinese but last in English, so each language joins its
    // own pieces.
    return chinese_ ? QStringLiteral("由模型在 ") + folder + QStringLiteral(" 啟動")
                    : QStringLiteral("Started by the model in ") + folder;
}

}  // namespace pelto
