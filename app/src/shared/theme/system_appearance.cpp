/*
 * Keeps a copy of the desktop's appearance up to date over D-Bus and picks a theme from it.
 * Starting subscribes to changes and sends four asynchronous reads; answers and change signals
 * both end in the same update step, which applies one setting to a copy and goes on only if
 * something differs. A real change is stored, passed to AppTheme as motion flags and then
 * announced. Without a session bus nothing is subscribed or read, and the defaults stand.
 */
#include "shared/theme/system_appearance.h"

#include "shared/theme/app_theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace pelto {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");

// The portal wraps values in one or two layers of variants, depending on the method and version.
QVariant unwrap(QVariant value) {
    // Peels one layer per round and stops at the first value that isn't a QDBusVariant, so a bare
    // value passes through untouched. The limit of three keeps the loop bounded whatever arrives.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

SystemAppearance::SystemAppearance(QObject *parent) : QObject(parent) {}

void SystemAppearance::start(int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing comes before the reads, so a setting that changes while they are under way is
    // still noticed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(kAppearance, QStringLiteral("color-scheme"), timeoutMs);
    read(kAppearance, QStringLiteral("contrast"), timeoutMs);
    read(kAppearance, QStringLiteral("reduced-motion"), timeoutMs);
    read(kGnomeInterface, QStringLiteral("enable-animations"), timeoutMs);
}

void SystemAppearance::read(const QString &nameSpace, const QString &key, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ReadOne"));
    call << nameSpace << key;
    // The call doesn't block; the answer comes through the event loop. As a child of this object
    // the watcher can't outlive it, and each finished one deletes itself rather than pile up until
    // then.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, nameSpace, key, timeoutMs](auto *w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError()) {
            update(nameSpace, key, unwrap(QVariant::fromValue(reply.value())));
            return;
        }
        // Portals older than ReadOne only have Read, which adds a second variant layer.
        if (reply.error().type() != QDBusError::UnknownMethod)
            return;
        // Only an unknown method leads here; a timeout or another error leaves the setting as it
        // was. The second call gets the full timeout again, so an old portal may take up to twice
        // that long.
        QDBusMessage old = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        old << nameSpace << key;
        auto *w2 = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(old, timeoutMs), this);
        connect(w2, &QDBusPendingCallWatcher::finished, this, [this, nameSpace, key](auto *w) {
            w->deleteLater();
            QDBusPendingReply<QDBusVariant> r = *w;
            if (!r.isError())
                update(nameSpace, key, unwrap(QVariant::fromValue(r.value())));
        });
    });
}

void SystemAppearance::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value) {
    update(nameSpace, key, unwrap(value.variant()));
}

void SystemAppearance::update(const QString &nameSpace, const QString &key, const QVariant &value) {
    // Settings arrive one at a time, so each is laid over what is already known. An answer that
    // matches the current state, such as "no preference" at the start, ends here without a signal.
    Appearance next = appearance_;
    applySetting(next, nameSpace, key, value);
    if (next == appearance_)
        return;
    appearance_ = next;
    // State and motion flags are both set before the signal, so a slot that reads either one sees
    // the new values.
    AppTheme::setMotionFlags(appearance_.disableAnimations, appearance_.reduceMotion);
    emit changed(appearance_);
}

void SystemAppearance::applySetting(Appearance &appearance, const QString &nameSpace, const QString &key,
                                    const QVariant &value) {
    bool ok = false;
    if (nameSpace == kAppearance) {
        // A value that isn't a number leaves the field alone instead of resetting it to 0.
        const uint number = value.toUInt(&ok);
        if (!ok)
            return;
        // color-scheme: 0 no preference, 1 prefer dark, 2 prefer light; contrast: 1 higher;
        // reduced-motion: 1 reduced.
        if (key == QLatin1String("color-scheme"))
            appearance.dark = number == 1;
        else if (key == QLatin1String("contrast"))
            appearance.highContrast = number == 1;
        else if (key == QLatin1String("reduced-motion"))
            appearance.reduceMotion = number == 1;
    } else if (nameSpace == kGnomeInterface && key == QLatin1String("enable-animations")) {
        // The sense is turned round: animations enabled = false gives disableAnimations = true.
        // Values of other types are ignored.
        if (value.userType() == QMetaType::Bool)
            appearance.disableAnimations = !value.toBool();
    }
}

const ThemeData &SystemAppearance::themeFor(ThemeMode mode, const Appearance &appearance) {
    // A fixed mode overrides the desktop's brightness but not its contrast: light mode on a dark,
    // high-contrast desktop gives the high-contrast light theme.
    const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && appearance.dark);
    if (appearance.highContrast)
        return dark ? AppTheme::highContrastDark() : AppTheme::highContrastLight();
    return dark ? AppTheme::dark() : AppTheme::light();
}

}  // namespace pelto
