#pragma once

#include <QFuture>
#include <QFutureInterface>
#include <QObject>
#include <QTimer>
#include <optional>

class QKeyEvent;

namespace pelto {

// Counts keystrokes that a text field has not shown yet, so a submit can wait until the keys typed
// before it have arrived in the text.
class TypedAhead : public QObject {
    Q_OBJECT
public:
    static constexpr int kLimitMs = 300;

    explicit TypedAhead(QObject *parent = nullptr);
    ~TypedAhead() override;

    // Every key event of the field: printable key-downs and repeats without Control count.
    void keyDown(const QKeyEvent &event);
    // Every change of the field's text.
    void textChanged(const QString &text);
    // Completes when the typed keys have arrived, or after 300 ms at most.
    QFuture<void> settled();

    int pending() const { return pending_; }

private:
    void complete();

    int pending_ = 0;
    std::optional<QString> lastText_;
    std::optional<QFutureInterface<void>> waiter_;
    QTimer limit_;
};

}  // namespace pelto
