#pragma once
// Keys and tokens never travel in the clear: a request that carries one may use plain http only
// when it stays on this computer.

#include <QUrl>

namespace pelto::llm {

// https anywhere; http only to localhost or a loopback address.
bool mayCarrySecrets(const QUrl &url);

}  // namespace pelto::llm
