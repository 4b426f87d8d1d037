#include "shared/storage/root_prompts_controller.h"

namespace pelto {

RootPromptsController::RootPromptsController(std::shared_ptr<Preferences> preferences, QString key, QObject *parent)
    : QObject(parent), m_preferences(std::move(preferences)), m_key(std::move(key)) {}

QString RootPromptsController::readStoredText(const QString &text) const { return text.trimmed(); }

QCoro::Task<RootPromptsController::Prompts> RootPromptsController::build() { co_return state(); }

const RootPromptsController::Prompts &RootPromptsController::state() {
    if (!m_prompts)
        m_prompts = load();
    return *m_prompts;
}

RootPromptsController::Prompts RootPromptsController::load() const {
    const std::optional<Json> stored = m_preferences->value(m_key);
    if (!stored)
        return {};
    // Written as the map itself; the map's JSON text inside a string reads too.
    std::optional<Json> map = stored;
    if (stored->is_string())
        map = parseJson(stored->get<QString>().toUtf8());
    if (!map || !map->is_object()) {
        m_preferences->keepUnreadable(m_key, QStringLiteral("not a JSON object of prompts"));
        return {};
    }
    Prompts prompts;
    for (auto it = map->begin(); it != map->end(); ++it) {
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
    m_prompts = prompts;
    emit changed();

    Json json = Json::object();
    for (const auto &[path, prompt] : prompts)
        json[path.toStdString()] = prompt;
    // The store writes in the order of these calls, so the file always ends with the latest map.
    return m_preferences->setValue(m_key, std::move(json));
}

}  // namespace pelto
