/*
 * Drives real processes through the runner and checks what comes back: raw bytes, decoded text, or
 * the message of the error thrown. Most tests wrap a small shell script in a throwaway alias, pass
 * the resulting options to the runner and name that alias as the subcommand. The task is then run
 * to its end, and a failing run surfaces as an exception that the fixture turns into a value. Each
 * test builds its own environment, so no state passes between them.
 */
#include "features/git/git_runner.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "shared/core/file_name_text.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using pelto::GitError;
using pelto::GitRunner;
using pelto::GitRunOptions;
using testing_support::runTask;
using namespace std::chrono_literals;

namespace {

// The member order matters: the folder is initialised from the environment's root, so the
// environment has to be declared first.
struct RunnerFixture {
    testing_support::TestEnvironment env;
    GitRunner runner;
    QString folder = env.root();

    // Catches only GitError and hands it back for inspection; another exception type still escapes
    // into the test. A run that succeeds marks the test as failed and yields an error with an
    // empty message, so the caller can carry on.
    GitError failure(const QStringList &arguments, GitRunOptions options = {}) {
        try {
            runTask(runner.runBytes(folder, arguments, std::move(options)));
        } catch (const GitError &error) {
            return error;
        }
        ADD_FAILURE() << "git " << arguments.join(u' ').toStdString() << " did not fail";
        return GitError(QString());
    }
};

// Git aliases that start with "!" run a shell command: a stand-in for any git behaviour a test
// needs. Defined through the environment, so the alias is the command's first argument.
GitRunOptions aliasEnvironment(const QString &name, const QString &command, GitRunOptions options = {}) {
    // The count has to match the number of key and value pairs: with 1, git reads only index 0.
    // Other entries already in the options are kept.
    options.env[QStringLiteral("GIT_CONFIG_COUNT")] = QStringLiteral("1");
    options.env[QStringLiteral("GIT_CONFIG_KEY_0")] = QStringLiteral("alias.") + name;
    options.env[QStringLiteral("GIT_CONFIG_VALUE_0")] = u'!' + command;
    return options;
}

TEST(GitRunner, AllowedExitCodesReturnOutputEvenWithErrorOutput) {
    RunnerFixture f;
    GitRunOptions options = aliasEnvironment(QStringLiteral("soft"), QStringLiteral("echo out; echo err >&2; exit 1"));
    // Exit code 1 would otherwise be a failure. The result is the standard output alone, with its
    // final newline kept and "err" left out.
    options.allowedExitCodes = {0, 1};
    EXPECT_EQ(runTask(f.runner.runBytes(f.folder, {QStringLiteral("soft")}, options)), "out\n");
}

TEST(GitRunner, FailureMessageIsTrimmedErrorOutputElseTrimmedOutput) {
    RunnerFixture f;
    // The cases cover both streams, standard output alone, and neither, where the message is
    // empty.
    const struct {
        const char *command;
        const char *message;
    } cases[] = {
        {"echo ' out '; echo '  err  ' >&2; exit 3", "err"},
        {"echo '  only output  '; exit 3", "only output"},
        {"exit 3", ""},
    };
    for (const auto &c : cases) {
        const GitError error =
            f.failure({QStringLiteral("fails")}, aliasEnvironment(QStringLiteral("fails"), c.command));
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message)) << c.command;
    }
}

TEST(GitRunner, AFolderThatDoesNotExistIsAGitError) {
    RunnerFixture f;
    // Nothing creates this folder, so the run cannot start in it.
    f.folder = f.env.root() + QStringLiteral("/missing");
    const GitError error = f.failure({QStringLiteral("status")});
    EXPECT_TRUE(error.message().contains(QLatin1String("No such file or directory"))) << error.message().toStdString();
}

TEST(GitRunner, AProgramNotOnThePathIsAGitError) {
    testing_support::TestEnvironment env;
    const GitRunner runner(QStringLiteral("pelto-no-such-git"));
    EXPECT_THROW(runTask(runner.runBytes(env.root(), {QStringLiteral("status")})), GitError);
}

