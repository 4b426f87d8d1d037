#include "shared/core/app_log.h"

#include <QLoggingCategory>

namespace pelto {

Q_LOGGING_CATEGORY(peltoLog, "pelto")

void defaultAppLog(const QString &line) {
    qCInfo(peltoLog).noquote() << line;
}

AppLogFunction appLog = defaultAppLog;

}  // namespace pelto
