#include "features/chat/ui/dialogs/quit_dialog.h"

#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/chat_management_texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/balanced_text.h"

namespace pelto {

namespace {

constexpr int kInset = 24;
constexpr int kMostContentHeight = 360;

// A title on one line; one too long for the column ends in an ellipsis, whole in its tooltip.
QLabel *bullet(const QString &title, const TextStyle &style, QWidget *parent) {
    const QString text = QStringLiteral("• ") + title;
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

    auto *frame = new QWidget(card());
    auto *outer = new QVBoxLayout(frame);
    outer->setContentsMargins(0, 22, 0, kInset);
    outer->setSpacing(0);
    auto *heading = new QLabel(texts.quitTitle(), frame);
    heading->setFont(theme.text(TextRole::titleMedium).font);
    heading->setContentsMargins(kInset, 0, kInset, 0);
    outer->addWidget(heading);
    outer->addSpacing(10);

    auto *scroll = new QScrollArea(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(kInset, 0, kInset, 0);
    column->setSpacing(0);
    auto *message = new BalancedText(l10n.quitWhileRunningMessage(int(titles.size())), body.font,
                                     theme.scheme().onSurfaceVariant, body.lineHeight, inner);
    message->setObjectName(QStringLiteral("message"));
    message->setLeading(true);
    column->addWidget(message);
    column->addSpacing(12);
    for (qsizetype i = 0; i < std::min<qsizetype>(titles.size(), kNamedChats); ++i)
        column->addWidget(bullet(titles[i], body, inner));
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
    scroll->setWidget(inner);
    // As tall as the content up to a bound; beyond it the content scrolls.
    const int contentHeight =
        column->hasHeightForWidth() ? column->totalHeightForWidth(kContentWidth) : inner->sizeHint().height();
    scroll->setMinimumHeight(std::min(contentHeight, kMostContentHeight));
    outer->addWidget(scroll, 1);
    outer->addSpacing(22);

    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(kInset, 0, kInset, 0);
    buttons->setSpacing(8);
    buttons->addStretch();
    cancel_ = new QPushButton(l10n.cancel(), frame);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    quit_ = new QPushButton(texts.quitAction(), frame);
    quit_->setObjectName(QStringLiteral("quit"));
    quit_->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(cancel_);
    buttons->addWidget(quit_);
    outer->addLayout(buttons);
    content()->addWidget(frame);
    setPreferredCardWidth(kContentWidth);
    setMaximumCardSize(QSize(kContentWidth, 16777215));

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
