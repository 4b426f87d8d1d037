#pragma once
// A stop signal handed down with a request. Whoever waits on the network watches it, so a request
// can be stopped at any await, not just between chunks.

#include <QObject>

namespace pelto::llm {

class CancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return cancelled_; }
    // Idempotent; emits `cancelled` the first time only.
    void cancel();

signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

}  // namespace pelto::llm
