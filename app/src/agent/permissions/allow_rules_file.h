#pragma once
// The allow rules the user saved for a project: the "allow" list of the "permissions" object in the
// project's ".claude/settings.local.json", where other coding agents keep a project's personal
// permissions too, so a saved rule works for both.
//
// Every change is a read, an edit and an atomic write of the whole file, run on a worker thread
// and serialised per file, so two changes that overlap never lose either one. The file's other
// members, and the order of all members, stay as they were.

#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

#include "agent/permissions/project_rule_approvals.h"
#include "shared/core/app_error.h"

namespace pelto::permissions {

// The file cannot be read as a JSON object, or its allow list is not a list; nothing was written.
class AllowRulesFileError : public AppError {
public:
    using AppError::AppError;
};

// The project's ".claude/settings.local.json".
QString allowRulesFilePath(const QString &project);

// The string entries of "permissions"/"allow" in file order; empty (with a line in the app log)
// when the file, the object or the list is missing or unreadable.
QCoro::Task<QStringList> projectAllowRules(QString project);

// Appends the rule unless an equal entry is there, and writes the file (creating it and its folder).
// Throws AllowRulesFileError with the reason; the old file then stays as it was.
QCoro::Task<void> addProjectAllowRule(QString project, QString rule);

// Saves a rule the user granted from an approval card: adds it to the file, then records it as
// approved for the project, so that reading the file back does not hold the user's own rule.
QCoro::Task<void> grantProjectAllowRule(QString project, QString rule, ProjectRuleApprovals &approvals);

// Removes the first entry equal to the rule, and writes the file (also when nothing was removed).
// Throws as addProjectAllowRule does.
QCoro::Task<void> removeProjectAllowRule(QString project, QString rule);

// The read, edit and write of one change, synchronously on the calling thread, serialised with every
// other change of the same file in this process.
void updateAllowRulesSync(const QString &project, const std::function<void(QStringList &rules)> &edit);

}  // namespace pelto::permissions
