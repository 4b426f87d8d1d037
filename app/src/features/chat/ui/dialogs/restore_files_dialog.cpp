/*
 * Builds a confirmation dialog once from its fields; after that only the blocked text and the
 * state of the confirm button change. Files listed in fromGitHistory stay as they are, so they are
 * left out of both counts and get their own mark and note. The two static functions share
 * answerOf, which opens the dialog and suspends until it finishes, and askFollowing also feeds
 * setBlockedBy whenever the chat controller changes. A dismissal leaves no result and is answered
 * as false.
 */
#include "features/chat/ui/dialogs/restore_files_dialog.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "agent/tools/project_listing.h"
#include "features/chat/chat_controller.h"
#include "features/chat/ui/dialogs/confirmation_frame.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "l10n/app_localizations.h"
#include "l10n/restore_texts.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

QLabel *paragraph(const QString &text, const QColor &colour, QWidget *parent, const char *name) {
    const TextStyle &body = AppTheme::current().text(TextRole::bodyMedium);
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setFont(body.font);
    // Titles of chats end up in these texts, so plain text keeps markup inside a title from being
    // rendered.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1").arg(colour.name()));
    return label;
}

// For the rich-text file lines; the text is escaped here so that only the colour is markup.
QString span(const QString &text, const QColor &colour) {
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour.name(), text.toHtmlEscaped());
}

// Opens the dialog with the safe answer focused and waits for the user.
QCoro::Task<bool> answerOf(QPointer<RestoreFilesDialog> dialog) {
    dialog->open();
    dialog->cancelButton()->setFocus();
    auto finishing = qCoro(dialog.data(), &ModalDialog::finished);
    co_await finishing;
    // The dialog can be gone when the wait ends, so the guarded pointer is tested before the
    // result is read.
    co_return dialog && dialog->result().value_or(false);
}

QStringList titlesOf(const std::vector<ConversationPtr> &chats) {
    QStringList titles;
    for (const ConversationPtr &chat : chats)
        titles.append(chat->title);
    return titles;
}

}  // namespace

RestoreFilesDialog::RestoreFilesDialog(QWidget *context, RestoreFilesDialogFields fields)
    : ModalDialog(context), fields_(std::move(fields)) {
    setObjectName(QStringLiteral("restoreFilesDialog"));
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const AppLocalizations &l10n = AppLocalizations::current();
    const RestoreTexts texts = RestoreTexts::current();

    ConfirmationFrame frame(*this, texts.restoreFilesTitle(), 12);
    QWidget *inner = frame.body();
    QVBoxLayout *column = frame.column();
    const int restored = restoredCount();
    if (restored > 0) {
        // An edit that will be sent takes precedence over a checkpoint when both are set.
        const QString text = fields_.andSend      ? l10n.rewindFilesMessage(restored)
                             : fields_.checkpoint ? l10n.restoreCheckpointMessage(restored)
                                                  : l10n.restoreFilesMessage(restored);
        message_ = paragraph(text, scheme.onSurfaceVariant, inner, "message");
        column->addWidget(message_);
    }
    if (!fields_.fromGitHistory.isEmpty()) {
        // When git keeps every file there is no message above, and the note starts the column
        // without a gap.
        if (message_)
            column->addSpacing(8);
        historyNote_ = paragraph(l10n.restoreFilesFromHistoryNote(int(fields_.fromGitHistory.size())),
                                 scheme.onSurfaceVariant, inner, "historyNote");
        column->addWidget(historyNote_);
    }
    // Created even when no chat is in the way, because setBlockedBy may have to fill it while the
    // dialog is open.
    blocked_ = paragraph(QString(), scheme.error, inner, "blocked");
    // Its space above goes with it while no chat is in the way.
    blocked_->setContentsMargins(0, 8, 0, 0);
    column->addWidget(blocked_);
    if (const int warned = warnedCount(); warned > 0) {
        column->addSpacing(8);
        warning_ = paragraph(l10n.restoreFilesEditedWarning(warned), scheme.error, inner, "edited");
        column->addWidget(warning_);
    }
    column->addSpacing(12);
    const QFont mono = toolCallMonoFont(12);
    for (const FileSnapshot &file : fields_.files) {
        QString line = tools::pathRelativeTo(fields_.folder, file.path).toHtmlEscaped();
        const bool kept = fields_.fromGitHistory.contains(file.path);
        // A snapshot without text stands for a file that did not exist at the restore point, so
        // going back deletes it, unless git's version is kept.
        if (!file.text && !kept)
            line += QStringLiteral("&nbsp;&nbsp;") + span(texts.deletedCreatedByAi(), scheme.error);
        // Being kept wins over being edited outside, since a kept file is not overwritten. A file
        // that is both created by the chat and edited outside gets two marks, one from each check.
        if (kept)
            line += QStringLiteral("&nbsp;&nbsp;") + span(texts.keptFromGitHistory(), scheme.onSurfaceVariant);
        else if (fields_.editedOutside.contains(file.path))
            line += QStringLiteral("&nbsp;&nbsp;") + span(texts.changedOutsideChat(), scheme.error);
        auto *label = new QLabel(line, inner);
        label->setObjectName(QStringLiteral("file"));
        label->setTextFormat(Qt::RichText);
        label->setFont(mono);
        label->setWordWrap(true);
        label->setToolTip(file.path);
        label->setContentsMargins(0, 1, 0, 1);
        column->addWidget(label);
        files_.append(label);
    }
    column->addStretch();
    frame.finish(l10n.cancel(), fields_.andSend ? texts.restoreAndSend() : texts.restoreFilesAction(), kContentWidth,
                 kMostBodyHeight);
    cancel_ = frame.decline();
    confirm_ = frame.confirm();
    confirm_->setObjectName(QStringLiteral("confirm"));
    // Writes to both the blocked label and the confirm button, so it can run only once the frame
    // has handed over its buttons.
    showBlocked();

    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Set before the dialog closes, so that whoever waits for it to finish finds the answer.
        result_ = false;
        done(false);
    });
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (!canConfirm())
            return;
        result_ = true;
        done(true);
    });
}

