#pragma once
// The texts of the home page's chat actions in both languages: copying the last reply and clearing
// the coordinator chat.

#include <QString>

namespace pelto {

class ChatActionTexts {
public:
    explicit ChatActionTexts(bool chinese) : chinese_(chinese) {}
    static ChatActionTexts current();

    QString copiedLastReply() const;
    QString clearCoordinatorTitle() const;
    QString clearCoordinatorMessage() const;
    QString clear() const;
    // Restoring the files replies changed.
    QString restoreBlocked() const;
    QString restoreWhileBusy() const;
    QString editWhileBusy() const;
    QString restoredFiles(int count) const;
    QString restoreFailed(const QString &message) const;
    // The title of a chat forked from another.
    QString forkedTitle(const QString &title) const;

private:
    QString pick(const char *english, const char *chinese) const;
    bool chinese_;
};

}  // namespace pelto
