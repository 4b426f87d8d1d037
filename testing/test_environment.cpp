/*
 * Points HOME, the XDG folders and PELTO_DATA_DIR into a temporary folder for one test, and fills
 * that folder with the files a test asks for. Variables change through setVariable, which keeps
 * the earlier value in saved_, and the destructor plays that map back after emptying the folder.
 * The environment belongs to the whole process, so two objects alive at once must end in reverse
 * order.
 */
#include "testing/test_environment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ftw.h>

namespace testing_support {

TestEnvironment::TestEnvironment() {
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    setVariable("HOME", home().toUtf8());
    setVariable("PELTO_DATA_DIR", dataDir().toUtf8());
    setVariable("XDG_CONFIG_HOME", (home() + QStringLiteral("/.config")).toUtf8());
    setVariable("XDG_DATA_HOME", (home() + QStringLiteral("/.local/share")).toUtf8());
}

TestEnvironment::~TestEnvironment() {
    // QTemporaryDir cannot remove files whose names are not UTF-8 (tests of file-name handling
    // make them), so the tree goes by its bytes first.
    ::nftw(
        QFile::encodeName(dir_.path()).constData(),
        [](const char *path, const struct stat *, int, struct FTW *) {
            // FTW_DEPTH delivers a folder after its contents, since remove() deletes only empty
            // folders, and FTW_PHYS keeps the walk from following links out of the tree. Returning
            // 0 continues past a file that can't be removed.
            std::remove(path);
            return 0;
        },
        32, FTW_DEPTH | FTW_PHYS);
    // The flag tells a variable that was set but empty from one that was unset.
    for (const auto &[name, old] : saved_) {
        if (old.first)
            qputenv(name.constData(), old.second);
        else
            qunsetenv(name.constData());
    }
}

QString TestEnvironment::writeManyFiles(const QString &relativeFolder, int count, const QByteArray &content) const {
    const QString root = dir_.path() + u'/' + relativeFolder;
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / 1000);
        // The folder is made only at the first file of each thousand: 2500 files make d0, d1 and
        // d2, the last holding 500.
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/f%1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    return root;
}

QString TestEnvironment::home() const { return dir_.path() + QStringLiteral("/home"); }

QString TestEnvironment::dataDir() const { return dir_.path() + QStringLiteral("/data"); }

QString TestEnvironment::writeFile(const QString &relativePath, const QByteArray &content) const {
    const QString path = QDir(dir_.path()).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

QString TestEnvironment::copyFolder(const QString &source, const QString &relativePath) const {
    const QString target = QDir(dir_.path()).filePath(relativePath);
    QDirIterator files(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        // Cuts the source prefix but keeps the slash: /a/fix/sub/x.txt under /a/fix leaves
        // /sub/x.txt. So `source` must come without a trailing slash.
        const QString to = target + from.sliced(source.size());
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::copy(from, to);
    }
    return target;
}

void TestEnvironment::setVariable(const char *name, const QByteArray &value) {
    const QByteArray key(name);
    // Only the first change of a variable is recorded; a second would otherwise save the test's
    // own value as the old one.
    if (saved_.find(key) == saved_.end())
        saved_[key] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    qputenv(name, value);
}

}  // namespace testing_support
