#pragma once

#include <QMainWindow>

namespace pelto::gallery {

// The four themes by the names the gallery takes on its command line.
enum class ThemeChoice { light, dark, highContrastLight, highContrastDark };

// A window that shows every control of the UI kit in one theme and language, so the kit can be
// looked at (and photographed) as a whole.
class GalleryWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit GalleryWindow(ThemeChoice theme);

    // Opens one of the kit's overlays over the gallery: "viewer", "viewer-zoomed", "viewer-failed",
    // "dialog", "quickpick", "toast".
    void openOverlay(const QString &name);
    // Switches the whole gallery to another theme.
    void showTheme(ThemeChoice theme) { applyTheme(theme); }

private:
    void rebuild();
    void applyTheme(ThemeChoice theme);
    QWidget *buildSidebar();
    QWidget *buildContent();

    ThemeChoice theme_;
    int sidebarWidth_ = 232;
};

}  // namespace pelto::gallery
