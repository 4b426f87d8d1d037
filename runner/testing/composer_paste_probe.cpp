// Stands in for the App library in the runner's paste tests: a message box in the runner's window,
// pasted into with Ctrl+V as many times as PELTO_PROBE_PASTES says (once by default), each paste
// given a second to attach. Prints one line of JSON with the attachments' names and types and the
// box's text, then quits. The clipboard is the X server's, read through the runner.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <qcoro/qcorotimer.h>

#include "features/chat/ui/composer/composer.h"
#include "shared/platform/native_window.h"

namespace {

using namespace std::chrono_literals;

class NoTime : public pelto::ChatClock {
public:
    qint64 nowMicroseconds() const override { return 0; }
    std::shared_ptr<void> after(std::chrono::milliseconds, std::function<void()>) override {
        return std::make_shared<int>(0);
    }
};

QCoro::Task<void> paste(QWidget *root) {
    co_await pelto::NativeWindow::show();
    auto *composer = new pelto::Composer(pelto::ComposerInputs{}, {}, std::make_shared<NoTime>(), root);
    root->layout()->addWidget(composer);
    QPlainTextEdit *field = composer->textField();
    field->setFocus();
    co_await QCoro::sleepFor(300ms);
    const int times = qMax(1, qEnvironmentVariableIntValue("PELTO_PROBE_PASTES"));
    for (int i = 0; i < times; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        QApplication::sendEvent(field, &release);
        co_await QCoro::sleepFor(1000ms);
    }
    QJsonArray names;
    QJsonArray types;
    for (const pelto::Attachment &attachment : composer->state().attachments()) {
        names.append(attachment.name());
        types.append(attachment.mimeType());
    }
    QJsonObject seen;
    seen[QStringLiteral("names")] = names;
    seen[QStringLiteral("types")] = types;
    seen[QStringLiteral("text")] = field->toPlainText();
    std::fputs(QJsonDocument(seen).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) QWidget *pelto_app_main(QWidget *parent) {
    auto *root = new QWidget(parent);
    new QVBoxLayout(root);
    QTimer::singleShot(0, root, [root] { QCoro::Task<void> pasting = paste(root); });
    return root;
}
