#include "agent/llm/vertex/shared_lookup.h"

#include <qcoro/qcorosignal.h>

namespace pelto::llm {

void SharedLookup::succeed(QString value) {
    value_ = std::move(value);
    done_ = true;
    emit finished();
}

void SharedLookup::fail(std::exception_ptr error) {
    error_ = std::move(error);
    done_ = true;
    emit finished();
}

QCoro::Task<QString> SharedLookup::result(std::shared_ptr<SharedLookup> lookup) {
    if (!lookup->done_) {
        auto finished = qCoro(lookup.get(), &SharedLookup::finished);
        co_await finished;
    }
    if (lookup->error_)
        std::rethrow_exception(lookup->error_);
    // A copy: g++ 12 moves from a member named in a co_return, which would empty the shared value.
    const QString value = lookup->value_;
    co_return value;
}

}  // namespace pelto::llm
