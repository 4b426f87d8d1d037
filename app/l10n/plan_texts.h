#pragma once
// The texts of the plan, task-list and question cards in both languages side by side, so an entry
// added in one language cannot be missed in the other.

#include <QString>

namespace pelto {

struct PlanTexts {
    QString plan;
    QString changePlanHint;
    QString approveAndImplement;
    QString tasks;
    QString questions;
    QString ownWordsHint;
    QString replyBelowHint;
    QString answer;

    // How many of the list's tasks are finished.
    QString doneCount(int done, int total) const;

    // The texts of the app's current language.
    static PlanTexts current();
    static PlanTexts of(bool chinese);

private:
    bool chinese_ = false;
};

}  // namespace pelto
