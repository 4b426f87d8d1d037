// `pelto-tools api-key save|verify PROVIDER`: stores the key read from standard input in the
// desktop's keyring through the app's own key store, or checks that the stored key equals the one on
// standard input. The key itself is never printed, so the probe can run where its output is logged.
#include "subcommand.h"

#include <QEventLoop>
#include <QFile>
#include <cstdio>
#include <memory>

#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/keys/system_secret_store.h"

namespace pelto::tools_program {

namespace {

// Far more than any provider's key; a mistaken pipe stays cheap.
constexpr qint64 largestKey = 64 * 1024;

// Trimming drops the newline a shell's echo adds; input of nothing but whitespace becomes an empty
// key, which `save` reports as cleared.
QString keyFromInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Couldn't read the key from standard input."));
    // One byte past the limit is enough to tell 65536 bytes, which pass, from 65537, which don't.
    const QByteArray bytes = input.read(largestKey + 1);
    if (bytes.size() > largestKey)
        throw AppError(QStringLiteral("The key on standard input is longer than 64 KiB."));
    return QString::fromUtf8(bytes).trimmed();
}

// Holds the task in its own frame and turns an exception into a value, so that the loop is told to
// quit on failure as well. The references point into runToEnd's frame, which outlives the run.
QCoro::Task<void> drive(QCoro::Task<void> task, std::exception_ptr &error, QEventLoop &loop) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    loop.quit();
}

void runToEnd(QCoro::Task<void> task) {
    QEventLoop loop;
    std::exception_ptr error;
    QCoro::Task<void> driving = drive(std::move(task), error, loop);
    // A task that ends without suspending has already called quit(), which does nothing to a loop
    // not yet running; exec() would then wait forever.
    if (!driving.isReady())
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// Waits for the load to end before saving. The key is taken by value so that it stays alive while
// the coroutine is suspended.
QCoro::Task<void> save(llm::ApiKeysController &keys, AiProvider provider, QString key) {
    co_await keys.loaded();
    co_await keys.save(provider, key);
}

QCoro::Task<void> load(llm::ApiKeysController &keys) { co_await keys.loaded(); }

// Declared ahead because apiKey needs its address while its body uses apiKey for the usage error.
int run(const QStringList &arguments);

const Subcommand apiKey{"api-key", "save|verify PROVIDER",
                        "store the key on standard input in the keyring, or check the stored one against it", &run};

int run(const QStringList &arguments) {
    if (arguments.size() != 2 || (arguments[0] != QLatin1String("save") && arguments[0] != QLatin1String("verify")))
        return usageError(apiKey);
    const std::optional<AiProvider> provider = aiProviderFromName(arguments[1]);
    if (!provider)
        throw UsageError(QStringLiteral("%1 isn't a provider (gemini, openAI, anthropic, ...).").arg(arguments[1]));
    // Read only after the arguments have passed, so a mistyped provider fails without waiting for
    // input.
    const QString key = keyFromInput();
    auto storage = std::make_shared<llm::KeyringStorage>(std::make_shared<llm::SystemSecretStore>());
    llm::ApiKeysController keys(storage, preferencesProvider());
    QByteArray out;
    if (arguments[0] == QLatin1String("save")) {
        runToEnd(save(keys, *provider, key));
        // The empty key is tested first, so clearing prints "cleared" even with a keyring problem,
        // which then follows on its own line.
        out = key.isEmpty()                 ? QByteArrayLiteral("cleared\n")
              : keys.state().keyringProblem ? QByteArrayLiteral("kept for this session\n")
                                            : QByteArrayLiteral("stored in the keyring\n");
    } else {
        runToEnd(load(keys));
        const std::optional<QString> stored = keys.state().keys.keyOf(*provider);
        out = !stored          ? QByteArrayLiteral("absent\n")
              : *stored == key ? QByteArrayLiteral("matches\n")
                               : QByteArrayLiteral("differs\n");
    }
    if (const std::optional<QString> &problem = keys.state().keyringProblem)
        out += problem->toUtf8() + '\n';
    writeOutput(out);
    // Matches the beginning because a problem line may follow the verdict. A key kept only for
    // this session still exits 0.
    return out.startsWith("differs") || out.startsWith("absent") ? 1 : 0;
}

RegisterSubcommand registration(apiKey);

}  // namespace

}  // namespace pelto::tools_program
