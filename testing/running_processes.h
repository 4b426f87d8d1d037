#pragma once
// How many processes whose command line holds a marker are still running, for tests that check a
// command left nothing behind. Zombies, which are gone but not yet reaped, do not count.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace testing_support {

inline int runningProcessesWith(const QByteArray &marker) {
    int found = 0;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile cmdline("/proc/" + entry + "/cmdline");
        QFile stat("/proc/" + entry + "/stat");
        if (!cmdline.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        if (cmdline.readAll().replace('\0', ' ').contains(marker) && !stat.readAll().contains(") Z "))
            ++found;
    }
    return found;
}

}  // namespace testing_support
