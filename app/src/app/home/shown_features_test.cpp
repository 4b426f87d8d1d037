// The pages and devices the user lists: defaults for missing keys, and a change that cannot be
// kept is reported instead of passing for saved.

#include "app/home/shown_features.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "shared/storage/preferences.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;

TEST(ShownFeatures, MissingKeysTakeEachFeaturesDefault) {
    testing_support::TestEnvironment env;
    // Android and agent are stored as the opposite of their defaults, so a controller that ignored
    // the store would fail here. Scheduled holds text instead of a boolean, and media and board
    // have no key at all.
    env.writeFile("data/preferences.json", R"({"features.android.v1":true,"features.agent.v1":false,
                                              "features.scheduled.v1":"yes"})");
    auto preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
    ShownFeaturesController features(preferences);
    EXPECT_FALSE(features.shows(AppFeature::media)) << "media is hidden by default";
    EXPECT_TRUE(features.shows(AppFeature::board)) << "the board is shown by default";
    EXPECT_TRUE(features.shows(AppFeature::android));
    EXPECT_FALSE(features.shows(AppFeature::agent));
    EXPECT_FALSE(features.shows(AppFeature::scheduled)) << "a value that is no boolean reads as the default";
    EXPECT_EQ(defaultShownFeatures(),
              (ShownFeatures{AppFeature::agent, AppFeature::board, AppFeature::artifacts, AppFeature::browser}));

    runTask(features.setShown(AppFeature::media, true));
    EXPECT_EQ(preferences->value(QStringLiteral("features.media.v1")), Json(true));
    // The second controller shares the Preferences object but none of the first one's switches, so
    // this shows that the value reached the store, not that the file was read again.
    EXPECT_TRUE(ShownFeaturesController(preferences).shows(AppFeature::media)) << "the next start reads it";
}

TEST(ShownFeatures, AFailedWriteIsReportedAndReachesTheCaller) {
    testing_support::TestEnvironment env;
    // The store's folder is a file, so nothing can be written beside it.
    env.writeFile("data/blocked", "");
    auto preferences = std::make_shared<Preferences>(env.dataDir() + "/blocked/preferences.json");
    ShownFeaturesController features(preferences);
    QSignalSpy failed(&features, &ShownFeaturesController::saveFailed);
    // The simulator is hidden by default, so finding it shown below can only come from this
    // change, although its write threw.
    EXPECT_ANY_THROW(runTask(features.setShown(AppFeature::simulator, true)));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(features.shows(AppFeature::simulator)) << "the change stays in force for this run";

    // A missing store keeps the same contract as a blocked one: the call throws, one signal is
    // sent and the new value holds. Board starts shown, so reading false proves the change.
    ShownFeaturesController withoutStore(nullptr);
    QSignalSpy alsoFailed(&withoutStore, &ShownFeaturesController::saveFailed);
    EXPECT_ANY_THROW(runTask(withoutStore.setShown(AppFeature::board, false)));
    EXPECT_EQ(alsoFailed.count(), 1);
    EXPECT_FALSE(withoutStore.shows(AppFeature::board));
}

}  // namespace
}  // namespace pelto
