/*
 * Turns the inspector's layout into JSON text and back, and keeps the current one for the running
 * app. The controller fills its copy from the store when it is built; after that a setter copies
 * the current layout, alters one field and hands the whole to save(), which replaces the copy,
 * signals the change and then writes. Memory is thus ahead of the store while a write is under
 * way.
 */
#include "app/home/inspector_layout.h"

#include <cmath>

#include "shared/storage/preferences.h"

namespace pelto {

QString InspectorLayout::toText() const {
    // The ordered object keeps keys in the order they are added, so equal layouts give the same
    // text.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (width)
        object["width"] = *width;
    if (panel)
        object["panel"] = panel->toStdString();
    if (showing)
        object["showing"] = showing->toStdString();
    return QString::fromStdString(object.dump());
}

InspectorLayout InspectorLayout::fromStored(const Json &stored) {
    Json object = stored;
    if (stored.is_string()) {
        // With exceptions turned off, malformed text comes back as a discarded value instead of
        // throwing out of the controller's constructor.
        object = Json::parse(stored.get<std::string>(), nullptr, false);
        if (object.is_discarded())
            return {};
    }
    if (!object.is_object())
        return {};
    InspectorLayout layout;
    if (const auto it = object.find("width"); it != object.end() && it->is_number()) {
        const double width = it->get<double>();
        // Zero or a negative width such as -20 leaves the field unset, while the other fields are
        // still read.
        if (std::isfinite(width) && width > 0)
            layout.width = width;
    }
    if (const auto it = object.find("panel"); it != object.end() && it->is_string())
        layout.panel = QString::fromStdString(it->get<std::string>());
    if (const auto it = object.find("showing"); it != object.end() && it->is_string())
        layout.showing = QString::fromStdString(it->get<std::string>());
    return layout;
}

InspectorLayoutController::InspectorLayoutController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : QObject(parent), preferences_(std::move(preferences)) {
    if (preferences_)
        if (const std::optional<Json> stored = preferences_->value(kInspectorLayoutKey))
            current_ = InspectorLayout::fromStored(*stored);
}

QCoro::Task<void> InspectorLayoutController::setPanel(QString panel) {
    if (current_.panel == panel)
        co_return;
    InspectorLayout next = current_;
    next.panel = std::move(panel);
    auto awaited = save(std::move(next));
    co_await awaited;
}

QCoro::Task<void> InspectorLayoutController::setShowing(std::optional<QString> showing) {
    if (current_.showing == showing)
        co_return;
    InspectorLayout next = current_;
    next.showing = std::move(showing);
    auto awaited = save(std::move(next));
    co_await awaited;
}

QCoro::Task<void> InspectorLayoutController::setWidth(std::optional<double> width) {
    // There is no comparison here, unlike in the other two setters: setting 300 over 300 still
    // signals and writes.
    InspectorLayout next = current_;
    next.width = width;
    auto awaited = save(std::move(next));
    co_await awaited;
}

QCoro::Task<void> InspectorLayoutController::save(InspectorLayout layout) {
    current_ = std::move(layout);
    emit changed();
    if (!preferences_)
        co_return;
    // The local pointer keeps the store alive while the write is suspended, even if the controller
    // goes away meanwhile.
    const std::shared_ptr<Preferences> preferences = preferences_;
    auto awaited = preferences->setString(kInspectorLayoutKey, current_.toText());
    co_await awaited;
}

}  // namespace pelto
