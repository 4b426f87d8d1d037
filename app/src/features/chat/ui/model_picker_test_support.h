#pragma once
// The model picker's and new-chat view's tests share this: the chat controller as the app makes it
// (see chat_controller_test_support.h) with the project choices and the found outside agents beside
// it, the sources the views read, and the menu written out as lines. Included by tests only.

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/chat_setup_sources.h"
#include "features/project/project_models.h"

namespace pelto::chat_testing {

struct SetupScope {
    ChatScope chat;
    std::unique_ptr<ProjectModelsController> projects;
    FoundExternalAgents agents;

    explicit SetupScope(const std::function<void(AiSettings &)> &change = {}, bool withKey = true)
        : chat(change, withKey) {}

    // The controller, in the project folder as a new chat.
    ChatController &start() {
        projects = std::make_unique<ProjectModelsController>(chat.preferences, chat.env.home());
        ChatServices services = chat.services();
        services.projectModels = projects.get();
        chat.chats = std::make_unique<ChatController>(services);
        testing_support::runTask(chat.chats->loaded());
        chat.chats->setWorkingDirectory(chat.project);
        return *chat.chats;
    }

    ChatSetupSources sources() {
        ChatSetupSources sources;
        sources.chats = chat.chats.get();
        sources.settings = chat.settings.get();
        sources.keys = chat.keys.get();
        sources.projectModels = projects.get();
        sources.agents = &agents;
        return sources;
    }

    // What the preferences file holds now, as a new process would read it.
    std::optional<Json> stored(const QString &key) const {
        Preferences file(chat.env.dataDir() + QStringLiteral("/preferences.json"));
        return file.value(key);
    }
    AiSettings storedSettings() const {
        const std::optional<Json> json = stored(QString::fromLatin1(llm::kAiSettingsKey));
        return json ? AiSettings::fromJson(*json) : AiSettings();
    }
    // The chat as its file holds it.
    Conversation storedChat(const QString &id) {
        testing_support::runTask(chat.chats->saved());
        FileConversationStore store(chat.env.root() + QStringLiteral("/chats"));
        for (const ConversationPtr &listed : testing_support::runTask(store.load()))
            if (listed->id == id)
                return *testing_support::runTask(store.loadMessages(listed));
        return {};
    }
};

// Outside agents enabled in the settings, as the agents' setup screen leaves them.
inline std::function<void(AiSettings &)> enabling(const QStringList &agents,
                                                  const std::function<void(AiSettings &)> &more = {}) {
    return [agents, more](AiSettings &settings) {
        for (const QString &agent : agents)
            settings.externalAgents.emplace_back(agent, ExternalAgentSetup(true, QString()));
        if (more)
            more(settings);
    };
}

// The entry's text without the room the menu keeps at its end.
inline QString entryText(const QAction *action) { return action->text().section(u'\t', 0, 0).trimmed(); }

// The menu as lines: "—" for a divider, "# " before a header, "▸ " and the chosen value after a
// submenu's title, " ✓" after the checked entry and " (off)" after a disabled one.
inline QStringList menuLines(const QMenu *menu) {
    QStringList lines;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            lines << QStringLiteral("—");
            continue;
        }
        if (qobject_cast<const QWidgetAction *>(action)) {
            lines << QStringLiteral("# ") + action->text();
            continue;
        }
        QString line = entryText(action);
        if (action->menu())
            line += QStringLiteral(" ▸ ") + action->property("pickerTrailing").toString();
        if (action->property("pickerCheck").toBool())
            line += QStringLiteral(" ✓");
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        lines << line;
    }
    return lines;
}

// A user's click on a visible menu's entry.
inline void clickEntry(QMenu *menu, QAction *action) {
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

}  // namespace pelto::chat_testing
