// The bridge against stand-ins for the runner's window entry points, exported from this program as
// the runner exports them from its own, answering from another thread as the runner may. Every reply
// buffer is a `malloc` block, so the sanitizer build of this program finds any the bridge leaks.
// `pelto_window_start_drag` is left out on purpose: its feature must be off.

#include "shared/platform/app_native.h"
#include "shared/platform/native_window.h"

#include "testing/wait.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pelto;
using testing_support::runTask;
using testing_support::waitUntil;

struct Request {
    std::string entry;
    std::int64_t id;
    NativeReplyCallback done;
};

// Guards both lists below, since the entry points and the tests need not touch them from the same
// thread.
std::mutex gMutex;
std::vector<Request> gRequests;
std::vector<void (*)(bool)> gListeners;

// Only notes the call and returns. `done` is left for `answer`, so the request stays open until
// the test replies.
void record(const char *entry, std::int64_t id, NativeReplyCallback done) {
    const std::lock_guard lock(gMutex);
    gRequests.push_back({entry, id, done});
}

// The requests made since the last call.
std::vector<Request> takeRequests() {
    const std::lock_guard lock(gMutex);
    // The exchange leaves an empty list behind. Tests also call this first and drop the result, so
    // that requests left by an earlier test are not counted as their own.
    return std::exchange(gRequests, {});
}

// `strdup` allocates with `malloc`, so the receiver can release the text with `free`. Null stays
// null, which keeps "no error" or "no JSON" apart from an empty text.
char *text(const char *value) { return value ? strdup(value) : nullptr; }

// Answers as the runner does: C buffers handed over, from a thread of its own.
void answer(const Request &request, const char *error, const char *json, std::optional<QByteArray> bytes = {},
            std::intptr_t length = -2) {
    void *block = nullptr;
    if (bytes) {
        // `malloc(0)` may return null, which would make an empty block look like no block, so at
        // least one byte is asked for.
        block = std::malloc(std::max<size_t>(size_t(bytes->size()), 1));
        std::memcpy(block, bytes->constData(), size_t(bytes->size()));
    }
    // -2 stands for "send the real size". It cannot be -1, because a case below sends that as the
    // length on purpose. With `QByteArray("x")` and length 0, the block holds one byte but is
    // announced as empty.
    const std::intptr_t sent = length != -2 ? length : (bytes ? bytes->size() : 0);
    std::thread runner([&] { request.done(request.id, text(error), text(json), block, sent); });
    // Joining keeps the captured references valid and means `done` has returned before the test
    // goes on. The awaiting task may still need the UI thread's event loop to finish.
    runner.join();
}

}  // namespace

// The bridge looks entry points up by name, so each needs C linkage for an unmangled name and
// default visibility to be exported.
#define STAND_IN extern "C" __attribute__((visibility("default"))) void

STAND_IN pelto_window_show(std::int64_t id, NativeReplyCallback done) { record("show", id, done); }
STAND_IN pelto_window_title_bar_double_clicked(std::int64_t id, NativeReplyCallback done) {
    record("titleBarDoubleClicked", id, done);
}
STAND_IN pelto_window_is_full_screen(std::int64_t id, NativeReplyCallback done) { record("isFullScreen", id, done); }
STAND_IN pelto_window_enter_full_screen(std::int64_t id, NativeReplyCallback done) { record("enter", id, done); }
STAND_IN pelto_window_exit_full_screen(std::int64_t id, NativeReplyCallback done) { record("exit", id, done); }
STAND_IN pelto_window_clipboard_attachments(std::int64_t id, NativeReplyCallback done) {
    record("clipboard", id, done);
}
// Unlike the others, this takes no id and gives no reply. Keeping every pointer lets a test count
// the registrations and play the runner by calling one.
STAND_IN pelto_window_listen(void (*listener)(bool)) {
    const std::lock_guard lock(gMutex);
    gListeners.push_back(listener);
}

