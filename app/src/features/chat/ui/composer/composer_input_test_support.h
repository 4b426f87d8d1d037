#pragma once
// A message box in a window of its own for the tests of its keys, suggestions and attachments: its
// inputs are the test's, its "@" sources read a real git repository, and what it sends, queues,
// approves and stashes is recorded. Included by tests only.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "features/chat/prompt_stash_controller.h"
#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/composer/composer_sources.h"
#include "features/git/git_providers.h"
#include "features/terminal/terminal_tabs_controller.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto::composer_testing {

// Time for the box's own timers; drafts are not kept here.
class StillClock : public ChatClock {
public:
    qint64 nowMicroseconds() const override { return 0; }
    std::shared_ptr<void> after(std::chrono::milliseconds, std::function<void()>) override {
        return std::make_shared<int>(0);
    }
};

struct InputBox {
    testing_support::TestEnvironment env;
    testing_support::GitTestRepository repo{env.root() + QStringLiteral("/shop")};
    GitProviders git{std::make_shared<const GitClient>()};
    TerminalTabsController terminals;
    QWidget window;
    Composer *composer = nullptr;
    ComposerInputs inputs;
    QStringList sent;
    std::vector<std::vector<Attachment>> sentAttachments;
    std::vector<bool> approvals;
    std::unique_ptr<PromptStashController> stash = std::make_unique<PromptStashController>(
        FilePromptStashStore(env.root() + QStringLiteral("/prompt_stash.json")), std::make_shared<StillClock>());
    QStringList toasts;

    explicit InputBox(const std::function<void(ComposerInputs &)> &change = {}) {
        repo.write("README.md", "read me\n");
        repo.write("src/app/main.cc", "int main() {}\n");
        repo.write("src/menu.cc", "menu\n");
        repo.commitAll(QStringLiteral("start"));
        inputs.folder = repo.path();
        inputs.workingDirectory = repo.path();
        inputs.onSubmit = [this](QString text, std::vector<Attachment> attachments) -> QCoro::Task<bool> {
            sent.append(text);
            sentAttachments.push_back(std::move(attachments));
            co_return true;
        };
        if (change)
            change(inputs);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 380, 16, 16);
        composer = new Composer(inputs, {}, std::make_shared<StillClock>(), &window);
        composer->setPromptStash(stash.get());
        QObject::connect(&composer->state(), &ComposerState::toastRequested,
                         [this](const QString &message) { toasts.append(message); });
        column->addWidget(composer);
        composer->setSources(std::make_shared<LiveComposerSources>(git, terminals));
        window.resize(720, 560);
        window.show();
        QApplication::setActiveWindow(&window);
        field()->setFocus();
        settle();
    }
    ~InputBox() {
        // Nothing of the box may outlive the repository it reads.
        delete composer;
    }

    QPlainTextEdit *field() const { return composer->textField(); }
    ComposerState &state() const { return composer->state(); }
    void settle(int rounds = 4) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
    }
    void setInputs(const std::function<void(ComposerInputs &)> &change) {
        change(inputs);
        composer->setInputs(inputs);
        settle();
    }
    // The whole text, with the caret at its end, as if typed.
    void setText(const QString &text) {
        field()->setPlainText(text);
        field()->moveCursor(QTextCursor::End);
        settle();
    }
    void type(const QString &text) {
        field()->setFocus();
        QTest::keyClicks(field(), text);
        settle();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(field(), key, modifiers);
        settle();
    }
    QStringList titles() const {
        QStringList shown;
        for (const SuggestionEntry &entry : state().suggestions())
            shown.append(entry.title);
        return shown;
    }
    QStringList attachmentNames() const {
        QStringList names;
        for (const Attachment &attachment : state().attachments())
            names.append(attachment.name());
        return names;
    }
    // Waits until the suggestions read what the sources brought.
    bool suggestionsShow(const QString &title, int timeoutMs = 10000) {
        return testing_support::waitUntil([&] { return titles().contains(title); }, timeoutMs);
    }
};

}  // namespace pelto::composer_testing
