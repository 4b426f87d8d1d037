#include "terminal_page.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "features/terminal/terminal_panel.h"
#include "features/terminal/terminal_tabs_controller.h"

namespace pelto::gallery {

QWidget *makeTerminalPage() {
    // A small folder of sample files, so the listing looks the same on every machine.
    static QTemporaryDir sample;
    const QString folder = sample.path() + QStringLiteral("/pelto-demo");
    QDir().mkpath(folder + QStringLiteral("/src"));
    QDir().mkpath(folder + QStringLiteral("/docs"));
    for (const char *name : {"README.md", "CMakeLists.txt", "src/main.cpp", "build.sh"}) {
        QFile file(folder + u'/' + QString::fromLatin1(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(name) == "build.sh" ? "echo 'Compiling 12 files'\necho 'Done in 0.4 s'\n" : "sample\n");
    }
    QFile::setPermissions(folder + QStringLiteral("/build.sh"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    qputenv("SHELL", "/bin/bash");

    // A shell without the machine's start-up files, for the same picture on every machine.
    auto *tabs = new TerminalTabsController([](int columns, int rows, const QString &where) {
        return PtyProcess::startProgram(QStringLiteral("/bin/bash"),
                                        {QStringLiteral("--noprofile"), QStringLiteral("--norc"), QStringLiteral("-i")},
                                        columns, rows, where);
    });
    tabs->runInBackground(QStringLiteral("./build.sh"), folder, std::nullopt);
    const std::shared_ptr<TerminalSession> shell = tabs->open(folder);
    // Typed once the shell is up, as a user would.
    QTimer::singleShot(500, shell.get(), [shell] {
        shell->run(
            QStringLiteral("PS1='\\[\\e[32m\\]demo\\[\\e[0m\\]:\\W\\$ '; clear; ls --color=always -F; "
                           "echo 'Built src/main.cpp:12'"));
    });
    auto *panel = new TerminalPanel(*tabs);
    tabs->setParent(panel);
    panel->setFolder(folder);
    return panel;
}

}  // namespace pelto::gallery
