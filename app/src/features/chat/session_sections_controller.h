#pragma once
// Which sections of the session panel are folded, under "session_sections_collapsed.v1" as the
// store's list of texts. A missing key folds context, usage and connectors; a stored empty list
// folds nothing; names of sections this version does not have are skipped.

#include <vector>

#include "features/settings/preference_controller.h"

namespace pelto {

enum class SessionSection { todos, environment, changes, context, usage, connectors, servers, tasks, agents };

class SessionSectionsController : public PreferenceController {
    Q_OBJECT

public:
    explicit SessionSectionsController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    // The folded sections in the order they were folded.
    const std::vector<SessionSection> &state() const { return state_; }
    bool isFolded(SessionSection section) const;
    // Folds an open section (at the end of the order) or opens a folded one; publishes, then stores.
    QCoro::Task<void> toggle(SessionSection section);
    // Folds every section (the missing ones in their enumeration order) or opens them all.
    QCoro::Task<void> setAll(bool folded);

    static QString name(SessionSection section);
    static std::optional<SessionSection> fromName(const QString &name);
    static const std::vector<SessionSection> &all();

private:
    QCoro::Task<void> publish();

    std::vector<SessionSection> state_;
};

}  // namespace pelto
