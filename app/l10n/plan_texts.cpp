/*
 * Builds the texts of the plan, task and question cards in one go. of() fills the string fields
 * for one language and keeps the flag, which doneCount() needs later; current() calls of() with
 * the app's language.
 */
#include "plan_texts.h"

#include "app_localizations.h"

namespace pelto {

PlanTexts PlanTexts::of(bool chinese) {
    // Starts with empty strings and the flag on English, so a text not assigned below would show
    // as blank.
    PlanTexts texts;
    texts.chinese_ = chinese;
    // Without a length, fromUtf16() reads up to the terminating zero, which u"" literals have.
    const auto t = [chinese](const char16_t *en, const char16_t *zh) { return QString::fromUtf16(chinese ? zh : en); };
    texts.plan = t(u"Plan", u"計畫");
    texts.changePlanHint = t(u"To change it, say what to change below.", u"若要修改，請在下方說明要調整的地方。");
    texts.approveAndImplement = t(u"Approve and implement", u"核准並執行");
    texts.tasks = t(u"Tasks", u"任務");
    texts.questions = t(u"Questions", u"問題");
    texts.ownWordsHint = t(u"Other: answer in your own words", u"其他：用自己的話回答");
    texts.replyBelowHint = t(u"Or reply below.", u"也可以直接在下方回覆。");
    texts.answer = t(u"Answer", u"回答");
    return texts;
}

PlanTexts PlanTexts::current() { return of(AppLocalizations::current().isChinese()); }

QString PlanTexts::doneCount(int done, int total) const {
    // The first arg() fills %1 and the second %2: 3 and 5 go through "3/%2 done" to "3/5 done".
    return chinese_ ? QStringLiteral("已完成 %1/%2").arg(done).arg(total)
                    : QStringLiteral("%1/%2 done").arg(done).arg(total);
}

}  // namespace pelto
