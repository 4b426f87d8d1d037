#pragma once
// The theme and language choices with the line that explains them, in a dialog the sidebar's
// "Settings" row opens until the settings window holds them.

#include <QWidget>

class QLabel;

namespace pelto {

class AppScope;

class AppearanceChoices : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;

    explicit AppearanceChoices(AppScope &scope, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *description_;
};

// Opens the choices in a dialog over `context`'s window.
void showAppearanceDialog(QWidget *context, AppScope &scope);

}  // namespace pelto
