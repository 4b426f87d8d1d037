/*
 * One table gives each feature its stored name and its default, and the list of features, the
 * keys, the default set and the switches are all made from it. A change goes through setShown to
 * the switch of that feature, whose signals the controller passes on as its own. The shown set is
 * built afresh from the switches at each call, so there is no second copy to keep in step.
 */
#include "app/home/shown_features.h"

#include <array>

#include "shared/storage/preferences.h"

namespace pelto {

namespace {

struct FeatureInfo {
    AppFeature feature;
    const char *name;
    bool shownByDefault;
};

// Rows must stand in the order of the enum, because the lookups index by its value: media is 3, so
// it must be the fourth row. A new feature also needs the size 9 raised here, in allAppFeatures
// and in the header.
constexpr std::array<FeatureInfo, 9> kFeatures = {{
    {AppFeature::agent, "agent", true},
    {AppFeature::board, "board", true},
    {AppFeature::artifacts, "artifacts", true},
    {AppFeature::media, "media", false},
    {AppFeature::scheduled, "scheduled", false},
    {AppFeature::browser, "browser", true},
    {AppFeature::simulator, "simulator", false},
    {AppFeature::android, "android", false},
    {AppFeature::remote, "remote", false},
}};

QString keyOf(AppFeature feature) { return QStringLiteral("features.%1.v1").arg(appFeatureName(feature)); }

}  // namespace

std::span<const AppFeature> allAppFeatures() {
    // Static, so the span handed out stays valid after the call returns.
    static const std::array<AppFeature, 9> all = [] {
        std::array<AppFeature, 9> list{};
        for (std::size_t i = 0; i < kFeatures.size(); ++i)
            list[i] = kFeatures[i].feature;
        return list;
    }();
    return all;
}

QString appFeatureName(AppFeature feature) { return QString::fromLatin1(kFeatures[std::size_t(feature)].name); }

bool appFeatureDefault(AppFeature feature) { return kFeatures[std::size_t(feature)].shownByDefault; }

ShownFeatures defaultShownFeatures() {
    ShownFeatures shown;
    for (const FeatureInfo &info : kFeatures)
        if (info.shownByDefault)
            shown.insert(info.feature);
    return shown;
}

ShownFeaturesController::ShownFeaturesController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : QObject(parent) {
    for (const FeatureInfo &info : kFeatures) {
        auto &entry = switches_[std::size_t(info.feature)];
        entry = std::make_unique<SwitchPreferenceController>(preferences, keyOf(info.feature), info.shownByDefault);
        connect(entry.get(), &PreferenceController::changed, this, &ShownFeaturesController::changed);
        connect(entry.get(), &PreferenceController::saveFailed, this, &ShownFeaturesController::saveFailed);
    }
}

bool ShownFeaturesController::shows(AppFeature feature) const { return switches_[std::size_t(feature)]->state(); }

ShownFeatures ShownFeaturesController::state() const {
    ShownFeatures shown;
    for (const FeatureInfo &info : kFeatures)
        if (shows(info.feature))
            shown.insert(info.feature);
    return shown;
}

QCoro::Task<void> ShownFeaturesController::setShown(AppFeature feature, bool shown) {
    SwitchPreferenceController *entry = switches_[std::size_t(feature)].get();
    // The task is held in a local, so it lives in the coroutine's frame until the write has ended;
    // an exception from it leaves through co_await.
    auto awaited = entry->set(shown);
    co_await awaited;
}

}  // namespace pelto
