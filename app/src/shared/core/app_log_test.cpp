#include "shared/core/app_log.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using pelto::appLog;
using pelto::AppLogFunction;
using pelto::replaceAppLog;

namespace {

// Puts the log back as it was, whatever the test did to it.
class LogRestorer {
public:
    LogRestorer() : saved_(replaceAppLog({})) { replaceAppLog(saved_); }
    ~LogRestorer() { replaceAppLog(saved_); }

private:
    AppLogFunction saved_;
};

TEST(AppLog, ReplacingReturnsThePreviousFunctionAndEmptyRestoresTheDefault) {
    LogRestorer restorer;
    QStringList first, second;
    replaceAppLog([&first](const QString &line) { first.append(line); });
    const AppLogFunction previous = replaceAppLog([&second](const QString &line) { second.append(line); });
    appLog(QStringLiteral("to the second"));
    previous(QStringLiteral("to the first, through the returned function"));
    EXPECT_EQ(first, QStringList{"to the first, through the returned function"});
    EXPECT_EQ(second, QStringList{"to the second"});

    // An empty replacement puts the developer log back instead of leaving nothing to call.
    replaceAppLog({});
    appLog(QStringLiteral("to the developer log"));
    EXPECT_EQ(second.size(), 1);
}

TEST(AppLog, ALogFunctionMayLogAndReplaceTheLogItself) {
    LogRestorer restorer;
    QStringList lines;
    const AppLogFunction collect = [&lines](const QString &line) { lines.append(line); };
    replaceAppLog(collect);
    // A one-shot function: it hands over to the collector, then logs through it.
    replaceAppLog([&collect](const QString &line) {
        replaceAppLog(collect);
        appLog(QStringLiteral("handed over: ") + line);
    });
    appLog(QStringLiteral("first"));
    appLog(QStringLiteral("second"));
    EXPECT_EQ(lines, (QStringList{"handed over: first", "second"}));
}

// Threads log while another keeps replacing the function. Each function holds heap state that a
// premature free would hand to the next replacement (same size, so the allocator reuses it), so a
// function destroyed while it runs shows up as a torn mark, if it does not crash outright.
TEST(AppLog, ReplacingWhileOtherThreadsLogDeliversEveryLineToAWholeFunction) {
    LogRestorer restorer;
    std::atomic<int> delivered{0};
    std::atomic<int> torn{0};
    auto logOfGeneration = [&delivered, &torn](int generation) {
        const std::vector<int> marks(64, generation);
        return AppLogFunction([&delivered, &torn, marks, generation](const QString &) {
            for (const int mark : marks)
                if (mark != generation) {
                    ++torn;
                    break;
                }
            ++delivered;
        });
    };
    replaceAppLog(logOfGeneration(0));

    constexpr int kWriters = 4;
    constexpr int kReplacements = 100000;
    std::atomic<bool> replacing{true};
    std::atomic<int> logged{0};
    std::atomic<int> running{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&replacing, &logged, &running] {
            const QString line = QStringLiteral("a line");
            ++running;
            while (replacing.load()) {
                appLog(line);
                ++logged;
            }
        });
    while (running.load() < kWriters)
        std::this_thread::yield();
    for (int generation = 1; generation <= kReplacements; ++generation)
        replaceAppLog(logOfGeneration(generation));
    replacing = false;
    for (std::thread &writer : writers)
        writer.join();

    EXPECT_EQ(delivered.load(), logged.load());
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
