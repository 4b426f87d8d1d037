#pragma once
// The root view of the app. It takes the theme and the language from their settings (the desktop's
// look and language while a setting says "system"), applies a change at once to every open screen,
// and wraps the screens in the app's chain of wrappers.

#include <QWidget>

namespace pelto {

class AppScope;
class HomePage;
class SystemAppearance;
class WindowFrame;

class MainApp : public QWidget {
    Q_OBJECT
public:
    explicit MainApp(AppScope &scope, QWidget *parent = nullptr);

    WindowFrame *frame() const { return frame_; }
    HomePage *home() const { return home_; }

private:
    void applyTheme();
    void applyLanguage();
    void settingNotSaved(const QString &error);

    AppScope &scope_;
    SystemAppearance *appearance_;
    HomePage *home_;
    WindowFrame *frame_;
};

}  // namespace pelto
