#pragma once
// The pages and devices the user shows or hides: sidebar rows and inspector tabs. Each is kept as a
// boolean under "features.<name>.v1"; a missing or unreadable value takes the feature's default. A
// hidden feature still works where it is asked for directly, so only listing follows this set.

#include <QObject>
#include <QSet>
#include <array>
#include <memory>
#include <qcoro/qcorotask.h>
#include <span>

#include "features/settings/switch_preference_controller.h"

namespace pelto {

class Preferences;

enum class AppFeature { agent, board, artifacts, media, scheduled, browser, simulator, android, remote };

std::span<const AppFeature> allAppFeatures();
QString appFeatureName(AppFeature feature);
bool appFeatureDefault(AppFeature feature);
using ShownFeatures = QSet<AppFeature>;
// The features whose default is on: what readers use while nothing could be read.
ShownFeatures defaultShownFeatures();

class ShownFeaturesController : public QObject {
    Q_OBJECT
public:
    // Reads every key at once from the store's memory; without a store all are at their defaults.
    explicit ShownFeaturesController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    ShownFeatures state() const;
    bool shows(AppFeature feature) const;
    // Publishes the new set at once, then stores the feature's switch. A failed write is announced
    // through saveFailed, as the other settings do, and then reaches the caller; the new set stays
    // in force for this run.
    QCoro::Task<void> setShown(AppFeature feature, bool shown);

signals:
    void changed();
    void saveFailed(const QString &error);

private:
    // One switch per feature, in declaration order: each reads and keeps its own key.
    std::array<std::unique_ptr<SwitchPreferenceController>, 9> switches_;
};

}  // namespace pelto
