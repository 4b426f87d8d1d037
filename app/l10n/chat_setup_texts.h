#pragma once
// The texts of choosing who answers a chat and of starting one, in both languages side by side:
// the model picker and its menu, the context meter's tooltip, the new-chat view with its greeting
// and quick starts, and the first-run steps. Chosen by the app's current language.

#include <QString>

#include "shared/models/thinking_level.h"

namespace pelto {

class ChatSetupTexts {
public:
    explicit ChatSetupTexts(bool chinese) : chinese_(chinese) {}
    static ChatSetupTexts current();
    bool chinese() const { return chinese_; }

    // The model picker.
    QString agentHeader() const;
    QString switchAfterReply() const;
    QString switchFromNextMessage(const QString &label) const;
    QString builtInAgent() const;
    QString setUpProvider(const QString &label) const;
    QString addProviderKey(const QString &label) const;
    QString useAgent(const QString &label) const;
    QString thinking() const;
    QString thinkingTooltip() const;
    QString thinkingLevel(ThinkingLevel level) const;
    QString projectModel() const;
    QString moreModels() const;
    QString chooseModel() const;
    QString agentOwnAccount(const QString &label) const;

    // The context meter.
    QString contextAbout(const QString &tokens) const;
    QString summarizingOff() const;
    QString summarizedAt(const QString &tokens) const;
    QString modelReadsUpTo(const QString &tokens) const;
    QString summarizesItself(const QString &label) const;
    QString summarizingNow() const;
    QString clickToSummarize() const;

    // The new-chat view. `hour` is the local hour, 0 to 23.
    QString greeting(int hour) const;
    QString setUpToStart(const QString &label) const;
    QString addKeyToStart(const QString &label) const;
    QString setUp() const;
    QString addApiKey() const;
    QString reviewChanges() const;
    QString reviewChangesTooltip() const;
    QString explainProject() const;
    QString findBug() const;
    QString addTests() const;
    QString waysToStart() const;

    // The first-run steps.
    QString getStarted() const;
    QString chooseFolderTitle() const;
    QString chooseFolderDetail() const;
    QString change() const;
    QString choose() const;
    QString describeTaskTitle() const;
    QString describeTaskDetail() const;
    QString planNewProject() const;
    QString readyForSession() const;
    QString keylessReady() const;
    QString keylessAskedLater() const;
    QString keyKept() const;
    QString keyAskedLater() const;
    QString handToAgent() const;
    QString step(int number, bool done) const;

private:
    QString pick(const char *english, const char *chinese) const;
    bool chinese_;
};

}  // namespace pelto
