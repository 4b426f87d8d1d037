#include "agent/llm/keys/system_secret_store.h"
#include "agent/llm/keys/keyring_error.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <gtest/gtest.h>

using namespace pelto::llm;
using testing_support::runTask;

namespace {

// A session bus that takes the connection and then never says a word: the keyring call must give
// up within its limit and count as an unreachable keyring, not leave the key read waiting.
TEST(SystemSecretStore, ABusThatNeverAnswersCountsAsAnUnreachableKeyring) {
    testing_support::TestEnvironment environment;
    QLocalServer silentBus;
    const QString socket = environment.root() + "/bus";
    ASSERT_TRUE(silentBus.listen(socket));
    QList<QLocalSocket *> held;
    QObject::connect(&silentBus, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *connection = silentBus.nextPendingConnection())
            held.append(connection);
    });
    environment.setVariable("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket.toUtf8());

    SystemSecretStore store(QStringLiteral("pelto.test"), std::chrono::milliseconds(500));
    QElapsedTimer clock;
    clock.start();
    try {
        runTask(store.read(QStringLiteral("openai_api_key")), 20000);
        ADD_FAILURE() << "a read without an answer succeeded";
    } catch (const KeyringError &e) {
        EXPECT_TRUE(e.unreachable()) << e.message().toStdString();
        EXPECT_EQ(e.message(), "The keyring did not answer in time.");
    }
    EXPECT_LT(clock.elapsed(), 10000);
}

}  // namespace
