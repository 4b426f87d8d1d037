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

private:
    QString pick(const char *english, const char *chinese) const;
    bool chinese_;
};

}  // namespace pelto
