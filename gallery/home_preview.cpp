#include "home_preview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "agent/llm/keys/secret_store.h"
#include "app/home/home_page.h"
#include "app/scope/app_scope.h"
#include "app/shortcuts/app_shortcut_scope.h"
#include "features/chat/file_conversation_store.h"
#include "shared/widgets/modal_dialog.h"
#include "shared/widgets/toast.h"

#include <QPlainTextEdit>

namespace pelto::gallery {

namespace {

// Nothing is kept: the preview has no keys.
class NoSecrets : public llm::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

QCoro::Task<void> finish(QCoro::Task<void> inner, bool *done, QEventLoop *loop) {
    co_await inner;
    *done = true;
    loop->quit();
}

// Runs the event loop until the task is done: the preview is made before the window shows.
void wait(QCoro::Task<void> task) {
    bool done = false;
    QEventLoop loop;
    QCoro::Task<void> awaited = finish(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

Conversation sampleChat(const QString &id, const QString &title, int from) {
    Conversation chat = Conversation::create(title);
    chat.id = id;
    const QStringList lines = {
        QStringLiteral("Can you look at why the build fails on a clean checkout?"),
        QStringLiteral("The build fails because the generated header is read before it is written. The "
                       "rule that makes it runs in a later step, so a clean tree has no copy yet."),
        QStringLiteral("Move the rule before the library then, and keep the old name working."),
        QStringLiteral("Done: the rule now runs first, and the old name still points to the new file.\n\n"
                       "- `gen/version.h` is written before **any** source reads it\n"
                       "- the old target `version_header` still works\n\n"
                       "```cmake\nadd_dependencies(core generate_version)\n```\n\n"
                       "A clean checkout builds, and the tests pass."),
    };
    for (int i = 0; i < 12; ++i) {
        ChatMessage message(i % 2 ? ChatRole::model : ChatRole::user, lines[(i + from) % lines.size()]);
        // Replies report their tokens, so the context ring and the usage line have something to show.
        if (message.role == ChatRole::model)
            message.usage = TokenUsage{24000 + i * 9000, 700 + i * 40};
        chat.messages.push_back(std::move(message));
    }
    // The last reply changed a file on its way, so its card and diff show.
    ToolCall edit;
    edit.request = Json{{"toolRequest",
                         {{"ref", "call-1"},
                          {"name", "editFile"},
                          {"input", {{"path", "CMakeLists.txt"}, {"oldString", "add_library(core)"}}}}}};
    edit.round = 1;
    edit.output = Json{{"ok", true}};
    edit.diff = QStringLiteral(
        "--- a/CMakeLists.txt\n+++ b/CMakeLists.txt\n@@ -3,3 +3,4 @@\n project(app)\n"
        "-add_library(core src/core.cpp)\n+add_library(core src/core.cpp)\n"
        "+add_dependencies(core generate_version)\n install(TARGETS core)\n");
    chat.messages.back().toolCalls.push_back(edit);
    return chat;
}

void say(const char *line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void undoToast(QWidget *context) {
    ToastOptions options;
    options.actionLabel = QStringLiteral("Undo");
    options.onAction = [] { say("undone"); };
    options.undo = true;
    showToast(context, QStringLiteral("Archived a chat"), options);
}

// Prints every press and release of Z the window gets, with whether the system called it a repeat.
class KeyLog : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Z)
                std::printf("z %s%s\n", event->type() == QEvent::KeyPress ? "press" : "release",
                            key->isAutoRepeat() ? " (repeat)" : "");
            std::fflush(stdout);
        }
        return false;
    }
};

class Preview : public QWidget {
public:
    Preview(const QString &panel, int panels, bool probe) {
        qputenv("PELTO_DATA_DIR", dir_.path().toUtf8());
        auto preferences = std::make_shared<Preferences>(dir_.path() + QStringLiteral("/preferences.json"));
        FileConversationStore seed(*defaultConversationsFolder());
        std::vector<ConversationPtr> chats = {
            std::make_shared<const Conversation>(
                sampleChat(QStringLiteral("1767225600000002"), QStringLiteral("Fix the clean build"), 0)),
            std::make_shared<const Conversation>(
                sampleChat(QStringLiteral("1767225600000001"), QStringLiteral("Release notes for 2.4"), 1)),
        };
        wait(seed.save(chats));
        scope_ = std::make_unique<AppScope>(preferences, std::make_shared<NoSecrets>());
        if (panels > 4) {
            wait(scope_->shownFeatures().setShown(AppFeature::simulator, true));
            wait(scope_->shownFeatures().setShown(AppFeature::android, true));
        }
        wait(scope_->chatController().loaded());
        scope_->chatController().select(chats.front()->id);
        wait(scope_->chatController().loadMessages(chats.front()->id));
        auto *page = new HomePage(*scope_);
        std::vector<InspectorPanel> offered = {InspectorPanel::session, InspectorPanel::files, InspectorPanel::changes,
                                               InspectorPanel::history};
        if (panels > 4)
            offered.insert(offered.end(), {InspectorPanel::browser, InspectorPanel::simulator, InspectorPanel::android,
                                           InspectorPanel::computer});
        page->setOfferedPanels(offered);
        page->setSidePanel(inspectorPanelNamed(panel));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *keys = new AppShortcutScope(page);
        layout->addWidget(keys);
        if (probe)
            listen(page, keys);
    }

    void listen(HomePage *page, AppShortcutScope *keys) {
        page->bindShortcut(AppShortcut::commandPalette, [] { say("palette"); });
        keys->add([this, page](QKeyEvent &event) {
            if (event.type() != QEvent::KeyPress || event.modifiers() != Qt::NoModifier)
                return false;
            switch (event.key()) {
            case Qt::Key_F5: {
                // A field that takes the focus and goes, as a closed panel's would.
                auto *passing = new QLineEdit(page);
                passing->show();
                passing->setFocus();
                QTimer::singleShot(300, passing, [passing] {
                    passing->deleteLater();
                    say("field removed");
                });
            }
                return true;
            case Qt::Key_F6:
                AppShortcutScope::maybeOf(page)->add([](QKeyEvent &pressed) {
                    if (!shortcutAccepts(AppShortcut::commandPalette, pressed))
                        return false;
                    say("later handler");
                    return true;
                });
                return true;
            case Qt::Key_F7:
                undoToast(page);
                return true;
            case Qt::Key_F9:
                QTimer::singleShot(500, page, [page] { undoToast(page); });
                return true;
            case Qt::Key_F8: {
                auto *dialog = new ModalDialog(this);
                dialog->open();
                say("dialog open");
                return true;
            }
            default:
                return false;
            }
        });
        qApp->installEventFilter(new KeyLog(this));
        say("ready");
    }
    ~Preview() override {
        delete layout();
        qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<AppScope> scope_;
};

}  // namespace

QWidget *makeHomePreview(const QString &panel, int panels, bool probe) { return new Preview(panel, panels, probe); }

}  // namespace pelto::gallery
