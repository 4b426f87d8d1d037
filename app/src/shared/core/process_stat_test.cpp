/*
 * Checks readProcessStat on live processes: the test's own, then a child with a misleading name.
 * The child is read while it runs, once killed but not yet reaped, and after waitpid, when its
 * record is gone.
 */
#include "shared/core/process_stat.h"

#include <QFile>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

TEST(ProcessStat, ReadsParentGroupAndStatePastANameThatLooksLikeFields) {
    const std::optional<pelto::ProcessStat> own = pelto::readProcessStat(::getpid());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->parent, ::getppid());
    EXPECT_EQ(own->group, ::getpgrp());
    EXPECT_GT(own->startTicks, 0u);

    // A program whose name holds a parenthesis and numbers, as the kernel shows it in the file.
    testing_support::TestEnvironment environment;
    // Cut at the first ")", the rest would read "1 2 (y) ...", giving state "1" and parent 2; the
    // checks on the child below would then fail.
    const QString program = environment.root() + "/x) 1 2 (y";
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    const QByteArray path = program.toUtf8();
    char *const argv[] = {const_cast<char *>(path.constData()), const_cast<char *>("30"), nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, path.constData(), nullptr, nullptr, argv, environ), 0);
    std::optional<pelto::ProcessStat> stat = pelto::readProcessStat(child);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->parent, ::getpid());
    EXPECT_EQ(stat->group, ::getpgrp());
    ::kill(child, SIGKILL);
    EXPECT_TRUE(testing_support::waitUntil(
        [&] {
            // kill returns before the child has ended, so its state is polled; waitpid must come
            // later, as reaping removes the entry.
            stat = pelto::readProcessStat(child);
            return stat && stat->state == 'Z';
        },
        5000));
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(pelto::readProcessStat(child), std::nullopt);
}

}  // namespace
