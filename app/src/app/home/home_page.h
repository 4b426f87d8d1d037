#pragma once

#include <QWidget>

class QLabel;

namespace pelto {

class AppScope;

// The first screen of the app: the home workspace. For now the app's mark and name, with the theme
// and language choices below them.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(AppScope &scope, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *title_;
    QLabel *description_;
};

}  // namespace pelto
