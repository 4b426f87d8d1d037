#pragma once

#include <QWidget>

namespace pelto {

class BalancedText;

// The first screen of the app: the home workspace.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);

    // A sentence under the app's name about something the user should know for the whole run,
    // such as this copy of the app not saving chats.
    void showNotice(const QString &text);

private:
    BalancedText *notice_;
};

}  // namespace pelto
