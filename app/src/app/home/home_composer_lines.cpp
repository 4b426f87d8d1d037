#include "app/home/home_composer_lines.h"

#include <QWidget>

#include "agent/llm/settings/ai_settings_controller.h"
#include "agent/tools/terminal_command.h"
#include "features/chat/chat_controller.h"
#include "features/project/project_notes.h"
#include "l10n/composer_input_texts.h"
#include "shared/core/file_system_error.h"
#include "shared/widgets/toast.h"

namespace pelto {

HomeComposerLines::HomeComposerLines(QWidget *page, ChatController &chats, llm::AiSettingsController &settings,
                                     std::function<void()> refreshGit)
    : page_(page), chats_(chats), settings_(settings), refreshGit_(std::move(refreshGit)) {}

void HomeComposerLines::give(ComposerInputs &inputs, QWidget *page, ChatController &chats,
                             llm::AiSettingsController &settings, std::function<void()> refreshGit) {
    const auto lines = std::make_shared<HomeComposerLines>(page, chats, settings, std::move(refreshGit));
    inputs.onShellCommand = [lines](QString command) { return lines->onShellCommand(std::move(command)); };
    if (inputs.folder)
        inputs.onAddNote = [lines](QString note) { return lines->onAddNote(std::move(note)); };
}

QCoro::Task<std::optional<Attachment>> HomeComposerLines::onShellCommand(QString command) {
    const QPointer<QWidget> page = page_;
    const std::function<void()> refreshGit = refreshGit_;
    const qint64 seconds = std::max<qint64>(1, settings_.settings().commandTimeoutSeconds);
    tools::TerminalCommandOptions options;
    options.folder = chats_.state().workingDirectory();
    QCoro::Task<Json> running = tools::runTerminalCommand(command, std::chrono::seconds(seconds), std::move(options));
    const Json result = co_await running;
    if (!page)
        co_return std::nullopt;
    if (refreshGit)
        refreshGit();
    if (result.is_object()) {
        const auto error = result.find("error");
        if (error != result.end() && error->is_string()) {
            showToast(page, ComposerInputTexts::current().couldNotRunCommand(error->get<QString>()));
            co_return std::nullopt;
        }
    }
    co_return Attachment::commandOutput(command, result);
}

QCoro::Task<bool> HomeComposerLines::onAddNote(QString note) {
    const QPointer<QWidget> page = page_;
    const std::function<void()> refreshGit = refreshGit_;
    const ComposerInputTexts texts = ComposerInputTexts::current();
    const std::optional<QString> folder = chats_.state().workingDirectory();
    if (!folder) {
        showToast(page, texts.chooseFolderFirst);
        co_return false;
    }
    QString file;
    try {
        QCoro::Task<QString> adding = addProjectNote(*folder, note);
        file = co_await adding;
    } catch (const FileSystemError &error) {
        if (page)
            showToast(page, texts.couldNotSaveNote(error.reason().isEmpty() ? error.message() : error.reason()));
        co_return false;
    }
    if (!page)
        co_return true;
    showToast(page, texts.addedTo(file));
    if (refreshGit)
        refreshGit();
    co_return true;
}

}  // namespace pelto
