// Reply notices on a private session bus, with a stand-in notification server written with
// python3-dbus that prints every call it gets, and the loopback server as the model: a finished
// reply, a failed one, an approval notice closed once answered, clicking a notice, the setting
// off, and no server at all.
#include "app/notifications/reply_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "app/notifications/local_system_notifier.h"
#include "features/chat/chat_controller_test_support.h"
#include "features/settings/switch_preference_controller.h"
#include "shared/core/app_log.h"

namespace pelto {
namespace {

using namespace chat_testing;
using testing_support::runTask;
using testing_support::waitUntil;
using namespace testing_support;

constexpr char kPython[] = "/usr/bin/python3";

// Answers as a desktop's notification server would and prints each call as one JSON line.
constexpr char kStandIn[] = R"PY(
import json, sys, dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.Notifications", bus)
def say(*parts):
    print(json.dumps(parts), flush=True)
class Server(dbus.service.Object):
    next_id = 0
    @dbus.service.method("org.freedesktop.Notifications", in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions"]
    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        if replaces == 0:
            Server.next_id += 1
            replaces = Server.next_id
        say("Notify", int(replaces), str(summary), str(body))
        return replaces
    @dbus.service.method("org.freedesktop.Notifications", in_signature="u", out_signature="")
    def CloseNotification(self, id):
        say("Close", int(id))
    @dbus.service.method("test.StandIn", in_signature="u", out_signature="")
    def Click(self, id):
        self.ActionInvoked(id, "default")
    @dbus.service.signal("org.freedesktop.Notifications", signature="us")
    def ActionInvoked(self, id, key):
        pass
Server(bus, "/org/freedesktop/Notifications")
say("ready")
GLib.MainLoop().run()
)PY";

// A reply that ends with `text`.
ScriptedResponse answer(const QString &text) { return anthropicAnswer(text); }

struct Desktop {
    testing_support::TestEnvironment environment;
    QProcess bus;
    QProcess server;
    QString address;
    QStringList calls;

    bool start(bool withServer) {
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                   QStringLiteral("--address=unix:dir=") + environment.root()});
        if (!bus.waitForReadyRead(10000))
            return false;
        address = QString::fromUtf8(bus.readLine().trimmed());
        if (!withServer)
            return true;
        const QString script = environment.writeFile("stand_in.py", kStandIn);
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        // Only the child process gets the private address through its environment; the test itself
        // connects to it by address and leaves its own environment alone.
        variables.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        server.setProcessEnvironment(variables);
        server.start(QString::fromLatin1(kPython), {script});
        return waitFor(QStringLiteral("[\"ready\"]"));
    }
    ~Desktop() {
        // Qt keeps named connections for the whole process. Without this the next test would get
        // the old connection back under the same name instead of one to its own bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        server.kill();
        server.waitForFinished();
        bus.terminate();
        bus.waitForFinished();
    }
    // A second call returns the connection already open under this name, so the notifier and
    // click() share one.
    QDBusConnection connection() { return QDBusConnection::connectToBus(address, QStringLiteral("desktop")); }
    void read() {
        // Only whole lines are taken; the start of a line still being written stays in the buffer
        // for the next read.
        while (server.canReadLine())
            calls << QString::fromUtf8(server.readLine().trimmed());
    }
    // Looks for the exact line among all calls since the start, so one that came in before the
    // wait counts too. The text must match what Python's json.dumps prints, with a blank after
    // each comma.
    bool waitFor(const QString &call) {
        return waitUntil(
            [&] {
                server.waitForReadyRead(10);
                read();
                return calls.contains(call);
            },
            20000);
    }
    QStringList notifies() {
        read();
        return calls.filter(QStringLiteral("Notify"));
    }
    void click(uint id) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                           QStringLiteral("/org/freedesktop/Notifications"),
                                                           QStringLiteral("test.StandIn"), QStringLiteral("Click"));
        call << id;
        connection().call(call);
    }
};

bool toolsAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() &&
           QFile::exists(QString::fromLatin1(kPython));
}

// The whole chain for one test: chat controller, setting, notifier on the private bus, and the
// object under test. The notices hold references to the other three, so they are made last and
// destroyed first; the notifier goes next, while its bus connection is still open.
struct Notices {
    ChatScope scope;
    Desktop desktop;
    std::unique_ptr<NotificationsController> enabled;
    std::unique_ptr<LocalSystemNotifier> notifier;
    std::unique_ptr<ReplyNotifications> notices;

    explicit Notices(bool withServer = true) {
        // An expectation, since GoogleTest's fatal assertions return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(desktop.start(withServer));
        enabled = std::make_unique<NotificationsController>(scope.preferences);
        notifier = std::make_unique<LocalSystemNotifier>(desktop.connection());
        scope.start();
        notices = std::make_unique<ReplyNotifications>(*scope.chats, *enabled, *notifier);
        // The tests begin with the app away from the front, whatever state the platform reports
        // for the test process.
        notices->setApplicationState(Qt::ApplicationInactive);
    }
    ~Notices() {
        notices.reset();
        notifier.reset();
    }
};

