#pragma once
// The headless reply's side of its terminal: event lines on standard output, flushed one by one so
// a test can act on each as it comes, and the user's answers read as lines from standard input
// without holding up the event loop, since the reply's stream and tools keep running meanwhile.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>
#include <set>
#include <vector>

#include "shared/models/tool_call.h"

namespace pelto::tools_program {

class ReplyConsole : public QObject {
    Q_OBJECT
public:
    ReplyConsole();

    // Writes one line, line breaks inside it escaped.
    void print(const QString &line);
    // Prints the question and waits for a line: true for "yes" (or "y"), false for anything else
    // and when standard input has ended.
    QCoro::Task<bool> ask(QString question);
    // Prints a line for each call that is new and each that has finished since the last report.
    void reportCalls(const std::vector<ToolCall> &calls);

signals:
    // Standard input has more bytes, or has ended.
    void inputArrived();

private:
    QCoro::Task<std::optional<QByteArray>> readLine();
    void readInput();

    std::unique_ptr<QSocketNotifier> input_;
    QByteArray buffer_;
    bool ended_ = false;
    std::set<QString> started_;
    std::set<QString> finished_;
};

// What a call works on, as a person would name it: its path, command or pattern ("" for none).
QString callTarget(const ToolCall &call);
// "ok", "declined: <error>" or "error: <error>" for a finished call, "running" for one that isn't.
QString callStatus(const ToolCall &call);
// The text on one line: backslashes, line feeds and carriage returns escaped.
QString oneLine(const QString &text);

}  // namespace pelto::tools_program
