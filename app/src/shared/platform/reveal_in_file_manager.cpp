#include "shared/platform/reveal_in_file_manager.h"

#include "l10n/app_localizations.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace pelto {

namespace {
// A file manager that is being started by the bus answers within this; a hung one is given up on.
constexpr int kTimeoutMs = 5000;
}  // namespace

QCoro::Task<void> revealInFileManager(const QString &path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The items as URIs, and no start-up notification id.
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)}
         << QString();
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, kTimeoutMs));
    if (!watcher->isFinished()) {
        auto finished = qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
        co_await finished;
    }
}

QString revealInFileManagerLabel(const AppLocalizations &texts) { return texts.revealInFileManager(); }

}  // namespace pelto
