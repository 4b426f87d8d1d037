#pragma once
// A repository made with the real `git` program in a test's temporary folder, with an identity of
// its own, for tests of code that reads and changes repositories. Commands run synchronously;
// a failing command fails the test that ran it.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testing_support {

// Runs git in `folder`; adds a test failure (naming the command and git's message) unless it exits
// with 0 or `allowFailure` is set. Returns standard output.
QByteArray runGit(const QString &folder, const QStringList &arguments, const QByteArray &input = {},
                  bool allowFailure = false);

class GitTestRepository {
public:
    // Creates `folder` and runs `git init` there on `branch`; `bare` makes a bare repository.
    explicit GitTestRepository(QString folder, QString branch = QStringLiteral("main"), bool bare = false);

    const QString &path() const { return path_; }
    QByteArray git(const QStringList &arguments, const QByteArray &input = {}) const;
    // Writes a file below the repository, creating folders; `relative` is taken as bytes.
    void write(const QByteArray &relative, const QByteArray &content) const;
    QByteArray read(const QByteArray &relative) const;
    bool exists(const QByteArray &relative) const;
    // Stages everything and commits; returns the new commit's hash.
    QString commitAll(const QString &message) const;
    QString head() const;

private:
    QString path_;
};

}  // namespace testing_support
