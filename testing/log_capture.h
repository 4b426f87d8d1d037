#pragma once
// Collects the app log's lines for the life of a test scope, so a test can check what a failure
// reported without the lines reaching the real log.

#include <QString>
#include <QStringList>

#include "shared/core/app_log.h"

namespace testing_support {

class LogCapture {
public:
    LogCapture() {
        pelto::replaceAppLog([this](const QString &line) { lines.append(line); });
    }
    ~LogCapture() { pelto::replaceAppLog({}); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines;
};

}  // namespace testing_support
