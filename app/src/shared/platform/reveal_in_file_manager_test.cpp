// Revealing a file asks the desktop's file manager over a session bus of the test's own, where a
// stand-in for the file manager's service notes what it was asked.

#include "shared/platform/reveal_in_file_manager.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

namespace pelto {
namespace {

using testing_support::runTask;

class FileManagerStandIn : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        calls.append(message.interface() + QLatin1Char('.') + message.member());
        arguments = message.arguments();
        // Without a reply the caller's pending call would stay open until its time-out.
        connection.send(message.createReply());
        // True tells Qt that the message was dealt with; on false it would answer with an error of
        // its own.
        return true;
    }
    QStringList calls;
    QList<QVariant> arguments;
};

TEST(RevealInFileManager, AsksTheFileManagerToShowTheItemAndIsQuietWithoutOne) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is installed by scripts/setup";
    testing_support::TestEnvironment environment;
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
               QStringLiteral("--address=unix:dir=") + environment.root()});
    // The daemon prints its address on standard output (descriptor 1), so the first line both
    // shows that it is up and says where to connect.
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    // Has to be set before the first reveal, because Qt opens the session bus connection once and
    // then reuses it.
    environment.setVariable("DBUS_SESSION_BUS_ADDRESS", address);

    // Nothing answers for the file manager yet: no error, nothing shown.
    runTask(revealInFileManager(environment.root() + QStringLiteral("/notes.md")), 10000);

    // A second, named connection plays the file manager, apart from the session connection that
    // the tested code uses.
    QDBusConnection fileManager = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fm"));
    ASSERT_TRUE(fileManager.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    FileManagerStandIn standIn;
    ASSERT_TRUE(fileManager.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &standIn));
    runTask(revealInFileManager(environment.root() + QStringLiteral("/a b#1.md")), 10000);
    EXPECT_EQ(standIn.calls, QStringList{QStringLiteral("org.freedesktop.FileManager1.ShowItems")});
    // The list of URIs and the empty start-up id.
    ASSERT_EQ(standIn.arguments.size(), 2);
    const QString uri =
        QUrl::fromLocalFile(environment.root() + QStringLiteral("/a b#1.md")).toString(QUrl::FullyEncoded);
    EXPECT_EQ(standIn.arguments[0].toStringList(), QStringList{uri});
    // The name holds a space and a `#` because both need encoding; a bare `#` would begin the
    // URI's fragment and cut the name short.
    EXPECT_TRUE(uri.contains(QStringLiteral("a%20b%231.md")));

    // The connection keeps a pointer to `standIn`, so the object is taken off it while it still
    // exists.
    fileManager.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
    bus.terminate();
    bus.waitForFinished();
}

}  // namespace
}  // namespace pelto
