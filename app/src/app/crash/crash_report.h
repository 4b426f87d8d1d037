#pragma once
// One crash report: the error, where it happened, the app's and the system's versions and the last
// lines the app logged, all with secrets and the home folder taken out. Stored as one JSON object.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "shared/core/json.h"

namespace pelto {

struct CrashReport {
    QString id;  // milliseconds since the epoch, "-", and the number of reports made before in the run
    QDateTime time;
    QString source;
    QString error;
    QString stack;
    std::optional<QString> context;
    QString version;
    QString system;
    QStringList log;

    Json toJson() const;
    // None for anything but an object with a text id and a time that parses.
    static std::optional<CrashReport> fromJson(const Json &json);
    // The error's first line for lists, at most 120 characters.
    QString summary() const;
};

}  // namespace pelto
