// The inspector's saved layout: what a damaged or foreign entry reads as, and what is written back.

#include "app/home/inspector_layout.h"

#include <gtest/gtest.h>

#include "shared/storage/preferences.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;

// A preferences store over a file in a test environment of its own, so what one store holds does
// not reach the next. The environment is declared before the store and therefore outlives it.
struct LayoutStore {
    testing_support::TestEnvironment env;
    std::shared_ptr<Preferences> preferences;

    explicit LayoutStore(const QByteArray &file = "{}") {
        // The file has to be in place before the store is built on its path; the default is an
        // object without the layout's key.
        env.writeFile("data/preferences.json", file);
        preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
    }
    void store(const QString &text) { runTask(preferences->setString(kInspectorLayoutKey, text)); }
    std::optional<QString> stored() const { return preferences->getString(kInspectorLayoutKey); }
};

// The texts go in through setString, so fromStored receives a string and has to parse it. The
// controller reads only in its constructor, which is why it is built after the text is stored.
TEST(InspectorLayout, ReadsWhatItCanAndUnsetsTheRest) {
    struct Case {
        const char *text;
        InspectorLayout expected;
    };
    const std::vector<Case> cases = {
        {R"({"width":482.0,"panel":"files","showing":"files"})", {482.0, "files", "files"}},
        {R"({"width":0})", {}},
        {R"({"width":-20})", {}},
        {R"({"width":"300"})", {}},
        {R"({"width":1e400})", {}},
        {R"({"panel":"terminal"})", {std::nullopt, "terminal", std::nullopt}},
        {R"({"panel":3,"showing":null})", {}},
        {R"([{"width":300}])", {}},
        {"not json at all", {}},
        {R"("files")", {}},
    };
    for (const Case &c : cases) {
        LayoutStore store;
        store.store(QString::fromUtf8(c.text));
        InspectorLayoutController controller(store.preferences);
        EXPECT_EQ(controller.state(), c.expected) << c.text;
    }
    // A missing key, and an object stored as the value itself rather than as its text.
    LayoutStore empty;
    EXPECT_EQ(InspectorLayoutController(empty.preferences).state(), InspectorLayout{});
    // Here the file holds a JSON object under the key, so fromStored takes it without parsing
    // text; the integer 400 reads as 400.0.
    LayoutStore object(R"({"inspector_layout.v1":{"width":400,"panel":"history"}})");
    EXPECT_EQ(InspectorLayoutController(object.preferences).state(), (InspectorLayout{400.0, "history", std::nullopt}));
}

TEST(InspectorLayout, WritesBackOnlyTheFieldsItHas) {
    LayoutStore store;
    store.store(R"({"width": 300,  "extra": true})");
    InspectorLayoutController controller(store.preferences);
    // Showing is unset already, so the setter returns before save() and the odd spacing and the
    // extra key survive.
    runTask(controller.setShowing(std::nullopt));
    EXPECT_EQ(store.stored(), R"({"width": 300,  "extra": true})") << "nothing changed, nothing written";
    // The text is built from the known fields alone: the extra key goes, and 300, held as a
    // double, comes out as 300.0.
    runTask(controller.setWidth(300.0));
    EXPECT_EQ(store.stored(), R"({"width":300.0})") << "a width is written again even when it is the same";

    runTask(controller.setPanel(QStringLiteral("files")));
    runTask(controller.setShowing(QStringLiteral("files")));
    EXPECT_EQ(store.stored(), R"({"width":300.0,"panel":"files","showing":"files"})");
    // The marker is put in the store behind the controller's back. Its layout in memory still has
    // the panel "files", so a write, had there been one, would have replaced the marker.
    store.store(QStringLiteral("marker"));
    runTask(controller.setPanel(QStringLiteral("files")));
    EXPECT_EQ(store.stored(), "marker") << "the same panel writes nothing";
    // This does change the layout, and the whole of it is written from memory, so the width and
    // panel return in place of the marker.
    runTask(controller.setShowing(std::nullopt));
    EXPECT_EQ(store.stored(), R"({"width":300.0,"panel":"files"})");
    runTask(controller.setWidth(std::nullopt));
    EXPECT_EQ(store.stored(), R"({"panel":"files"})");

    // The next start reads what was written.
    EXPECT_EQ(InspectorLayoutController(store.preferences).state(),
              (InspectorLayout{std::nullopt, "files", std::nullopt}));
}

}  // namespace
}  // namespace pelto
