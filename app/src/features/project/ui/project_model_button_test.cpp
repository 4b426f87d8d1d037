/*
 * Tests the button together with the real entry builder: entries for a project with a chosen model
 * are drawn into the menu, and triggering actions must report the matching choices. Actions are
 * found by object name, so the names are part of what is checked.
 */
#include "features/project/ui/project_model_button.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace pelto;

namespace {

TEST(ProjectModelButton, DrawsTheEntriesAndReportsThePick) {
    const ModelChoice gpt = ModelChoice::ofModel({AiProvider::openAI, QStringLiteral("gpt-x")});
    ProjectModelMenuContext context;
    context.home = QStringLiteral("/home/u");
    AiSettings settings;
    settings.customModels[AiProvider::openAI] = {QStringLiteral("gpt-x")};
    context.settings = settings;
    context.setUpProviders = {AiProvider::openAI};
    // The project has a choice of its own, so the model's action must be checked and the automatic
    // one not.
    context.models.chosen[QStringLiteral("/work/app")] = gpt;

    ProjectModelButton button;
    button.setEntries(projectModelMenuChildren(context, QStringLiteral("/work/app")),
                      projectModelLabel(context, QStringLiteral("/work/app")), false);
    EXPECT_EQ(button.toolTip(), "Project model: gpt-x");
    std::vector<std::optional<ModelChoice>> picked;
    QObject::connect(&button, &ProjectModelButton::chosen,
                     [&](std::optional<ModelChoice> choice) { picked.push_back(choice); });
    // menu() fills the menu without showing it, so actions can be triggered with no popup. It is
    // called once, which keeps the pointers below valid.
    QMenu *menu = button.menu();
    QAction *automatic = menu->findChild<QAction *>(QStringLiteral("project-model-auto"));
    QAction *model = menu->findChild<QAction *>(QStringLiteral("project-model-openAI-gpt-x"));
    ASSERT_TRUE(automatic && model);
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_TRUE(model->isChecked());
    // Dividers and headers are actions too and count in these positions.
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_FALSE(menu->actions()[2]->isEnabled());  // the provider's header
    // Each trigger runs its handlers before it returns, so both picks are recorded in order
    // without an event loop.
    model->trigger();
    automatic->trigger();
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0], gpt);
    EXPECT_FALSE(picked[1]);
}

}  // namespace
