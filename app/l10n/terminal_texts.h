#pragma once
// The terminal panel's texts in both languages side by side, so an entry added in one language
// cannot be missed in the other.

#include <QString>

namespace pelto {

struct TerminalTexts {
    QString newTerminal;
    QString hideTerminal;
    QString closeTerminal;
    QString stopAndClose;

    // After a tab's label once its program has ended with `code`.
    QString exited(int code) const;
    // The tooltip of a tab of a command the model left running in `folder`.
    QString startedByModel(const QString &folder) const;

    // The texts of the app's current language.
    static TerminalTexts current();
    static TerminalTexts of(bool chinese);

private:
    bool chinese_ = false;
};

}  // namespace pelto
