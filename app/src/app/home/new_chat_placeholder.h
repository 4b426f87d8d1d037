#pragma once

#include <QWidget>

class QLabel;

namespace pelto {

class AppScope;
class BalancedText;

// What the chat pane shows while no chat is selected, until the new-chat screen takes its place:
// the app's mark and name, with the theme and language choices below them.
class NewChatPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit NewChatPlaceholder(AppScope &scope, QWidget *parent = nullptr);

    // A sentence under the app's name about something the user should know for the whole run,
    // such as this copy of the app not saving chats.
    void showNotice(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *title_;
    QLabel *description_;
    BalancedText *notice_;
};

}  // namespace pelto
