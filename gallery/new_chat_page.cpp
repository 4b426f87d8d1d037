#include "new_chat_page.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <map>
#include <qcoro/qcorotask.h>

#include "agent/llm/keys/api_keys.h"
#include "agent/llm/keys/secret_store.h"
#include "app/home/appearance_choices.h"
#include "app/home/home_page.h"
#include "app/scope/app_scope.h"
#include "app/shortcuts/app_shortcut_scope.h"
#include "features/chat/file_conversation_store.h"
#include "features/chat/ui/context_button.h"
#include "features/chat/ui/model_picker.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto::gallery {

namespace {

// Keys held in memory, as the keyring would hand them back.
class HeldSecrets : public llm::SecretStore {
public:
    explicit HeldSecrets(std::map<QString, QString> items) : items_(std::move(items)) {}
    QCoro::Task<std::optional<QString>> read(QString name) override {
        const auto it = items_.find(name);
        co_return it == items_.end() ? std::nullopt : std::optional(it->second);
    }
    QCoro::Task<void> write(QString name, QString value) override {
        items_[name] = value;
        co_return;
    }
    QCoro::Task<void> remove(QString name) override {
        items_.erase(name);
        co_return;
    }

private:
    std::map<QString, QString> items_;
};

QCoro::Task<void> settle(QCoro::Task<void> inner, bool *done, QEventLoop *loop) {
    co_await inner;
    *done = true;
    loop->quit();
}

void wait(QCoro::Task<void> task) {
    bool done = false;
    QEventLoop loop;
    QCoro::Task<void> awaited = settle(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

void git(const QString &folder, const QStringList &arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"),
                  QStringList{"-c", "user.name=Gallery", "-c", "user.email=g@example.com"} + arguments);
    process.waitForFinished(10000);
}

Conversation earlierChat() {
    Conversation chat = Conversation::create(QStringLiteral("Tidy the release script"));
    chat.id = QStringLiteral("1767225600000001");
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Tidy the release script.")));
    chat.messages.push_back(ChatMessage(ChatRole::model, QStringLiteral("Done: one step per line now.")));
    return chat;
}

// A question and a reply that reported `tokens` of context, after an earlier exchange.
MessageList filled(qint64 tokens) {
    ChatMessage reply(ChatRole::model, QString());
    reply.contextTokens = tokens;
    // What the reply cost, for the tooltip's usage line.
    reply.usage = TokenUsage{tokens - 2000, 2000, 0, 0};
    reply.cost = 0.42;
    return MessageList({ChatMessage(ChatRole::user, QStringLiteral("Before")), ChatMessage(ChatRole::model, QString()),
                        ChatMessage(ChatRole::user, QStringLiteral("Now")), reply});
}

class Page : public QWidget {
public:
    Page(const QString &state) {
        qputenv("PELTO_DATA_DIR", dir_.path().toUtf8());
        qputenv("HOME", (dir_.path() + QStringLiteral("/home")).toUtf8());
        QDir().mkpath(dir_.path() + QStringLiteral("/home"));
        auto preferences = std::make_shared<Preferences>(dir_.path() + QStringLiteral("/preferences.json"));
        std::map<QString, QString> keys;
        if (state == QLatin1String("starts") || state == QLatin1String("menu") || state == QLatin1String("ring"))
            keys[llm::apiKeyStorageName(AiProvider::anthropic)] = QStringLiteral("sk-ant-gallery");
        if (state == QLatin1String("menu"))
            keys[llm::apiKeyStorageName(AiProvider::openAI)] = QStringLiteral("sk-gallery");
        if (state != QLatin1String("setup")) {
            FileConversationStore seed(*defaultConversationsFolder());
            wait(seed.save({std::make_shared<const Conversation>(earlierChat())}));
        }
        scope_ = std::make_unique<AppScope>(preferences, std::make_shared<HeldSecrets>(keys));
        wait(scope_->aiSettings().setProvider(AiProvider::anthropic));
        wait(scope_->chatController().loaded());
        const QString project = dir_.path() + QStringLiteral("/home/work/storefront");
        QDir().mkpath(project);
        if (state != QLatin1String("setup")) {
            git(project, {"init", "-q", "-b", "main"});
            QFile readme(project + QStringLiteral("/README.md"));
            readme.open(QIODevice::WriteOnly);
            readme.write("A storefront.\n");
            readme.close();
            git(project, {"add", "-A"});
            git(project, {"commit", "-q", "-m", "start"});
            scope_->chatController().setWorkingDirectory(project);
        }
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (state == QLatin1String("ring")) {
            layout->addWidget(rings());
            return;
        }
        auto *page = new HomePage(*scope_);
        layout->addWidget(new AppShortcutScope(page));
        if (state == QLatin1String("settings"))
            QTimer::singleShot(600, page, [this, page] { showAppearanceDialog(page, *scope_); });
    }
    ~Page() override {
        delete layout();
        qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    }

private:
    // The meter as the top bar shows it, at three fills and while summarizing, with its tooltip.
    QWidget *rings() {
        auto *panel = new QWidget;
        auto *grid = new QGridLayout(panel);
        grid->setContentsMargins(32, 32, 32, 32);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(18);
        const std::pair<qint64, bool> cases[] = {{120000, false}, {330000, false}, {390000, false}, {200000, true}};
        int row = 0;
        for (const auto &[tokens, compacting] : cases) {
            auto *button = new ContextButton(scope_->chatController(), &scope_->aiSettings(), panel);
            button->setInputs({filled(tokens), compacting, [] {}});
            auto *label = new QLabel(button->tooltipText(), panel);
            label->setFont(AppTheme::current().text(TextRole::bodySmall).font);
            grid->addWidget(button, row, 0, Qt::AlignTop);
            grid->addWidget(label, row, 1, Qt::AlignTop);
            ++row;
        }
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(row, 1);
        return panel;
    }

    QTemporaryDir dir_;
    std::unique_ptr<AppScope> scope_;
};

}  // namespace

int runNewChatPage(const QString &state, bool dark, QSize size, const QString &shot) {
    AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
    Page page(state);
    const QSize fallback = state == QLatin1String("ring") ? QSize(460, 330) : QSize(1200, 760);
    page.resize(size.width() > 0 && size.height() > 0 ? size : fallback);
    page.move(0, 0);
    page.show();
    if (state == QLatin1String("menu"))
        QTimer::singleShot(600, &page, [&page] {
            if (auto *picker = page.findChild<ModelPicker *>())
                picker->click();
        });
    if (!shot.isEmpty())
        QTimer::singleShot(2000, &page, [&page, shot] {
            // The screen, not the window: an open menu is a window of its own.
            QScreen *screen = page.screen();
            QRect area = page.frameGeometry();
            for (QWidget *shown : QApplication::topLevelWidgets())
                if (shown != &page && shown->isVisible() && shown->inherits("QMenu"))
                    area = area.united(shown->frameGeometry());
            area = area.intersected(screen->geometry());
            screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(shot);
            QApplication::quit();
        });
    return QApplication::exec();
}

}  // namespace pelto::gallery
