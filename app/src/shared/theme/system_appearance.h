#pragma once

#include <QDBusVariant>
#include <QObject>

namespace pelto {

class ThemeData;

// What the desktop says about the look it wants.
struct Appearance {
    bool dark = false;
    bool highContrast = false;
    bool reduceMotion = false;
    bool disableAnimations = false;
    bool operator==(const Appearance &) const = default;
};

// The theme mode of the app's setting: follow the system, or a fixed brightness.
enum class ThemeMode { system, light, dark };

// Reads the desktop's appearance from the settings portal over D-Bus (colour scheme, contrast,
// reduced motion, the desktop's animation switch) and follows its changes. Without a portal,
// which is the usual case on a bare X server, the appearance stays light with motion on.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    explicit SystemAppearance(QObject *parent = nullptr);

    // Starts reading; `changed` follows when the answers arrive. Gives up on a silent bus after `timeoutMs`.
    void start(int timeoutMs = 1500);
    const Appearance &appearance() const { return appearance_; }

    // One of the four themes for a mode and an appearance; the high-contrast pair while contrast is on.
    static const ThemeData &themeFor(ThemeMode mode, const Appearance &appearance);

    // The portal's values as this reader takes them (exposed so they can be checked without a bus).
    static void applySetting(Appearance &appearance, const QString &nameSpace, const QString &key,
                             const QVariant &value);

signals:
    void changed(const pelto::Appearance &appearance);

private slots:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &nameSpace, const QString &key, int timeoutMs);
    void update(const QString &nameSpace, const QString &key, const QVariant &value);

    Appearance appearance_;
};

}  // namespace pelto
