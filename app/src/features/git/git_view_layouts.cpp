/*
 * Holds three git view preferences in memory and keeps them in the preference store. Each
 * constructor starts from the default state and replaces it only with a stored value it can read.
 * A setter changes the state, emits changed() and only then stores, so listeners hear of the new
 * value without waiting for the write. The history controller keeps its three sizes as one JSON
 * text, and its setters share one publishing step.
 */
#include "features/git/git_view_layouts.h"

#include <cmath>

namespace pelto {

namespace {

std::optional<QString> storedLayoutName(const std::optional<Json> &value) {
    if (value && value->is_string())
        return value->get<QString>();
    return std::nullopt;
}

std::optional<double> positiveSizeAt(const Json &object, const char *key, bool belowOne) {
    if (!object.contains(key) || !object[key].is_number())
        return std::nullopt;
    const double value = object[key].get<double>();
    if (!std::isfinite(value) || value <= 0 || (belowOne && value >= 1))
        return std::nullopt;
    return value;
}

}  // namespace

DiffLayoutController::DiffLayoutController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : PreferenceController(std::move(preferences), QStringLiteral("diff_layout.v1"), parent) {
    if (storedLayoutName(stored()) == u"split")
        state_ = DiffLayout::split;
}

// There is no co_await here: the state and the signal change during the call itself, even if the
// task is not awaited.
QCoro::Task<void> DiffLayoutController::setLayout(DiffLayout layout) {
    state_ = layout;
    emit changed();
    return store(Json(layout == DiffLayout::split ? "split" : "unified"));
}

GitFileListLayoutController::GitFileListLayoutController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : PreferenceController(std::move(preferences), QStringLiteral("git_file_list_layout.v1"), parent) {
    if (storedLayoutName(stored()) == u"tree")
        state_ = GitFileListLayout::tree;
}

QCoro::Task<void> GitFileListLayoutController::setLayout(GitFileListLayout layout) {
    state_ = layout;
    emit changed();
    return store(Json(layout == GitFileListLayout::tree ? "tree" : "list"));
}

GitHistoryLayoutController::GitHistoryLayoutController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : PreferenceController(std::move(preferences), QStringLiteral("git_history_layout.v1"), parent) {
    const std::optional<Json> value = stored();
    if (value && value->is_string()) {
        // Parsing with exceptions off yields a discarded value for broken text; that is no object,
        // so fromJson returns the default.
        const Json parsed = Json::parse(value->get<std::string>(), nullptr, false);
        state_ = fromJson(parsed);
    } else if (value) {
        state_ = fromJson(*value);
    }
}

GitHistoryLayout GitHistoryLayoutController::fromJson(const Json &value) {
    if (!value.is_object())
        return {};
    return {positiveSizeAt(value, "sidebarWidth", false), positiveSizeAt(value, "detailsFraction", true),
            positiveSizeAt(value, "filesWidth", false)};
}

Json GitHistoryLayoutController::toJson(const GitHistoryLayout &layout) {
    Json object = Json::object();
    if (layout.sidebarWidth)
        object["sidebarWidth"] = *layout.sidebarWidth;
    if (layout.detailsFraction)
        object["detailsFraction"] = *layout.detailsFraction;
    if (layout.filesWidth)
        object["filesWidth"] = *layout.filesWidth;
    return object;
}

// Takes the layout by value, as the setter that passes its local copy returns while the write may
// still be pending.
QCoro::Task<void> GitHistoryLayoutController::publish(GitHistoryLayout layout) {
    state_ = layout;
    emit changed();
    try {
        QCoro::Task<void> writing = store(Json(toJson(layout).dump()));
        co_await std::move(writing);
    } catch (const std::exception &) {
    }
}

QCoro::Task<void> GitHistoryLayoutController::setSidebarWidth(std::optional<double> width) {
    // Starting from the current state keeps the other two sizes; a width of none clears this one.
    GitHistoryLayout layout = state_;
    layout.sidebarWidth = width;
    return publish(layout);
}

QCoro::Task<void> GitHistoryLayoutController::setDetailsFraction(std::optional<double> fraction) {
    GitHistoryLayout layout = state_;
    layout.detailsFraction = fraction;
    return publish(layout);
}

QCoro::Task<void> GitHistoryLayoutController::setFilesWidth(std::optional<double> width) {
    GitHistoryLayout layout = state_;
    layout.filesWidth = width;
    return publish(layout);
}

}  // namespace pelto
