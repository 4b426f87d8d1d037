// Stands in for the App library in the walk test: it builds the real app through the library's own
// entry, then walks it as a user would, with key presses and clicks sent into the live window, and
// prints one line of JSON with what the user saw. It never calls the chat controller; it only reads
// what the screen was built from, to tell the test what showed.
//
// PELTO_WALK names the walk: "first" picks a project folder, sends a prompt, gives the key and the
// server's address in the key dialog, approves the edit the reply asks for and closes the window;
// "again" opens the chat kept from the first walk. PELTO_WALK_FOLDER is the folder to pick,
// PELTO_WALK_KEY and PELTO_WALK_SERVER what to type into the key dialog. With PELTO_WALK_SHOTS the
// screen is saved at each step as "<look>-<step>.png" there, PELTO_WALK_LOOK naming the look.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <qcoro/qcorotimer.h>
#include <xcb/xcb.h>

#include "app/home/home_chat_actions.h"
#include "app/home/home_page.h"
#include "features/chat/chat_controller.h"
#include "features/chat/ui/composer/approval_bar.h"
#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/composer/composer_menus.h"
#include "features/chat/ui/transcript/transcript.h"
#include "features/chat/ui/transcript/transcript_list.h"
#include "features/git/branch_menu.h"
#include "features/settings/api_key_dialog.h"
#include "testing/folder_dialog_clicks.h"

