#include "app/crash/crash_reporter.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace pelto {
namespace {

TEST(CrashReporter, KeepsTheLastHundredLinesFromAnyThread) {
    CrashReporter reporter;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&reporter, t] {
            for (int i = 0; i < 50; ++i)
                reporter.log(QStringLiteral("thread %1 line %2").arg(t).arg(i));
        });
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(reporter.lines().size(), 100);

    for (int i = 0; i < 101; ++i)
        reporter.log(QStringLiteral("line %1").arg(i));
    const QStringList lines = reporter.lines();
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.first(), "line 1");
    EXPECT_EQ(lines.last(), "line 100");
}

}  // namespace
}  // namespace pelto
