#pragma once
// One lookup that several awaiting callers share: the first caller starts it, later callers wait
// for the same result (value or failure) instead of starting their own.

#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::llm {

class SharedLookup : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return done_; }
    void succeed(QString value);
    void fail(std::exception_ptr error);

    // The result once the lookup is done; its failure is raised to every waiter.
    static QCoro::Task<QString> result(std::shared_ptr<SharedLookup> lookup);

signals:
    void finished();

private:
    bool done_ = false;
    QString value_;
    std::exception_ptr error_;
};

}  // namespace pelto::llm
