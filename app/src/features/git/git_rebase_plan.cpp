#include "features/git/git_rebase_plan.h"

#include <QSet>

namespace pelto {

QString rebaseMessageFile(const QString &rebaseFolder, int index) {
    return rebaseFolder + QStringLiteral("/message-") + QString::number(index) + QStringLiteral(".txt");
}

QString rebaseTodoText(const std::vector<GitRebaseStep> &plan, const QString &rebaseFolder) {
    QString text;
    for (size_t i = 0; i < plan.size(); ++i) {
        const GitRebaseStep &step = plan[i];
        const QString &hash = step.commit.hash;
        switch (step.action) {
        case GitRebaseAction::pick:
            text += QStringLiteral("pick ") + hash + u'\n';
            break;
        case GitRebaseAction::reword:
            text += QStringLiteral("pick ") + hash + u'\n';
            text += QStringLiteral("exec git commit --amend --allow-empty --no-verify --file ") +
                    shellQuote(rebaseMessageFile(rebaseFolder, int(i))) + u'\n';
            break;
        case GitRebaseAction::squash:
            text += QStringLiteral("squash ") + hash + u'\n';
            break;
        case GitRebaseAction::fixup:
            text += QStringLiteral("fixup ") + hash + u'\n';
            break;
        case GitRebaseAction::drop:
            text += QStringLiteral("drop ") + hash + u'\n';
            break;
        }
    }
    return text;
}

std::optional<QString> rebaseBase(const std::vector<GitRebaseStep> &plan) {
    // All hashes are collected first, so a parent counts as planned wherever its row stands.
    QSet<QString> planned;
    for (const GitRebaseStep &step : plan)
        planned.insert(step.commit.hash);
    for (const GitRebaseStep &step : plan) {
        // Only first parents are looked at. For A with parent P followed by B with parent A, A
        // gives P at once; a root commit has no parent and is passed over.
        if (!step.commit.parents.isEmpty() && !planned.contains(step.commit.parents.first()))
            return step.commit.parents.first();
    }
    return std::nullopt;
}

QString shellQuote(const QString &text) {
    // A backslash is an ordinary character in a Linux path and inside single quotes, so it stays.
    QString quoted = text;
    // For example, it's becomes 'it'\''s', which sh reads back as one word.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

}  // namespace pelto