// With five files of which one is in fromGitHistory this gives 4.
int RestoreFilesDialog::restoredCount() const {
    int count = 0;
    for (const FileSnapshot &file : fields_.files)
        if (!fields_.fromGitHistory.contains(file.path))
            ++count;
    return count;
}

// Counts over editedOutside, not over the files: three edited paths with one of them kept give 2.
int RestoreFilesDialog::warnedCount() const {
    int count = 0;
    for (const QString &path : fields_.editedOutside)
        if (!fields_.fromGitHistory.contains(path))
            ++count;
    return count;
}

// A plain restore needs at least one file that goes back. An edit may go on with none, because its
// message is still to be sent. A chat in the way stops both.
bool RestoreFilesDialog::canConfirm() const {
    return fields_.blockedBy.isEmpty() && (restoredCount() >= 1 || fields_.andSend);
}

void RestoreFilesDialog::setBlockedBy(const QStringList &titles) {
    // This runs on every change of the chat controller, so an equal list returns before any new
    // layout.
    if (titles == fields_.blockedBy)
        return;
    fields_.blockedBy = titles;
    showBlocked();
    relayOut();
}

void RestoreFilesDialog::showBlocked() {
    const QStringList &titles = fields_.blockedBy;
    blocked_->setText(titles.isEmpty()
                          ? QString()
                          : AppLocalizations::current().restoreFilesBlocked(
                                int(titles.size()), titles.join(RestoreTexts::current().chatTitleSeparator())));
    blocked_->setVisible(!titles.isEmpty());
    confirm_->setEnabled(canConfirm());
}

QString RestoreFilesDialog::messageText() const { return message_ ? message_->text() : QString(); }
QString RestoreFilesDialog::historyNoteText() const { return historyNote_ ? historyNote_->text() : QString(); }
// Asks isHidden rather than isVisible, because a label in a dialog that was not opened yet is not
// visible even when it has something to say.
QString RestoreFilesDialog::blockedText() const { return blocked_->isHidden() ? QString() : blocked_->text(); }
QString RestoreFilesDialog::warningText() const { return warning_ ? warning_->text() : QString(); }

// Turns each label's markup back into the text a user reads, with ordinary spaces before the
// marks.
QStringList RestoreFilesDialog::fileLines() const {
    QStringList lines;
    for (const QLabel *label : files_) {
        QTextDocument document;
        document.setHtml(label->text());
        lines.append(document.toPlainText().replace(QChar::Nbsp, u' '));
    }
    return lines;
}

QCoro::Task<bool> RestoreFilesDialog::ask(QWidget *context, RestoreFilesDialogFields fields) {
    // Nothing follows the chats here, so blockedBy stays as the caller passed it.
    QCoro::Task<bool> answering = answerOf(new RestoreFilesDialog(context, std::move(fields)));
    co_return co_await answering;
}

QCoro::Task<bool> RestoreFilesDialog::askFollowing(QWidget *context, ChatController &chats, QString chatId,
                                                   RestoreFilesDialogFields fields) {
    fields.blockedBy = titlesOf(chats.runningChatsSharing(chatId, fields.files));
    // Copied before the fields are moved into the dialog; the connection below needs the files for
    // each later lookup.
    const std::vector<FileSnapshot> files = fields.files;
    QPointer<RestoreFilesDialog> dialog = new RestoreFilesDialog(context, std::move(fields));
    // The dialog is the receiver, so the connection ends with it, and the controller is the
    // sender, so its reference is valid whenever this runs.
    QObject::connect(&chats, &ChatController::changed, dialog.data(), [dialog, &chats, chatId, files] {
        if (dialog)
            dialog->setBlockedBy(titlesOf(chats.runningChatsSharing(chatId, files)));
    });
    QCoro::Task<bool> answering = answerOf(dialog);
    co_return co_await answering;
}

}  // namespace pelto
