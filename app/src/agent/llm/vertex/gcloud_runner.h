#pragma once
// Runs the Google Cloud command-line tool, which Vertex AI access asks for the project and for
// access tokens. The tool is an outside program: it gets a time limit, is killed when it overruns
// it, and its output is bounded.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

namespace pelto::llm {

// Runs `gcloud` with the arguments and gives its standard output (untrimmed), or fails with a model
// error whose sentence tells the user what to do.
using GcloudRunner = std::function<QCoro::Task<QString>(QStringList arguments)>;

inline constexpr std::chrono::milliseconds kGcloudTimeLimit{30'000};

// The runner over the real program, found on the app's PATH, run without a shell.
QCoro::Task<QString> runGcloud(QStringList arguments, std::chrono::milliseconds limit = kGcloudTimeLimit);

}  // namespace pelto::llm
