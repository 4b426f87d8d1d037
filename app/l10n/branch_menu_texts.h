#pragma once
// The texts of the branch menus in both languages: the filter field, the section headings and the
// note that nothing matched. Chosen by the app's current language.

#include <QString>

namespace pelto {

class BranchMenuTexts {
public:
    explicit BranchMenuTexts(bool chinese) : chinese_(chinese) {}
    static BranchMenuTexts current();

    QString filterHint() const;
    QString branches() const;
    QString remoteBranches() const;
    QString noMatchingBranches() const;

private:
    QString pick(const char *english, const char *chinese) const;
    bool chinese_;
};

}  // namespace pelto
