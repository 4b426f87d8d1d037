#pragma once
// Asks an OpenAI-compatible server (a local model server, by default) which models it serves, so the
// settings screens can offer them. Every failure gives the empty list: the list is a convenience,
// and a server that is off is the usual case.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

#include "agent/llm/http/http_client.h"

namespace pelto::llm {

// The distinct trimmed model names of a `/models` answer, sorted; empty for anything unreadable.
QStringList parseServerModels(const QByteArray &text);

// GETs `<base URL without trailing slashes>/models`, with a bearer key when one is given.
QCoro::Task<QStringList> fetchServerModels(std::shared_ptr<HttpClient> client, QString baseUrl, QString key,
                                           std::chrono::milliseconds limit = std::chrono::seconds(3));

}  // namespace pelto::llm
