/*
 * Turns a reply's progress into escaped one-line output and its questions into yes or no answers
 * without blocking the Qt event loop. A question is printed by ask, which then awaits readLine;
 * that coroutine cuts lines from buffer_ and, while none is complete, sleeps until readInput has
 * appended bytes or set ended_ and emitted inputArrived. Standard input isn't watched before the
 * first such wait. The same list of calls can be reported repeatedly, since started_ and finished_
 * remember what was printed.
 */
#include "reply_console.h"

#include <cerrno>
#include <unistd.h>

#include "signal_wait.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

// An answer longer than this is no answer; the rest of the line is dropped with it.
constexpr qsizetype kLongestAnswer = 4096;

std::optional<QString> textAt(const Json &object, const char *key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return std::nullopt;
    return object[key].get<QString>();
}

}  // namespace

ReplyConsole::ReplyConsole() : input_(std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read)) {
    input_->setEnabled(false);
    connect(input_.get(), &QSocketNotifier::activated, this, &ReplyConsole::readInput);
}

void ReplyConsole::readInput() {
    char chunk[1024];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got > 0)
        buffer_.append(chunk, got);
    else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        ended_ = true;
    // At end of input the descriptor stays readable, so an enabled notifier would fire again and
    // again.
    if (ended_)
        input_->setEnabled(false);
    emit inputArrived();
}

void ReplyConsole::print(const QString &line) { writeOutput((oneLine(line) + u'\n').toUtf8()); }

QCoro::Task<bool> ReplyConsole::ask(QString question) {
    print(QStringLiteral("approve? ") + question);
    QCoro::Task<std::optional<QByteArray>> reading = readLine();
    const std::optional<QByteArray> answer = co_await reading;
    if (!answer)
        co_return false;
    const QByteArray word = answer->trimmed().toLower();
    co_return word == "yes" || word == "y";
}

QCoro::Task<std::optional<QByteArray>> ReplyConsole::readLine() {
    for (;;) {
        const qsizetype end = buffer_.indexOf('\n');
        // Complete lines already buffered are served before ended_ is looked at, so an answer that
        // came just before the end still counts.
        if (end >= 0) {
            QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            co_return line.size() > kLongestAnswer ? QByteArray() : line;
        }
        if (buffer_.size() > kLongestAnswer)
            buffer_.clear();
        if (ended_)
            co_return std::nullopt;
        // Nothing suspends between the search above and the wait, so readInput, which runs from
        // the event loop, can't slip in unheard. One arrival may hold half a line, hence the loop.
        input_->setEnabled(true);
        SignalWait input;
        input.on(this, &ReplyConsole::inputArrived);
        QCoro::Task<void> arriving = input.next();
        co_await arriving;
    }
}

void ReplyConsole::reportCalls(const std::vector<ToolCall> &calls) {
    for (size_t i = 0; i < calls.size(); ++i) {
        const ToolCall &call = calls[i];
        // A call without a ref is known by its position, so such calls must keep their place from
        // one report to the next.
        const QString key = call.ref().isEmpty() ? QString::number(i) : call.ref();
        const QString name = call.hasName() ? call.name() : QStringLiteral("?");
        if (started_.insert(key).second)
            print(QStringLiteral("call started ") + name + u' ' + callTarget(call));
        if (call.output && finished_.insert(key).second)
            print(QStringLiteral("call finished ") + name + u' ' + callStatus(call));
    }
}

QString callTarget(const ToolCall &call) {
    const Json input = call.input();
    for (const char *key : {"path", "command", "pattern"})
        if (const std::optional<QString> value = textAt(input, key))
            return *value;
    return {};
}

QString callStatus(const ToolCall &call) {
    if (!call.output)
        return QStringLiteral("running");
    const Json &output = *call.output;
    const QString error = textAt(output, "error").value_or(QString());
    if (output.is_object() && output.contains("declined") && output["declined"] == true)
        return QStringLiteral("declined: ") + error;
    if (!error.isEmpty())
        return QStringLiteral("error: ") + error;
    return QStringLiteral("ok");
}

QString oneLine(const QString &text) {
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        // Backslashes are doubled so that a typed \n, printed as \\n, stays distinct from a real
        // line feed, printed as \n.
        if (c == u'\\')
            line += QStringLiteral("\\\\");
        else if (c == u'\n')
            line += QStringLiteral("\\n");
        else if (c == u'\r')
            line += QStringLiteral("\\r");
        else
            line += c;
    }
    return line;
}

}  // namespace pelto::tools_program
