/*
 * Asks whether to quit while chats are running and returns the answer as a QuitChoice. The
 * constructor fills a ConfirmationFrame and connects its two buttons, each of which stores result_
 * before it ends the dialog. ask() opens the dialog, sleeps until it finishes and returns that
 * result. A dismissal stores nothing, so the caller can tell it from a press on cancel.
 */
#include "features/chat/ui/dialogs/quit_dialog.h"

#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/chat/ui/dialogs/confirmation_frame.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_management_texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/balanced_text.h"

namespace pelto {

namespace {

constexpr int kInset = ConfirmationFrame::kInset;
constexpr int kMostContentHeight = 360;

// A title on one line; one too long for the column ends in an ellipsis, whole in its tooltip.
QLabel *bullet(const QString &title, const TextStyle &style, QWidget *parent) {
    const QString text = QStringLiteral("• ") + title;
    // 440 less an inset of 24 on both sides leaves 392 px. The text is measured in the same font
    // the label gets, otherwise the cut would fall in the wrong place.
    const int room = QuitDialog::kContentWidth - 2 * kInset;
    auto *label = new QLabel(QFontMetrics(style.font).elidedText(text, Qt::ElideRight, room), parent);
    label->setObjectName(QStringLiteral("runningChat"));
    label->setFont(style.font);
    if (label->text() != text)
        label->setToolTip(title);
    return label;
}

}  // namespace

QuitDialog::QuitDialog(QWidget *context, const QStringList &titles) : ModalDialog(context) {
    setObjectName(QStringLiteral("quitDialog"));
    const ThemeData &theme = AppTheme::current();
    const AppLocalizations &l10n = AppLocalizations::current();
    const ChatManagementTexts texts = ChatManagementTexts::current();
    const TextStyle &body = theme.text(TextRole::bodyMedium);

    // The frame lives only as long as this constructor, so its buttons are copied into members
    // below; the widgets stay with the dialog.
    ConfirmationFrame frame(*this, texts.quitTitle(), 10);
    QWidget *inner = frame.body();
    QVBoxLayout *column = frame.column();
    // The message counts all running chats, including those not named below.
    auto *message = new BalancedText(l10n.quitWhileRunningMessage(int(titles.size())), body.font,
                                     theme.scheme().onSurfaceVariant, body.lineHeight, inner);
    message->setObjectName(QStringLiteral("message"));
    message->setLeading(true);
    column->addWidget(message);
    column->addSpacing(12);
    for (qsizetype i = 0; i < std::min<qsizetype>(titles.size(), kNamedChats); ++i)
        column->addWidget(bullet(titles[i], body, inner));
    // Six chats give five bullets and a line for 1 more; exactly five give no such line.
    if (titles.size() > kNamedChats) {
        auto *more = new QLabel(texts.quitMoreChats(int(titles.size() - kNamedChats)), inner);
        more->setObjectName(QStringLiteral("moreChats"));
        more->setFont(body.font);
        more->setStyleSheet(QStringLiteral("color: %1").arg(theme.scheme().onSurfaceVariant.name()));
        column->addWidget(more);
    }
    column->addSpacing(14);
    resume_ = new QCheckBox(texts.quitResumeLabel(), inner);
    resume_->setObjectName(QStringLiteral("resume"));
    resume_->setFont(body.font);
    column->addWidget(resume_);
    // Comes after the last widget is added, since it measures the column, and before the buttons
    // are read, since it creates them.
    frame.finish(l10n.cancel(), texts.quitAction(), kContentWidth, kMostContentHeight);
    cancel_ = frame.decline();
    quit_ = frame.confirm();
    quit_->setObjectName(QStringLiteral("quit"));

    // Cancel answers with both fields false, so a ticked resume box has no effect.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        result_ = QuitChoice{};
        done(false);
    });
    connect(quit_, &QPushButton::clicked, this, [this] {
        result_ = QuitChoice{true, resume_->isChecked()};
        done(true);
    });
}

QCoro::Task<std::optional<QuitChoice>> QuitDialog::ask(QWidget *context, QStringList titles) {
    // If the dialog is destroyed during the wait, for example with its parent, the pointer turns
    // null and the answer is none, the same as for a dismissal.
    QPointer<QuitDialog> dialog = new QuitDialog(context, titles);
    dialog->open();
    dialog->quitButton()->setFocus();
    auto finishing = qCoro(dialog.data(), &ModalDialog::finished);
    co_await finishing;
    if (!dialog)
        co_return std::nullopt;
    co_return dialog->result();
}

}  // namespace pelto
