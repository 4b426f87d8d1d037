#include "agent/llm/vertex/gcloud_runner.h"

#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <qcoro/qcoroprocess.h>

#include "agent/llm/genkit/model_error.h"

namespace pelto::llm {

namespace {

// A token or project id is a few hundred bytes; anything past this is not an answer.
constexpr qsizetype kMaxOutput = 64 * 1024;

constexpr char kNotFound[] =
    "The Google Cloud CLI (gcloud) wasn't found. Install it and run `gcloud auth login`, or enter an access token "
    "in the Vertex AI settings.";

QString commandText(const QStringList &arguments) {
    return QStringLiteral("`gcloud ") + arguments.join(QLatin1Char(' ')) + QLatin1Char('`');
}

}  // namespace

QCoro::Task<QString> runGcloud(QStringList arguments, std::chrono::milliseconds limit) {
    using genkit::ModelError;
    using genkit::StatusCode;
    // A program that can't be found is told at once: a failed start is not reported to a waiter.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gcloud"));
    if (program.isEmpty())
        throw ModelError(StatusCode::failedPrecondition, QString::fromLatin1(kNotFound));
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process->setStandardInputFile(QProcess::nullDevice());
    auto coProcess = qCoro(*process);
    const bool started = co_await coProcess.start(QIODevice::ReadOnly, limit);
    if (!started)
        throw ModelError(StatusCode::failedPrecondition, QString::fromLatin1(kNotFound));
    const bool finished = co_await coProcess.waitForFinished(limit);
    if (!finished) {
        // The caller stops waiting; the overrunning program must not linger behind it.
        process->kill();
        co_await coProcess.waitForFinished(std::chrono::milliseconds(1000));
        throw ModelError(StatusCode::deadlineExceeded, commandText(arguments) + QStringLiteral(" didn't finish."));
    }
    const QByteArray output = process->readAllStandardOutput().left(kMaxOutput);
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        const QString error = QString::fromUtf8(process->readAllStandardError().left(kMaxOutput)).trimmed();
        throw ModelError(StatusCode::unauthenticated, commandText(arguments) + QStringLiteral(" failed: ") + error);
    }
    co_return QString::fromUtf8(output);
}

}  // namespace pelto::llm