namespace {

using namespace std::chrono_literals;
using pelto::HomePage;

// The walk's whole budget; every wait below ends by then.
constexpr qint64 kBudgetMs = 150000;

QElapsedTimer &clock() {
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started;
}

[[noreturn]] void fail(const QString &step) {
    QJsonObject seen;
    seen[QStringLiteral("failed")] = step;
    std::fputs(QJsonDocument(seen).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    std::fflush(stdout);
    std::_Exit(3);
}

// Waits, looking every 50 ms, until `done` holds; the walk fails at `step` when the budget runs out.
QCoro::Task<void> until(std::function<bool()> done, QString step) {
    while (!done()) {
        if (clock().elapsed() > kBudgetMs)
            fail(step);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(50ms);
        co_await timer;
    }
}

// The window the walk goes through, once it shows.
QPointer<QWidget> &walkedWindow() {
    static QPointer<QWidget> window;
    return window;
}

// What is on the screen now within the window, pop-ups included, once the frame is drawn.
QCoro::Task<void> shot(QString step) {
    const QString folder = qEnvironmentVariable("PELTO_WALK_SHOTS");
    if (folder.isEmpty())
        co_return;
    QTimer settle;
    settle.setSingleShot(true);
    settle.start(400ms);
    co_await settle;
    QDir().mkpath(folder);
    const QString look = qEnvironmentVariable("PELTO_WALK_LOOK", QStringLiteral("en-light"));
    const QRect area = walkedWindow() ? walkedWindow()->frameGeometry() : QRect();
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.isEmpty() ? -1 : area.width(), area.isEmpty() ? -1 : area.height())
        .save(folder + u'/' + look + u'-' + step + QStringLiteral(".png"));
}

// What a window manager does when the user clicks a window: the X server gives it the keyboard.
// The walk's X server runs no window manager, so the walk does it for the windows it goes to.
void giveKeyboard(QWidget *window) {
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window)
        return;
    xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(window->winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(x11->connection());
}

template <typename T>
T *find(QWidget *root, const QString &name = {}) {
    for (T *found : root->window()->findChildren<T *>(name))
        if (found->isVisible())
            return found;
    return nullptr;
}

QJsonArray toolsOf(const pelto::ChatMessage &message) {
    QJsonArray names;
    for (const pelto::ToolCall &call : message.toolCalls)
        names.append(call.name());
    return names;
}

void finish(QJsonObject seen, QWidget *window) {
    std::fputs(QJsonDocument(seen).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    std::fflush(stdout);
    // As the user closes the window: the app quits through its own close path.
    window->close();
}

// Types into the field that has been given the focus, as the keyboard would.
void typeInto(QWidget *field, const QString &text) {
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(field, text);
}

void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

QCoro::Task<void> firstWalk(QPointer<QWidget> root, HomePage *page) {
    pelto::ChatController &chats = page->chatActions().chats();
    pelto::Composer *composer = page->composer();
    co_await shot(QStringLiteral("01-empty"));

    // The project folder, through the chip under the message box and the folder dialog.
    pelto::ChooseFolderChip *chip = nullptr;
    co_await until([&] { return (chip = find<pelto::ChooseFolderChip>(page)) != nullptr; }, "the folder chip");
    click(chip->chip());
    QFileDialog *dialog = nullptr;
    co_await until([&] { return (dialog = find<QFileDialog>(page, QStringLiteral("projectFolderDialog"))) != nullptr; },
                   "the folder dialog");
    giveKeyboard(dialog);
    co_await until([&] { return dialog->isActiveWindow(); }, "the folder dialog's keyboard");
    co_await shot(QStringLiteral("02-folder-dialog"));
    // The dialog opens at the home folder: into "projects", then the project, then "Choose".
    const QStringList path = qEnvironmentVariable("PELTO_WALK_FOLDER").split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const bool last = i == path.size() - 1;
        co_await until([&] { return testing_support::clickFolder(*dialog, path[i], !last); },
                       QStringLiteral("the folder ") + path[i]);
    }
    co_await shot(QStringLiteral("03-folder-selected"));
    if (!testing_support::clickChoose(*dialog))
        fail(QStringLiteral("the folder dialog's Choose button"));
    co_await until([&] { return find<pelto::WorkingDirectoryChip>(page) != nullptr; }, "the chosen folder's chip");
    giveKeyboard(page->window());
    co_await until([&] { return page->window()->isActiveWindow(); }, "the window's keyboard again");
    co_await shot(QStringLiteral("04-folder-chosen"));

    // The prompt; the first send asks for the key.
    typeInto(composer->textField(), QStringLiteral("Greet the world in hello.txt, not just the team."));
    co_await shot(QStringLiteral("05-prompt"));
    QTest::keyClick(composer->textField(), Qt::Key_Return);
    pelto::ApiKeyDialog *keys = nullptr;
    co_await until([&] { return (keys = find<pelto::ApiKeyDialog>(page)) != nullptr; }, "the key dialog");
    co_await shot(QStringLiteral("06-key-dialog"));
    typeInto(keys->keyField(), qEnvironmentVariable("PELTO_WALK_KEY"));
    if (!keys->baseUrlField())
        fail(QStringLiteral("the key dialog's address field"));
    click(keys->baseUrlField());
    typeInto(keys->baseUrlField(), qEnvironmentVariable("PELTO_WALK_SERVER"));
    co_await shot(QStringLiteral("07-key-given"));
    click(keys->saveButton());

    // The reply reads, searches and asks to edit; the edit waits in the approval bar.
    co_await until([&] { return composer->approvalBar() && composer->approvalBar()->isVisible(); }, "the approval bar");
    co_await shot(QStringLiteral("08-approval"));
    QJsonObject seen;
    seen[QStringLiteral("approvalDetail")] = composer->approvalBar()->detailLabel()->text();
    const pelto::MessageList waiting = chats.state().messages();
    if (waiting.empty())
        fail(QStringLiteral("the reply"));
    seen[QStringLiteral("toolsWaiting")] = toolsOf(waiting.back());
    const pelto::ToolCall &edit = waiting.back().toolCalls.back();
    seen[QStringLiteral("diffShown")] = edit.diff.has_value() && !edit.diff->isEmpty();
    seen[QStringLiteral("cardRows")] = int(page->transcriptView()->list()->rowCount());
    click(composer->approvalBar()->allowButton());

    co_await until([&] { return !chats.state().isRunning(chats.state().selectedId); }, "the reply's end");
    co_await shot(QStringLiteral("09-approved"));
    const pelto::MessageList done = chats.state().messages();
    seen[QStringLiteral("tools")] = toolsOf(done.back());
    seen[QStringLiteral("answer")] = done.back().text;
    seen[QStringLiteral("folderChip")] = find<pelto::WorkingDirectoryChip>(page) != nullptr;
    if (root)
        finish(seen, root->window());
}

QCoro::Task<void> againWalk(QPointer<QWidget> root, HomePage *page) {
    pelto::ChatController &chats = page->chatActions().chats();
    co_await until([&] { return !chats.state().conversations.empty(); }, "the kept chat in the sidebar");
    co_await shot(QStringLiteral("10-restarted"));
    // The next-chat key, from wherever the focus is, opens the sidebar's first chat.
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : page, Qt::Key_Down, Qt::AltModifier);
    co_await until(
        [&] {
            const pelto::ChatState &state = chats.state();
            return state.selectedId && !state.isLoadingMessages() && state.messages().size() >= 2 &&
                   page->transcriptView()->list()->rowCount() >= 2;
        },
        "the kept chat's messages");
    co_await shot(QStringLiteral("11-chat-again"));
    const pelto::MessageList messages = chats.state().messages();
    QJsonObject seen;
    seen[QStringLiteral("messages")] = int(messages.size());
    seen[QStringLiteral("tools")] = toolsOf(messages.back());
    seen[QStringLiteral("answer")] = messages.back().text;
    seen[QStringLiteral("rows")] = int(page->transcriptView()->list()->rowCount());
    if (root)
        finish(seen, root->window());
}

QCoro::Task<void> walk(QPointer<QWidget> root) {
    clock();
    co_await until([&] { return root && root->window()->isVisible(); }, "the window");
    QWidget *window = root->window();
    window->setGeometry(0, 0, 1280, 800);
    walkedWindow() = window;
    HomePage *page = nullptr;
    co_await until([&] { return (page = root->findChild<HomePage *>()) != nullptr && page->isVisible(); },
                   "the home page");
    co_await until([&] { return QTest::qWaitForWindowExposed(window, 10); }, "the window on screen");
    giveKeyboard(window);
    co_await until([&] { return window->isActiveWindow(); }, "the window's keyboard");
    if (qEnvironmentVariable("PELTO_WALK") == u"again")
        co_await againWalk(root, page);
    else
        co_await firstWalk(root, page);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) QWidget *pelto_app_main(QWidget *parent) {
    // The App library's own entry comes after this library in the lookup order.
    using Entry = QWidget *(*)(QWidget *);
    auto real = reinterpret_cast<Entry>(dlsym(RTLD_NEXT, "pelto_app_main"));
    if (!real)
        fail(QStringLiteral("the app's entry"));
    QWidget *root = real(parent);
    QTimer::singleShot(0, root, [root] { QCoro::Task<void> walking = walk(root); });
    return root;
}