namespace {

// Notes the thread on which the coroutine goes on after `co_await`, which is the one where the
// reply arrives for the app's code.
QCoro::Task<void> showAndNoteTheThread(Qt::HANDLE &thread) {
    auto awaited = NativeWindow::show();
    co_await awaited;
    thread = QThread::currentThreadId();
}

TEST(AppNative, RepliesCompleteTheirOwnRequestOnTheUiThreadAndFailuresKeepTheirSentence) {
    takeRequests();
    auto first = AppNative::call(
        [](std::int64_t id, NativeReplyCallback done, NativeArena &) { pelto_window_is_full_screen(id, done); });
    auto second = NativeWindow::isFullScreen();
    // Both requests are expected here before either task has been run to its end, so a call
    // reaches its entry point without waiting to be awaited.
    std::vector<Request> requests = takeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].id, requests[1].id);
    // Answered in the other order, the second as the runner fails: error and JSON both sent.
    answer(requests[1], nullptr, "true");
    // When an error comes with JSON, the error decides: the request fails with that sentence and
    // the JSON is dropped.
    answer(requests[0], "The window is gone.", "{\"ignored\":1}");
    EXPECT_TRUE(runTask(std::move(second)));
    try {
        // `runTask` is expected to rethrow the task's exception, so the line after it is reached
        // only if the failure got lost.
        runTask(std::move(first));
        ADD_FAILURE() << "a failed request completed";
    } catch (const NativeCallException &e) {
        EXPECT_EQ(e.message(), "The window is gone.");
    }

    // What the runner sends is read on the UI thread, never on the runner's.
    const Qt::HANDLE ui = QThread::currentThreadId();
    Qt::HANDLE readOn = nullptr;
    auto shown = showAndNoteTheThread(readOn);
    requests = takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].entry, "show");
    answer(requests[0], nullptr, nullptr);
    runTask(std::move(shown));
    EXPECT_EQ(readOn, ui);
}

