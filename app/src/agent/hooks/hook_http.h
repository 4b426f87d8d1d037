#pragma once
// Sending an HTTP hook's event: a POST of the input JSON with the hook's headers, whose values may
// use only the environment variables the hook lists, held to the hook's time-out with the answer's
// size bounded.

#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace pelto::hooks {

struct HookPostResult {
    QString body;
    int status = 0;
};

// Puts the listed variables' values in for "$NAME" and "${NAME}"; any other variable, and one not
// set, becomes nothing, so a header never leaks a variable the user did not name.
QString expandHeaderValue(const QString &value, const QStringList &allowedEnvVars,
                          const QMap<QString, QString> &environment);

// Errors of the transport (HttpClientError kinds, HttpTimeoutError at the time-out) reach the caller.
QCoro::Task<HookPostResult> postHook(QString url, QMap<QString, QString> headers, QString body,
                                     std::chrono::milliseconds timeout);

}  // namespace pelto::hooks
