/*
 * Picks the English or Chinese wording of the branch menu texts; current() reads the language from
 * the app's locale name, and the text methods go through pick.
 */
#include "branch_menu_texts.h"

#include "app_localizations.h"

namespace pelto {

BranchMenuTexts BranchMenuTexts::current() {
    // The prefix test accepts both zh and zh_Hant; other locale names get English.
    return BranchMenuTexts(AppLocalizations::current().localeName().startsWith(QLatin1String("zh")));
}

QString BranchMenuTexts::pick(const char *english, const char *chinese) const {
    return QString::fromUtf8(chinese_ ? chinese : english);
}

QString BranchMenuTexts::filterHint() const { return pick("Filter branches", "篩選分支"); }
QString BranchMenuTexts::branches() const { return pick("Branches", "分支"); }
QString BranchMenuTexts::remoteBranches() const { return pick("Remote branches", "遠端分支"); }
QString BranchMenuTexts::noMatchingBranches() const { return pick("No matching branches", "沒有符合的分支"); }

}  // namespace pelto
