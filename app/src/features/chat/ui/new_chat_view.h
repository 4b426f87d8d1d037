#pragma once
// What the chat area shows while no chat is selected: an empty chat waiting for its first message.
// It greets the user by the hour, walks a first-time user through the setup steps, points out a
// missing API key and offers quick starts. From a window 800 px wide it holds the composer in its
// own column, a little above the middle; in a narrower one the composer stays in the chat's bottom
// frame under it. Everything it shows is worked out again from its sources on each change.

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/ui/chat_setup_sources.h"

class QBoxLayout;
class QStackedLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace pelto {

class AppMark;
class BalancedText;
class GitStatusContainer;
class RaisedCenter;
class SetupSteps;
class SuggestionChip;

// The chips that start a chat in a project: "Review changes" in a git repository, then three
// suggestions. Nothing without a project folder.
class QuickStarts : public QWidget {
    Q_OBJECT
public:
    QuickStarts(ChatSetupSources sources, std::function<void(QString)> suggest, std::function<void()> review,
                QWidget *parent = nullptr);

    // The chips' labels in order; empty without a project folder.
    QStringList labels() const;
    // Whether the view lets the chips show at all: not beside the setup steps or the key prompt.
    void setAllowed(bool allowed);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void watchFolder(const std::optional<QString> &folder);

    ChatSetupSources sources_;
    std::function<void(QString)> suggest_;
    std::function<void()> review_;
    std::shared_ptr<GitStatusContainer> status_;
    std::optional<QString> folder_;
    std::optional<std::pair<QString, bool>> shown_;  // the folder and whether it is a repository
    QWidget *row_ = nullptr;
    bool allowed_ = true;
};

class NewChatView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 800;
    static constexpr int kColumnWidth = 720;

    using Clock = std::function<QDateTime()>;

    // `composerFrame` gives the frame the composer sits in under an open chat; the view borrows it
    // while wide and shown, and puts it back where it was otherwise. `suggest` receives a text for
    // the composer, `review` runs the review command. `clock` tells the local time of the greeting.
    NewChatView(ChatSetupSources sources, std::function<QWidget *()> composerFrame,
                std::function<void(QString)> suggest, std::function<void()> review, Clock clock = {},
                QWidget *parent = nullptr);
    ~NewChatView() override;

    // The greeting for a local time.
    static QString greetingAt(const QTime &time);

    // A sentence for the whole run under the heading, such as this copy of the app not saving chats.
    void showNotice(const QString &text);

    bool wide() const { return wide_; }
    bool holdsComposer() const;
    bool needsKey() const { return needsKey_; }
    QString greeting() const;
    SetupSteps *setupSteps() const { return setup_; }
    QuickStarts *quickStarts() const { return quickStarts_; }
    QWidget *keyPrompt() const { return keyPrompt_; }
    QPushButton *keyButton() const { return keyButton_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void place();
    void borrowFrame();
    void returnFrame();
    void restyle();

    ChatSetupSources sources_;
    std::function<QWidget *()> composerFrame_;
    std::function<void(QString)> suggest_;
    std::function<void()> review_;
    Clock clock_;

    bool wide_ = true;
    bool needsKey_ = false;
    bool built_ = false;
    QPointer<QWidget> watchedWindow_;
    // Where the borrowed frame came from, to put it back in the same place.
    QPointer<QWidget> frame_;
    QPointer<QWidget> frameParent_;
    QPointer<QBoxLayout> frameLayout_;
    int frameIndex_ = -1;
    bool frameWasHidden_ = false;

    QWidget *column_;
    QWidget *narrowColumn_;
    QWidget *heading_;
    AppMark *mark_;
    QLabel *greeting_;
    BalancedText *notice_;
    QWidget *keyPrompt_;
    QLabel *keyLine_;
    QPushButton *keyButton_;
    SetupSteps *setup_ = nullptr;
    QWidget *composerSlot_;
    QVBoxLayout *composerSlotLayout_;
    QuickStarts *quickStarts_;
    QList<QWidget *> placed_;
    QWidget *placedIn_ = nullptr;
    QStackedLayout *stack_;
    RaisedCenter *raised_ = nullptr;
    QScrollArea *scroll_ = nullptr;
};

}  // namespace pelto
