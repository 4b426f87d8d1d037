#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

namespace testing_support {

// A temporary HOME and app-data folder (PELTO_DATA_DIR) for one test; the previous environment
// comes back when it goes out of scope.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString root() const { return dir_.path(); }
    QString home() const;
    QString dataDir() const;
    // Writes `content` to a file below root(), creating folders; returns its full path.
    QString writeFile(const QString &relativePath, const QByteArray &content) const;
    // Writes `count` files below root()/relativeFolder, each holding `content`, a thousand to a
    // folder: d0/f0.txt to d0/f999.txt, d1/f1000.txt and so on; returns that folder's full path.
    QString writeManyFiles(const QString &relativeFolder, int count, const QByteArray &content) const;
    // Copies every file below `source` (hidden ones included) to the same places below
    // root()/relativePath, creating folders; returns that folder's full path.
    QString copyFolder(const QString &source, const QString &relativePath) const;

    // Sets a variable for the test's lifetime (restored afterwards).
    void setVariable(const char *name, const QByteArray &value);

private:
    QTemporaryDir dir_;
    std::map<QByteArray, std::pair<bool, QByteArray>> saved_;
};

}  // namespace testing_support
