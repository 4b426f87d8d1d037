/*
 * Holds the folded sections as an ordered list and stores them by name. The constructor turns
 * stored names back into sections, and toggle and setAll edit the list and end in publish, which
 * signals the change and then writes it.
 */
#include "features/chat/session_sections_controller.h"

#include <algorithm>
#include <array>

namespace pelto {

namespace {

// Indexed by the enum's value in name(), so the order must match SessionSection.
constexpr std::array<const char *, 9> sectionNames = {"todos",      "environment", "changes", "context", "usage",
                                                      "connectors", "servers",     "tasks",   "agents"};

}  // namespace

SessionSectionsController::SessionSectionsController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : PreferenceController(std::move(preferences), QStringLiteral("session_sections_collapsed.v1"), parent) {
    const std::optional<Json> value = stored();
    if (!value || !value->is_array()) {
        // These defaults stay in memory; nothing is stored until the user changes a section.
        state_ = {SessionSection::context, SessionSection::usage, SessionSection::connectors};
        return;
    }
    for (const Json &entry : *value) {
        if (!entry.is_string())
            continue;
        // The isFolded check below drops repeated names, so toggle can later open a section by
        // erasing it once.
        const std::optional<SessionSection> section = fromName(entry.get<QString>());
        if (section && !isFolded(*section))
            state_.push_back(*section);
    }
}

bool SessionSectionsController::isFolded(SessionSection section) const {
    return std::find(state_.begin(), state_.end(), section) != state_.end();
}

QCoro::Task<void> SessionSectionsController::toggle(SessionSection section) {
    if (isFolded(section))
        std::erase(state_, section);
    else
        state_.push_back(section);
    return publish();
}

QCoro::Task<void> SessionSectionsController::setAll(bool folded) {
    if (!folded)
        state_.clear();
    // Sections already folded keep their places and the others are appended. When opening all, the
    // loop adds nothing.
    for (SessionSection section : all())
        if (folded && !isFolded(section))
            state_.push_back(section);
    return publish();
}

// Listeners see the new state before the write, and a failed write doesn't undo it.
QCoro::Task<void> SessionSectionsController::publish() {
    emit changed();
    Json names = Json::array();
    for (SessionSection section : state_)
        names.push_back(name(section));
    return store(std::move(names));
}

QString SessionSectionsController::name(SessionSection section) {
    return QString::fromLatin1(sectionNames[size_t(section)]);
}

std::optional<SessionSection> SessionSectionsController::fromName(const QString &name) {
    // Goes through name(), so reading and writing share one table.
    for (SessionSection section : all())
        if (SessionSectionsController::name(section) == name)
            return section;
    return std::nullopt;
}

const std::vector<SessionSection> &SessionSectionsController::all() {
    static const std::vector<SessionSection> sections = {
        SessionSection::todos,   SessionSection::environment, SessionSection::changes,
        SessionSection::context, SessionSection::usage,       SessionSection::connectors,
        SessionSection::servers, SessionSection::tasks,       SessionSection::agents};
    return sections;
}

}  // namespace pelto
