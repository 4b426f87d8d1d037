#pragma once
// A preferences file in a temporary app-data folder, for tests of the controllers that keep their
// state in it. Included by test files only.

#include <gtest/gtest.h>

#include "shared/storage/preferences.h"
#include "testing/test_environment.h"

namespace pelto::preferences_testing {

class PreferencesFileTest : public testing::Test {
protected:
    // A store over a file that holds `json`.
    std::shared_ptr<Preferences> storeHolding(const QByteArray &json) const {
        environment_.writeFile(QStringLiteral("data/preferences.json"), json);
        return std::make_shared<Preferences>(file());
    }
    QString file() const { return environment_.dataDir() + QStringLiteral("/preferences.json"); }
    // What a fresh store reads from the file, as the next start would.
    std::optional<Json> storedAtNextStart(const QString &key) const { return Preferences(file()).value(key); }

    testing_support::TestEnvironment environment_;
};

}  // namespace pelto::preferences_testing