TEST(GitRunner, ATimeOutNamesTheSubcommandAndTheLimitAndEndsItsHelpers) {
    RunnerFixture f;
    // The script stores the id of its background subshell here. Since exec replaces that subshell
    // with sleep, the id is also that of sleep, and an ignored signal stays ignored across exec.
    const QString pidFile = f.env.root() + QStringLiteral("/sleep.pid");
    // A helper that ignores the terminate signal and outlives git: it must still be gone after
    // the time-out.
    GitRunOptions options = aliasEnvironment(
        QStringLiteral("hang"), QStringLiteral("(trap '' TERM; exec sleep 30) & echo $! > '%1'; wait").arg(pidFile));
    // Far below the 30 seconds of the sleep, so it is the limit that ends the run. The script's
    // wait keeps git alive until then.
    options.timeout = 1s;
    const GitError error = f.failure({QStringLiteral("hang")}, options);
    EXPECT_EQ(error.message(), QStringLiteral("git hang took longer than 1 seconds."));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pid = file.readAll().trimmed();
    EXPECT_TRUE(testing_support::waitUntil(
        [&] {
            // A process that has ended either has no stat file any more or shows state Z, a zombie
            // its parent has not collected yet. The state follows the command name, which stands
            // in parentheses.
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
            return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        },
        5000))
        << "the helper " << pid.toStdString() << " still runs";
}

TEST(GitRunner, InvalidUtf8IsReplacedInTextAndKeptInBytes) {
    RunnerFixture f;
    // The shell's printf turns octal 351 into the single byte 0xE9, which starts a multi-byte
    // UTF-8 sequence that never continues.
    const GitRunOptions options = aliasEnvironment(QStringLiteral("latin"), QStringLiteral("printf 'caf\\351'"));
    EXPECT_EQ(runTask(f.runner.run(f.folder, {QStringLiteral("latin")}, options)), QStringLiteral("caf\uFFFD"));
    EXPECT_EQ(runTask(f.runner.runBytes(f.folder, {QStringLiteral("latin")}, options)), QByteArray("caf\xe9"));
}

TEST(GitRunner, ArgumentsKeepTheBytesOfNamesThatAreNotUtf8) {
    RunnerFixture f;
    // Git appends the remaining arguments after the alias text, so the name arrives as the
    // function's first parameter. Using %s without a newline makes the output exactly the
    // argument's bytes.
    const GitRunOptions options =
        aliasEnvironment(QStringLiteral("echo1"), QStringLiteral("f() { printf %s \"$1\"; }; f"));
    // The text form has to carry the byte 0xE9 through a QString, so that the runner can turn it
    // back into the same byte.
    const QString name = pelto::fileNameText("caf\xe9");
    EXPECT_EQ(runTask(f.runner.runBytes(f.folder, {QStringLiteral("echo1"), name}, options)), QByteArray("caf\xe9"));
}

TEST(GitRunner, EnvironmentLayersApplyInOrder) {
    RunnerFixture f;
    // An unset variable prints as nothing, which is why the first two expectations end in a space.
    const QString show =
        QStringLiteral("printf '%s %s %s' \"$GIT_TERMINAL_PROMPT\" \"$GIT_OPTIONAL_LOCKS\" \"$PELTO_EXTRA\"");
    EXPECT_EQ(runTask(f.runner.runBytes(f.folder, {QStringLiteral("layers")},
                                        aliasEnvironment(QStringLiteral("layers"), show))),
              "0 0 ");

    // An operation's own entry replaces a fixed one.
    GitRunOptions own = aliasEnvironment(QStringLiteral("layers"), show);
    own.env[QStringLiteral("GIT_TERMINAL_PROMPT")] = QStringLiteral("1");
    EXPECT_EQ(runTask(f.runner.runBytes(f.folder, {QStringLiteral("layers")}, own)), "1 0 ");

    // Extra entries come first, so the fixed ones win over them.
    const GitRunner withExtra(QStringLiteral("git"), []() -> QCoro::Task<std::optional<pelto::GitEnvironment>> {
        // The first entry has no fixed counterpart and gets through as "x"; the second meets a
        // fixed value of 0 and loses.
        co_return pelto::GitEnvironment{{QStringLiteral("PELTO_EXTRA"), QStringLiteral("x")},
                                        {QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("1")}};
    });
    EXPECT_EQ(runTask(withExtra.runBytes(f.folder, {QStringLiteral("layers")},
                                         aliasEnvironment(QStringLiteral("layers"), show))),
              "0 0 x");
}