// The blanks and the line break of the reply are folded, so "All  done,\nboth files." is shown as
// "All done, both files." under the chat's title. The 1 is the server's own number and not the
// chat's hash.
TEST(ReplyNotifications, TellOfAFinishedReplyOnlyWhileTheAppIsNotInFront) {
    if (!toolsAvailable())
        GTEST_SKIP() << "dbus-daemon and python3-dbus are installed by scripts/setup";
    Notices notices;
    ChatController &chats = *notices.scope.chats;
    notices.scope.server.enqueue(answer(QStringLiteral("All  done,\nboth files.")));
    runTask(chats.send(QStringLiteral("Do it")));
    ASSERT_TRUE(notices.desktop.waitFor(QStringLiteral("[\"Notify\", 1, \"Do it\", \"All done, both files.\"]")))
        << notices.desktop.calls.join(u'\n').toStdString();

    // Clicking it opens its chat, once the server's answer to the notice is in.
    QTest::qWait(200);
    const QString id = *chats.state().selectedId;
    // Selecting another chat first makes sure that the wait below can pass only if the click
    // brings the old one back.
    chats.newChat();
    notices.desktop.click(1);
    ASSERT_TRUE(waitUntil([&] { return chats.state().selectedId == id; }, 10000));

    // In front: nothing new, and the notices shown while away go.
    notices.notices->setApplicationState(Qt::ApplicationActive);
    ASSERT_TRUE(notices.desktop.waitFor(QStringLiteral("[\"Close\", 1]")));
    notices.scope.server.enqueue(answer(QStringLiteral("Again.")));
    runTask(chats.send(QStringLiteral("Once more")));
    QTest::qWait(200);
    // The one notice is that of the first reply. A missing call cannot be waited for, so the pause
    // before this gives an unwanted second one time to arrive.
    EXPECT_EQ(notices.desktop.notifies().size(), 1);
}

// The model's three scripted answers are a file read, an edit that stops for approval, and an
// error with status 400. The test follows one chat through them: a notice for the approval, its
// closing once answered, then a notice for the failure.
TEST(ReplyNotifications, TellOfAFailureAndOfAnApprovalUntilItIsAnswered) {
    if (!toolsAvailable())
        GTEST_SKIP() << "dbus-daemon and python3-dbus are installed by scripts/setup";
    Notices notices;
    ChatController &chats = *notices.scope.chats;
    notices.scope.server.enqueue(anthropicToolUse(1, "readFile", Json{{"path", "notes.txt"}}));
    notices.scope.server.enqueue(
        anthropicToolUse(2, "editFile", Json{{"path", "notes.txt"}, {"oldString", "two"}, {"newString", "three"}}));
    notices.scope.server.enqueue(
        ScriptedResponse::json(R"({"type":"error","error":{"type":"invalid_request_error","message":"bad"}})", 400));
    // The task is kept and not run to its end here, because sending cannot finish until the
    // approval below is answered.
    QCoro::Task<void> sending = chats.send(QStringLiteral("Edit"));
    ASSERT_TRUE(notices.desktop.waitFor(
        QStringLiteral("[\"Notify\", 1, \"Edit\", \"Waiting for you to allow a change or command.\"]")))
        << notices.desktop.calls.join(u'\n').toStdString();
    chats.approveToolCall(false);
    ASSERT_TRUE(notices.desktop.waitFor(QStringLiteral("[\"Close\", 1]")));
    runTask(std::move(sending));
    ASSERT_TRUE(notices.desktop.waitFor(
        QStringLiteral("[\"Notify\", 2, \"Edit\", \"The reply couldn't finish. Open the chat to see why.\"]")))
        << notices.desktop.calls.join(u'\n').toStdString();
}

// The setting goes off before the reply starts, so the change handler returns before it prepares
// the notifier or shows anything.
TEST(ReplyNotifications, StayQuietWithTheSettingOff) {
    if (!toolsAvailable())
        GTEST_SKIP() << "dbus-daemon and python3-dbus are installed by scripts/setup";
    Notices notices;
    runTask(notices.enabled->setEnabled(false));
    notices.scope.server.enqueue(answer(QStringLiteral("Done.")));
    runTask(notices.scope.chats->send(QStringLiteral("Do it")));
    QTest::qWait(300);
    EXPECT_TRUE(notices.desktop.notifies().isEmpty());
}

// The bus runs but nobody offers the notification service. Each of the two replies asks the
// notifier to prepare when it starts and to show a notice when it ends, yet the failure may be
// logged just once.
TEST(ReplyNotifications, WithoutAServerLogOneLine) {
    if (!toolsAvailable())
        GTEST_SKIP() << "dbus-daemon is installed by scripts/setup";
    QStringList logged;
    const AppLogFunction previous = replaceAppLog([&logged](const QString &line) { logged << line; });
    {
        // This scope ends before the old log function is put back, so lines logged while the
        // notifier is torn down are counted as well.
        Notices notices(false);
        for (const char *text : {"One.", "Two."}) {
            notices.scope.server.enqueue(answer(QString::fromLatin1(text)));
            runTask(notices.scope.chats->send(QStringLiteral("Go")));
        }
        ASSERT_TRUE(
            waitUntil([&] { return !logged.filter("System notifications are unavailable: ").isEmpty(); }, 20000));
        // Leaves time for a second line, which the count below would then catch.
        QTest::qWait(200);
    }
    replaceAppLog(previous);
    EXPECT_EQ(logged.filter(QStringLiteral("System notifications are unavailable: ")).size(), 1)
        << logged.join(u'\n').toStdString();
}

}  // namespace
}  // namespace pelto
