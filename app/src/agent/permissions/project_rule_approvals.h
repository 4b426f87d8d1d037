#pragma once
// The user's approvals of the allow rules and additional folders that a project's own settings
// files ask for, kept in the preferences under "project_rule_approvals.v1" as
// {"<project folder>": ["<fingerprint>", ...]}. An approval names one entry's content, so a rule
// that is added to the project later waits for approval again while approved ones keep working.

#include <QSet>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

#include "shared/storage/preferences.h"

namespace pelto::permissions {

class ProjectRuleApprovals {
public:
    explicit ProjectRuleApprovals(std::shared_ptr<Preferences> preferences) : preferences_(std::move(preferences)) {}

    // The fingerprints approved for the folder; empty when none are or the stored value is unreadable.
    QSet<QString> approved(const QString &folder) const;
    // Adds (or, with `allowed` false, takes away) the approvals of the fingerprints for the folder.
    QCoro::Task<void> decide(QString folder, QSet<QString> fingerprints, bool allowed);

    static const QString key;

private:
    std::shared_ptr<Preferences> preferences_;
};

}  // namespace pelto::permissions
