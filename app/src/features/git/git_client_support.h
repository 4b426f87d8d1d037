#pragma once
// Small pieces the GitClient operations share: awaiting commands side by side and passing on the
// first failure in order, reading git's one-line answers, and reading git's own small state files
// (merge message, rebase progress) off the UI thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <initializer_list>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/git/git_runner.h"

namespace pelto {

// A task's value or its failure, so several tasks started side by side can all be awaited before
// one failure is passed on.
template <typename T>
struct Settled {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
    Settled<T> settled;
    try {
        settled.value.emplace(co_await task);
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

// Ends git's options, so that a revision or branch name from the user is never read as one.
extern const QString kEndOfOptions;

// Paths are names of files, never patterns: a file called "*.txt" must not stage every text file.
GitRunOptions literalPaths();

// A text handed to a model, cut after `limit` UTF-16 units with a line saying so. The cut never
// splits a surrogate pair.
QString cutForModel(const QString &text, qsizetype limit);

// Throws the first failure of tasks awaited side by side, in the order given, as it was.
void rethrowFirst(std::initializer_list<std::exception_ptr> errors);

// Git's answer without its closing line break(s); paths keep their bytes.
QString gitLine(const QByteArray &output);
// The non-empty lines of an answer.
QStringList gitLines(const QByteArray &output);
// The non-empty entries of a NUL-separated answer, paths keeping their bytes.
QStringList gitNulList(const QByteArray &output);

// `path` as git printed it, made absolute against the folder the command ran in.
QString absoluteGitPath(const QString &folder, const QString &path);

bool folderExists(const QString &folder);
bool pathExists(const QString &path);

// At most `limit` bytes of a file; none when it cannot be read. For git's small state files.
std::optional<QByteArray> readSmallFile(const QString &file, qsizetype limit = 1 << 20);

}  // namespace pelto
