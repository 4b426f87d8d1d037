#pragma once

#include <QFrame>
#include <QList>

class QLabel;
class QPushButton;

namespace pelto {

class LanguageController;
class ThemeModeController;

// The theme and language choices, as the settings window will show them: two rows of segments that
// call their controllers and follow them. The home page shows them until that window exists.
class AppearanceCard : public QFrame {
    Q_OBJECT
public:
    AppearanceCard(ThemeModeController &theme, LanguageController &language, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void follow();

    ThemeModeController &theme_;
    LanguageController &language_;
    QLabel *themeLabel_;
    QLabel *languageLabel_;
    QList<QPushButton *> themeSegments_;
    QList<QPushButton *> languageSegments_;
};

}  // namespace pelto
