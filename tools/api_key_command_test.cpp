// The key store against the real desktop keyring: gnome-keyring on a private session bus, with an
// empty password, as a desktop session would have it unlocked. Each pelto-tools run is a new
// process, so a key read back was really kept by the keyring, not by the process that stored it.
#include "testing/test_environment.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

struct Session {
    int exitCode = -1;
    QString out;
};

// Runs `script` under sh with PELTO_TOOLS naming the program, in the test's own HOME and data folder.
Session runScript(const testing_support::TestEnvironment &environment, const QString &script,
                  const QStringList &wrapper) {
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("HOME", environment.home());
    variables.insert("XDG_DATA_HOME", environment.home() + "/.local/share");
    variables.insert("XDG_RUNTIME_DIR", environment.root());
    variables.insert("PELTO_DATA_DIR", environment.dataDir());
    variables.insert("PELTO_TOOLS", QCoreApplication::applicationDirPath() + "/pelto-tools");
    variables.remove("DBUS_SESSION_BUS_ADDRESS");
    variables.remove("DISPLAY");
    process.setProcessEnvironment(variables);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(wrapper.first(), wrapper.mid(1) + QStringList{"sh", "-c", script});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

void expectKeyInNoFile(const QString &folder, const QByteArray &key) {
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(key)) << file.fileName().toStdString();
    }
}

TEST(ApiKeyProbe, AKeyStoredInTheKeyringIsReadBackByANewProcess) {
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
        QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
        GTEST_SKIP() << "dbus-run-session and gnome-keyring are installed by scripts/setup";
    testing_support::TestEnvironment environment;
    const Session session =
        runScript(environment,
                  "printf '\\n' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1\n"
                  "printf ' sk-probe-4411 \\n' | \"$PELTO_TOOLS\" api-key save anthropic\n"
                  "printf 'sk-probe-4411' | \"$PELTO_TOOLS\" api-key verify anthropic\n"
                  "printf 'sk-other' | \"$PELTO_TOOLS\" api-key verify anthropic\n"
                  "printf 'x' | \"$PELTO_TOOLS\" api-key verify openAI\n"
                  "printf '' | \"$PELTO_TOOLS\" api-key save anthropic\n"
                  "printf 'sk-probe-4411' | \"$PELTO_TOOLS\" api-key verify anthropic\n",
                  {"dbus-run-session", "--"});
    EXPECT_EQ(session.out, "stored in the keyring\nmatches\ndiffers\nabsent\ncleared\nabsent\n");
    // The keyring's own files are encrypted; the app's folder holds no key at all.
    expectKeyInNoFile(environment.dataDir(), "sk-probe-4411");
}

TEST(ApiKeyProbe, WithoutAKeyringTheKeyServesTheSessionAndTheUserIsToldWhy) {
    testing_support::TestEnvironment environment;
    const Session session =
        runScript(environment, "printf 'sk-probe-9' | \"$PELTO_TOOLS\" api-key save openAI", {"env"});
    EXPECT_EQ(session.exitCode, 0);
    EXPECT_TRUE(
        session.out.startsWith("kept for this session\nThe desktop's keyring can't be reached, so API keys "
                               "are kept only until Pelto quits."))
        << session.out.toStdString();
    expectKeyInNoFile(environment.root(), "sk-probe-9");
}

}  // namespace
