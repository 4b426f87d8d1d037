// The API key dialog as a user meets it: over a window, typed into and clicked, against the key
// store over a scripted keyring and the AI settings over a real preferences file.

#include "features/settings/api_key_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "agent/llm/http/network_http_client.h"
#include "agent/llm/keys/api_keys.h"
#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/keys/keyring_error.h"
#include "agent/llm/keys/scripted_keyring.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "shared/storage/preferences.h"
#include "shared/theme/app_theme.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using llm::test_support::ScriptedKeyring;
using testing_support::runTask;
using testing_support::waitUntil;

const llm::KeyringError kRefused(QStringLiteral("The keyring refused access (locked)."),
                                 llm::KeyringError::Kind::refused);

struct Dialog {
    testing_support::TestEnvironment env;
    std::shared_ptr<ScriptedKeyring> keyring = std::make_shared<ScriptedKeyring>();
    std::shared_ptr<Preferences> preferences;
    std::unique_ptr<llm::ApiKeysController> keys;
    std::unique_ptr<llm::AiSettingsController> settings;
    QWidget window;
    std::optional<QCoro::Task<bool>> answer;
    QPointer<ApiKeyDialog> dialog;

    Dialog() {
        AppTheme::install(AppTheme::light());
        QDir().mkpath(env.root() + "/prefs");
        preferences = std::make_shared<Preferences>(env.root() + "/prefs/preferences.json");
        keys = std::make_unique<llm::ApiKeysController>(std::make_shared<llm::KeyringStorage>(keyring), preferences);
        settings = std::make_unique<llm::AiSettingsController>(preferences, std::make_shared<llm::NetworkHttpClient>());
        runTask(keys->loaded());
        window.resize(800, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~Dialog() {
        if (dialog)
            dialog->done(false);
    }

    void open(AiProvider provider) {
        answer.emplace(showApiKeyDialog(&window, provider, *keys, *settings));
        // The one that shows: a dialog closed before may not have gone yet.
        dialog = nullptr;
        for (ApiKeyDialog *shown : window.findChildren<ApiKeyDialog *>())
            if (!shown->isFinished())
                dialog = shown;
        ASSERT_TRUE(dialog);
    }
    // Waits for the dialog to close and gives its answer.
    bool closed() {
        EXPECT_TRUE(waitUntil([&] { return !dialog || dialog->isFinished(); }));
        return runTask(std::move(*answer));
    }
    void type(QLineEdit *field, const QString &text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    std::optional<QString> baseUrl(AiProvider provider) const {
        const auto &urls = settings->settings().baseUrls;
        const auto it = urls.find(provider);
        return it == urls.end() ? std::nullopt : std::optional(it->second);
    }
    bool messageShown() const { return dialog->baseUrlMessage() && dialog->baseUrlMessage()->isVisible(); }
};

TEST(ApiKeyDialog, EachKindOfProviderAsksForWhatItNeeds) {
    struct Case {
        AiProvider provider;
        const char *keyLabelPart;
        bool baseUrlField;
        bool linksKeyPage;
        bool blankSaves;
    };
    const std::vector<Case> cases = {
        {AiProvider::anthropic, "API key", true, true, false},
        {AiProvider::gemini, "API key", false, true, false},
        {AiProvider::bedrock, "API key", true, true, false},
        {AiProvider::openAICompatible, "API key (optional)", true, false, true},
        {AiProvider::vertexAI, "Access token (optional)", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(aiProviderName(c.provider).toStdString());
        Dialog d;
        d.open(c.provider);
        EXPECT_EQ(d.dialog->findChild<QLabel *>("title")->text(), providerInfo(c.provider).label + " API key");
        EXPECT_EQ(d.dialog->keyField()->accessibleName(), c.keyLabelPart);
        EXPECT_EQ(d.dialog->baseUrlField() != nullptr, c.baseUrlField);
        EXPECT_EQ(d.dialog->description()->text().contains("<a href=\"https://"), c.linksKeyPage);
        EXPECT_EQ(d.dialog->keyField()->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(d.dialog->keyField()->hasFocus()) << "the key field takes the keys";
        EXPECT_FALSE(d.dialog->removeButton()->isVisible()) << "no entry yet";
        // A blank key saves only where a provider may run without one; Return is held to the same rule.
        d.type(d.dialog->keyField(), "   ");
        EXPECT_EQ(d.dialog->saveButton()->isEnabled(), c.blankSaves);
        if (!c.blankSaves) {
            QTest::keyClick(d.dialog->keyField(), Qt::Key_Return);
            EXPECT_FALSE(d.dialog->isFinished());
            EXPECT_TRUE(d.keyring->calls.filter("write").isEmpty());
        }
        d.dialog->showKeyAction()->trigger();
        EXPECT_EQ(d.dialog->keyField()->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(d.dialog->showKeyAction()->toolTip(), "Hide key");
        QTest::mouseClick(d.dialog->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(d.closed()) << "cancel answers no";
    }
}

TEST(ApiKeyDialog, AnOpenAICompatibleServerMayRunWithoutAKeyAndCanBeRemovedAgain) {
    Dialog d;
    d.open(AiProvider::openAICompatible);
    QTest::mouseClick(d.dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(d.closed());
    EXPECT_EQ(d.keys->state().keys.keyOf(AiProvider::openAICompatible), QString());

    d.open(AiProvider::openAICompatible);
    ASSERT_TRUE(d.dialog->removeButton()->isVisible()) << "running without a key is an entry";
    QTest::mouseClick(d.dialog->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(d.closed()) << "Remove answers no though the entry is gone";
    EXPECT_FALSE(d.keys->state().keys.contains(AiProvider::openAICompatible));
}

TEST(ApiKeyDialog, AVertexProjectIdTakesAnyTextAndIsKeptAsTheProvidersAddress) {
    Dialog d;
    d.open(AiProvider::vertexAI);
    d.type(d.dialog->baseUrlField(), "my-project/eu");
    QTest::keyClick(d.dialog->baseUrlField(), Qt::Key_Return);
    EXPECT_TRUE(d.closed());
    EXPECT_EQ(d.baseUrl(AiProvider::vertexAI), "my-project/eu");
}

TEST(ApiKeyDialog, ABaseUrlIsCheckedBeforeAnythingIsStored) {
    struct Case {
        const char *typed;
        bool refused;
        std::optional<QString> stored;
    };
    const std::vector<Case> cases = {
        {"ftp://proxy.example/v1", true, std::nullopt},
        {"https://", true, std::nullopt},
        {"proxy.example", true, std::nullopt},
        {"  https://proxy.example/v1/  ", false, "https://proxy.example/v1"},
        {"http://127.0.0.1:8080/", false, "http://127.0.0.1:8080"},
        {"", false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Dialog d;
        d.open(AiProvider::openAI);
        d.type(d.dialog->keyField(), "sk-test");
        d.type(d.dialog->baseUrlField(), QString::fromLatin1(c.typed));
        QTest::mouseClick(d.dialog->saveButton(), Qt::LeftButton);
        if (c.refused) {
            EXPECT_TRUE(d.messageShown());
            EXPECT_EQ(d.dialog->baseUrlMessage()->text(), "Enter a URL starting with http:// or https://");
            EXPECT_FALSE(d.dialog->isFinished());
            EXPECT_TRUE(d.keyring->calls.filter("write").isEmpty()) << "nothing is stored";
            QTest::keyClick(d.dialog->baseUrlField(), Qt::Key_A);
            EXPECT_FALSE(d.messageShown()) << "editing clears the message";
            continue;
        }
        EXPECT_TRUE(d.closed());
        EXPECT_EQ(d.baseUrl(AiProvider::openAI), c.stored);
        EXPECT_EQ(d.keyring->items[llm::apiKeyStorageName(AiProvider::openAI)], "sk-test");
    }
}

TEST(ApiKeyDialog, AKeyBoundForAnotherHostOverPlainHttpIsStoredOnlyOnceTheUserWasTold) {
    Dialog d;
    d.open(AiProvider::anthropic);
    d.type(d.dialog->keyField(), "sk-ant-secret");
    d.type(d.dialog->baseUrlField(), "http://proxy.example:8080");
    QTest::mouseClick(d.dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(d.messageShown());
    EXPECT_TRUE(d.dialog->baseUrlMessage()->text().contains("proxy.example unencrypted"))
        << d.dialog->baseUrlMessage()->text().toStdString();
    EXPECT_FALSE(d.dialog->isFinished());
    EXPECT_TRUE(d.keyring->calls.filter("write").isEmpty());
    EXPECT_FALSE(d.baseUrl(AiProvider::anthropic));
    // An edit starts over: the new address is warned about in its turn.
    d.type(d.dialog->baseUrlField(), "http://proxy.example:8081");
    QTest::mouseClick(d.dialog->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(d.dialog->isFinished());
    QTest::mouseClick(d.dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(d.closed()) << "saving again takes it";
    EXPECT_EQ(d.baseUrl(AiProvider::anthropic), "http://proxy.example:8081");

    // No key, nothing to give away: a server on the local network is taken at once.
    d.open(AiProvider::openAICompatible);
    d.type(d.dialog->baseUrlField(), "http://192.168.1.20:11434/v1");
    QTest::mouseClick(d.dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(d.closed());
    EXPECT_EQ(unencryptedHost("http://[::1]:8080"), std::nullopt);
    EXPECT_EQ(unencryptedHost("http://localhost:8080"), std::nullopt);
    EXPECT_EQ(unencryptedHost("https://proxy.example"), std::nullopt);
}

TEST(ApiKeyDialog, ARefusingKeyringOffersTheKeyForThisRunUntilAnotherFailureTakesTheOfferBack) {
    Dialog d;
    d.keyring->failOn.emplace(llm::apiKeyStorageName(AiProvider::anthropic), kRefused);
    d.open(AiProvider::anthropic);
    d.type(d.dialog->keyField(), "sk-ant-1");
    d.type(d.dialog->baseUrlField(), "https://proxy.example");
    QTest::mouseClick(d.dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return d.dialog->error()->isVisible(); }));
    EXPECT_EQ(d.dialog->error()->text(),
              "Couldn't save the key: The keyring refused access (locked).\n"
              "Or use the key until Pelto quits, without keeping it anywhere.");
    EXPECT_TRUE(d.dialog->temporaryButton()->isVisible());
    EXPECT_EQ(d.dialog->saveButton()->text(), "Retry");
    EXPECT_FALSE(d.baseUrl(AiProvider::anthropic)) << "the address waits for the key";

    // The keyring takes the key now, but the settings can't be written: no offer for that.
    d.keyring->failOn.clear();
    QDir(d.env.root() + "/prefs").removeRecursively();
    d.env.writeFile("prefs", "a file where the folder was");
    QTest::mouseClick(d.dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return d.dialog->error()->isVisible() && d.dialog->saveButton()->isEnabled(); }));
    EXPECT_TRUE(d.dialog->error()->text().startsWith("Couldn't save the key: "))
        << d.dialog->error()->text().toStdString();
    EXPECT_FALSE(d.dialog->error()->text().contains("until Pelto quits"));
    EXPECT_FALSE(d.dialog->temporaryButton()->isVisible());
    EXPECT_EQ(d.dialog->saveButton()->text(), "Save");
    QTest::mouseClick(d.dialog->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(d.closed());
}

TEST(ApiKeyDialog, AKeyUsedUntilTheAppQuitsIsKeptNowhere) {
    Dialog d;
    d.keyring->failOn.emplace(llm::apiKeyStorageName(AiProvider::openAI), kRefused);
    d.open(AiProvider::openAI);
    d.type(d.dialog->keyField(), " sk-run-only ");
    QTest::keyClick(d.dialog->keyField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return d.dialog->temporaryButton()->isVisible(); }));
    QTest::mouseClick(d.dialog->temporaryButton(), Qt::LeftButton);
    EXPECT_TRUE(d.closed());
    EXPECT_EQ(d.keys->state().keys.keyOf(AiProvider::openAI), "sk-run-only");
    EXPECT_TRUE(d.keys->isSessionOnly(AiProvider::openAI));
    EXPECT_TRUE(d.keyring->items.empty());
    QFile stored(d.preferences->file());
    ASSERT_TRUE(!stored.exists() || stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("sk-run-only"));
}

}  // namespace
}  // namespace pelto
