#pragma once
// The pattern a read of a background command waits for. The model writes it, so it may backtrack
// without end on the wrong output (`(a+)+$` over a long line of a's): it is matched on a worker
// thread with a bound on its steps, and reaching the bound is an answer of its own rather than a
// frozen window.

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::tools {

class WaitPattern {
public:
    enum class Outcome { found, none, tooSlow };

    // Case-sensitive, with "^" and "$" at every line break; none and the compiler's message in
    // `errorMessage` when it does not compile.
    static std::shared_ptr<const WaitPattern> compile(const QString &pattern, QString *errorMessage);

    const QString &pattern() const { return pattern_; }
    QCoro::Task<Outcome> searchIn(QString text) const;

    // The sentence a read ends with when the pattern reached its bound.
    static QString tooSlowText();

private:
    explicit WaitPattern(QString pattern) : pattern_(std::move(pattern)) {}
    QString pattern_;
};

}  // namespace pelto::tools