TEST(GitRunner, InputReachesGitUnchanged) {
    RunnerFixture f;
    GitRunOptions options;
    // The dash, quotes and line breaks would show if the input were taken for an option or went
    // through a shell.
    options.input = QByteArray("-leading dash, 'quotes'\nand \"more\"\n");
    const QByteArray hash =
        runTask(f.runner.runBytes(f.folder, {QStringLiteral("hash-object"), QStringLiteral("--stdin")}, options));
    // The same bytes hashed by git from a file.
    QFile file(f.env.root() + QStringLiteral("/input"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*options.input);
    // Closing flushes the buffered bytes, which git must find on disk when it reads the file.
    file.close();
    EXPECT_EQ(hash, runTask(f.runner.runBytes(f.folder, {QStringLiteral("hash-object"), file.fileName()})));
}

TEST(GitRunner, OutputBeyondTheLimitFails) {
    RunnerFixture f;
    // 3,000,000 bytes are well over the limit of 1 << 20, which is 1,048,576.
    GitRunOptions options = aliasEnvironment(QStringLiteral("flood"), QStringLiteral("head -c 3000000 /dev/zero"));
    options.outputLimit = 1 << 20;
    EXPECT_EQ(f.failure({QStringLiteral("flood")}, options).message(),
              QStringLiteral("git flood printed more than 1 MiB."));
    // Settings given before the subcommand do not take its place in the sentence.
    EXPECT_EQ(f.failure({QStringLiteral("-c"), QStringLiteral("status.relativePaths=false"), QStringLiteral("-c"),
                         QStringLiteral("core.quotePath=true"), QStringLiteral("flood")},
                        options)
                  .message(),
              QStringLiteral("git flood printed more than 1 MiB."));
}

TEST(GitRunner, HandsOutputOverAsItArrivesWithinTheLimit) {
    RunnerFixture f;
    GitRunOptions options = aliasEnvironment(QStringLiteral("flood"), QStringLiteral("head -c 3000000 /dev/zero"));
    qsizetype handedOver = 0;
    int pieces = 0;
    // Captures locals by reference, which works because runTask returns only after the run is
    // over.
    options.onOutput = [&](QByteArrayView piece) {
        handedOver += piece.size();
        ++pieces;
    };
    // With a handler set, the pieces go to it and the returned bytes stay empty.
    EXPECT_EQ(runTask(f.runner.runBytes(f.folder, {QStringLiteral("flood")}, options)), QByteArray());
    EXPECT_EQ(handedOver, 3000000);
    // More than one piece shows that the output was not collected first and passed on whole.
    EXPECT_GT(pieces, 1);

    options.outputLimit = 1 << 20;
    // The handler keeps adding to the same total, so it has to start again from zero.
    handedOver = 0;
    EXPECT_EQ(f.failure({QStringLiteral("flood")}, options).message(),
              QStringLiteral("git flood printed more than 1 MiB."));
    // Even in a run that fails for its size, the handler never receives more than the limit.
    EXPECT_LE(handedOver, 1 << 20);
    // Its error output still makes the message of a failure.
    GitRunOptions failing =
        aliasEnvironment(QStringLiteral("fail"), QStringLiteral("echo out; echo broken >&2; exit 3"));
    failing.onOutput = [](QByteArrayView) {};
    EXPECT_EQ(f.failure({QStringLiteral("fail")}, failing).message(), QStringLiteral("broken"));
}

TEST(GitRunner, TheSubclassesAreGitErrors) {
    EXPECT_THROW(throw pelto::GitDirtyWorktreeError(QStringLiteral("dirty")), GitError);
    EXPECT_THROW(throw pelto::GitUnmergedBranchError(QStringLiteral("unmerged")), GitError);
    // Two different wordings from git count as a missing identity, while an unrelated fatal error
    // does not.
    EXPECT_TRUE(
        GitError(QStringLiteral("Author identity unknown\n*** Please tell me who you are.")).isMissingIdentity());
    EXPECT_TRUE(
        GitError(QStringLiteral("fatal: unable to auto-detect email address (got 'x@y.(none)')")).isMissingIdentity());
    EXPECT_FALSE(GitError(QStringLiteral("fatal: not a git repository")).isMissingIdentity());
}

}  // namespace
