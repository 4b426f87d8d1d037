/*
 * Keeps the prompts of one preference key in memory and writes the whole map back on each change.
 * Whichever of state, build or set comes first loads the map; later calls use the cached one and
 * do not look at the preferences again.
 */
#include "shared/storage/root_prompts_controller.h"

namespace pelto {

RootPromptsController::RootPromptsController(std::shared_ptr<Preferences> preferences, QString key, QObject *parent)
    : QObject(parent), preferences_(std::move(preferences)), key_(std::move(key)) {}

QString RootPromptsController::readStoredText(const QString &text) const { return text.trimmed(); }

QCoro::Task<RootPromptsController::Prompts> RootPromptsController::build() { co_return state(); }

// The reference points into the cache, so a later set changes what it shows.
const RootPromptsController::Prompts &RootPromptsController::state() {
    if (!prompts_)
        prompts_ = load();
    return *prompts_;
}

RootPromptsController::Prompts RootPromptsController::load() const {
    const std::optional<Json> stored = preferences_->value(key_);
    if (!stored)
        return {};
    // Written as the map itself; the map's JSON text inside a string reads too.
    std::optional<Json> map = stored;
    if (stored->is_string())
        map = parseJson(stored->get<QString>().toUtf8());
    if (!map || !map->is_object()) {
        preferences_->keepUnreadable(key_, QStringLiteral("not a JSON object of prompts"));
        return {};
    }
    Prompts prompts;
    for (auto it = map->begin(); it != map->end(); ++it) {
        // A value such as 5 is skipped without a log line and leaves the store with the next set,
        // which writes only the loaded prompts.
        if (!it.value().is_string())
            continue;
        const QString text = readStoredText(it.value().get<QString>());
        if (!text.isEmpty())
            prompts[QString::fromStdString(it.key())] = text;
    }
    return prompts;
}

QCoro::Task<void> RootPromptsController::set(const QString &root, const QString &text) {
    Prompts prompts = state();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        prompts.erase(root);
    else
        prompts[root] = trimmed;
    // Replaced before the write starts, so a second set made while the first is still being stored
    // builds on its result.
    prompts_ = prompts;
    emit changed();

    Json json = Json::object();
    for (const auto &[path, prompt] : prompts)
        json[path.toStdString()] = prompt;
    // The store writes in the order of these calls, so the file always ends with the latest map.
    return preferences_->setValue(key_, std::move(json));
}

}  // namespace pelto