// Each case gives what the runner sends (`json`, `bytes`, `length`) and what the app must get
// (`value`, `read`), or how the failure must begin.
TEST(AppNative, RepliesAreReadAsSent) {
    struct Case {
        const char *name;
        const char *json;
        std::optional<QByteArray> bytes;
        std::intptr_t length;
        Json value;
        std::optional<QByteArray> read;
        QString failure;  // the start of the failure's sentence, when the reply fails
    };
    // The announced length decides, not the block: length 0 with a block gives empty bytes, while
    // -1 gives none even though a block of three bytes was sent. That block, and the one beside
    // unreadable JSON, must still be freed.
    const Case cases[] = {
        {"no value, no bytes", nullptr, std::nullopt, 0, Json(), std::nullopt, {}},
        {"bytes of length 0", nullptr, QByteArray("x"), 0, Json(), QByteArray(""), {}},
        {"bytes and a value", "{\"w\":2}", QByteArray("\x89PNG", 4), 4, Json{{"w", 2}}, QByteArray("\x89PNG", 4), {}},
        {"a negative length", nullptr, QByteArray("abc"), -1, Json(), std::nullopt, {}},
        {"JSON that does not parse", "{\"paths\": [", QByteArray("abc"), 3, Json(), std::nullopt,
         QStringLiteral("The reply couldn't be read: ")},
        {"JSON with broken UTF-8", "\"\xff\"", std::nullopt, 0, Json(), std::nullopt,
         QStringLiteral("The reply couldn't be read: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        takeRequests();
        auto call = AppNative::call([](std::int64_t id, NativeReplyCallback done, NativeArena &) {
            pelto_window_clipboard_attachments(id, done);
        });
        const std::vector<Request> requests = takeRequests();
        ASSERT_EQ(requests.size(), 1u);
        answer(requests[0], nullptr, c.json, c.bytes, c.length);
        try {
            const NativeReply reply = runTask(std::move(call));
            EXPECT_TRUE(c.failure.isEmpty());
            EXPECT_EQ(reply.value, c.value);
            EXPECT_EQ(reply.bytes.has_value(), c.read.has_value());
            if (reply.bytes && c.read)
                EXPECT_EQ(*reply.bytes, *c.read);
        } catch (const NativeCallException &e) {
            // Only the start of the sentence is compared, as the rest is the parser's own wording.
            // A failure in a case that expects a reply ends here too and fails the check.
            EXPECT_TRUE(!c.failure.isEmpty() && e.message().startsWith(c.failure)) << e.message().toStdString();
        }
    }
}

// The body throws before it hands its id to any entry point, so no reply can ever come. The task
// has to end with the body's exception instead of waiting, and the arena is already in use by
// then.
TEST(AppNative, ABodyThatThrowsFailsTheRequestWithItsError) {
    auto call = AppNative::call([](std::int64_t, NativeReplyCallback, NativeArena &arena) {
        arena.copy(QStringList{QStringLiteral("argument")});
        throw NativeCallException(QStringLiteral("No such window."));
    });
    EXPECT_THROW(runTask(std::move(call)), NativeCallException);
}

TEST(NativeWindow, ClipboardPathsKeepOnlyTheirTextsInOrder) {
    takeRequests();
    auto attachments = NativeWindow::clipboardAttachments();
    const std::vector<Request> requests = takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The number and the null are dropped without failing the request, and the two texts keep
    // their order.
    answer(requests[0], nullptr, R"({"paths": ["/tmp/a b.txt", 3, "/tmp/c.png", null]})");
    const NativeWindow::ClipboardAttachments got = runTask(std::move(attachments));
    ASSERT_TRUE(got.paths.has_value());
    EXPECT_EQ(*got.paths, QStringList({QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/c.png")}));
    EXPECT_FALSE(got.png.has_value());

    auto image = NativeWindow::clipboardAttachments();
    const std::vector<Request> imageRequests = takeRequests();
    ASSERT_EQ(imageRequests.size(), 1u);
    // A `paths` that is no list counts as absent, not as an empty list, and does not keep the
    // bytes from being read as the image.
    answer(imageRequests[0], nullptr, R"({"paths": "not a list"})", QByteArray("png"));
    const NativeWindow::ClipboardAttachments picture = runTask(std::move(image));
    EXPECT_FALSE(picture.paths.has_value());
    EXPECT_EQ(picture.png, QByteArray("png"));
}

// The registration is made once per process and `gListeners` is never cleared, so the count of one
// holds however often `listen` has been called before.
TEST(NativeWindow, ListeningTwiceRegistersOnceAndOnlyTheLatestHandlerHears) {
    std::vector<std::pair<int, bool>> heard;
    const Qt::HANDLE ui = QThread::currentThreadId();
    Qt::HANDLE heardOn = nullptr;
    NativeWindow::listen([&heard](bool full) { heard.push_back({1, full}); });
    NativeWindow::listen([&heard, &heardOn](bool full) {
        heard.push_back({2, full});
        heardOn = QThread::currentThreadId();
    });
    void (*listener)(bool) = nullptr;
    {
        const std::lock_guard lock(gMutex);
        ASSERT_EQ(gListeners.size(), 1u);
        listener = gListeners[0];
    }
    std::thread([listener] { listener(true); }).join();
    // The listener has returned by now, but the handler runs from the UI thread's event loop, so
    // the test has to wait for it.
    ASSERT_TRUE(waitUntil([&heard] { return !heard.empty(); }));
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_EQ(heardOn, ui);

    // Cleared, the callback stays registered and reaches nobody.
    NativeWindow::listen({});
    std::thread([listener] { listener(false); }).join();
    // Lets a call queued for the UI thread run, so that the unchanged count below means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.size(), 1u);
}

// `library` finds exported symbols by name. The drag entry point is not defined in this program,
// so the lookup gives null and `startDrag` must complete without making a request.
TEST(NativeWindow, AMissingEntryPointTurnsItsFeatureOff) {
    EXPECT_EQ(AppNative::library("pelto_window_start_drag"), nullptr);
    EXPECT_EQ(AppNative::request("pelto_window_start_drag"), nullptr);
    EXPECT_NE(AppNative::library("pelto_window_show"), nullptr);
    takeRequests();
    runTask(NativeWindow::startDrag(), 1000);
    EXPECT_TRUE(takeRequests().empty());
}

}  // namespace
