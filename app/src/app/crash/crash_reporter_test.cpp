// The crash reporter as the app uses it: what it takes out of every line and report, one report per
// distinct error, at most 20 on disk, unreadable files left out, and a report written when an
// exception escapes a slot and ends the process.
#include "app/crash/crash_reporter.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;

// The line as stored, without its time stamp.
QString stored(const CrashReporter &reporter) { return reporter.lines().last().section(u' ', 1); }

QStringList files(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(CrashReporter, KeepsTheLastHundredLinesFromAnyThread) {
    CrashReporter reporter(std::nullopt, std::nullopt);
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
    EXPECT_TRUE(lines.first().endsWith(" line 1"));
    EXPECT_TRUE(lines.last().endsWith(" line 100"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d line 100$")).match(lines.last()).hasMatch());
}

TEST(CrashReporter, TakesKeysTokensAndTheHomeFolderOut) {
    const QString sixteen = QStringLiteral("abcdefghijklmnop");
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    const QString twenty = QStringLiteral("abcdefghijklmnopqrst");
    struct Case {
        QString line;
        QString kept;
    };
    const std::vector<Case> cases = {
        {"key sk-" + sixteen + " end", "key [redacted] end"},
        {"key sk-" + sixteen.left(15) + " end", "key sk-" + sixteen.left(15) + " end"},
        {"AIza" + thirty, "[redacted]"},
        {"AIza" + thirty.left(29), "AIza" + thirty.left(29)},
        {"ghp_" + twenty + " gho_" + twenty + " ghs_" + twenty, "[redacted] [redacted] [redacted]"},
        {"github_pat_" + twenty + "_x", "[redacted]"},
        {"Authorization: Bearer abcdefghijklmnopqrstuvwx", "Authorization: Bearer [redacted]"},
        {"bearer short", "bearer short"},
        {"read /home/ada/project/notes.txt", "read ~/project/notes.txt"},
        // Keys no pattern knows, held by the app: an xAI key, Bedrock and Vertex AI keys, a custom
        // server's key and a password in a base URL.
        {"xai-Qw3rTy9UiOpAsDfGhJkL", "[redacted]"},
        {"https://user:hunter2hunter2@proxy.example/v1", "https://user:[redacted]@proxy.example/v1"},
        {"bedrock ABSKQmVkcm9ja0FQSUtleQ and vertex vx-0123456789abcdef", "bedrock [redacted] and vertex [redacted]"},
    };
    CrashReporter reporter(std::nullopt, QStringLiteral("/home/ada"));
    reporter.setSecrets(
        {"xai-Qw3rTy9UiOpAsDfGhJkL", "hunter2hunter2", "ABSKQmVkcm9ja0FQSUtleQ", "vx-0123456789abcdef", "short"});
    for (const Case &test : cases) {
        SCOPED_TRACE(test.line.toStdString());
        reporter.log(test.line);
        EXPECT_EQ(stored(reporter), test.kept);
    }
    CrashReporter rootHome(std::nullopt, QStringLiteral("/"));
    EXPECT_EQ(rootHome.redact(QStringLiteral("/usr/lib")), QStringLiteral("/usr/lib"));
    EXPECT_EQ(reporter.redact(QStringLiteral("short")), QStringLiteral("short")) << "too short to be a secret";
}

TEST(CrashReporter, WritesOneReportPerDistinctErrorAndKeepsTwenty) {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("crash_reports"));
    CrashReporter reporter(folder, home.path());
    reporter.setSecrets({"xai-Qw3rTy9UiOpAsDfGhJkL"});
    reporter.log(QStringLiteral("using xai-Qw3rTy9UiOpAsDfGhJkL in ") + home.path());
    const QString stack = QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine");
    const std::optional<CrashReport> first =
        runTask(reporter.record(QStringLiteral("Boom at ") + home.path(), stack, QStringLiteral("qt")));
    ASSERT_TRUE(first);
    EXPECT_FALSE(runTask(reporter.record(QStringLiteral("Boom at ") + home.path(), stack, QStringLiteral("qt"))));
    EXPECT_FALSE(runTask(reporter.record(QStringLiteral("Boom at ") + home.path(), QString(stack).replace("nine", "x"),
                                         QStringLiteral("qt"))))
        << "only the first 8 lines of the stack tell errors apart";
    EXPECT_TRUE(runTask(reporter.record(QStringLiteral("Boom at ") + home.path(), QString(stack).replace("two", "2"),
                                        QStringLiteral("qt"))));
    ASSERT_EQ(files(folder).size(), 2);
    QFile written(QDir(folder).filePath(files(folder).first()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_FALSE(text.contains("Qw3rTy9")) << text.toStdString();
    EXPECT_FALSE(text.contains(home.path().toUtf8())) << text.toStdString();
    EXPECT_TRUE(text.startsWith("{\"id\":\"")) << "compact, with the keys in their order";
    EXPECT_EQ(first->error, QStringLiteral("Boom at ~"));
    EXPECT_EQ(first->version, QStringLiteral("0.2.1"));
    EXPECT_EQ(first->log.size(), 1);

    for (int i = 0; i < 23; ++i)
        runTask(reporter.record(QStringLiteral("Error %1").arg(i), {}, QStringLiteral("platform")));
    EXPECT_EQ(files(folder).size(), CrashReporter::kKeptReports);
    const std::vector<CrashReport> listed = runTask(reporter.reports());
    ASSERT_EQ(listed.size(), 20u);
    EXPECT_EQ(listed.front().error, QStringLiteral("Error 22")) << "newest first";

    runTask(reporter.deleteAll());
    EXPECT_TRUE(files(folder).isEmpty());
}

TEST(CrashReporter, ListsOnlyReportsItCanRead) {
    QTemporaryDir home;
    CrashReporter reporter(home.path(), std::nullopt);
    writeFile(home.filePath("1-0.json"), R"({"id":"1-0","time":"2026-01-02T03:04:05.678Z","error":"kept"})");
    writeFile(home.filePath("2-0.json"), R"({"id":"2-0","error":"no time"})");
    writeFile(home.filePath("3-0.json"), R"({"id":"3-0","time":"yesterday"})");
    writeFile(home.filePath("4-0.json"), R"({"id":"4-0","time":"2026-01-02T03:04:05.678Z","error":7})");
    writeFile(home.filePath("5-0.json"), "{not json");
    writeFile(home.filePath("notes.txt"), R"({"id":"6-0","time":"2026-01-02T03:04:05.678Z"})");
    const std::vector<CrashReport> listed = runTask(reporter.reports());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().error, QStringLiteral("kept"));
    EXPECT_EQ(listed.front().source, QStringLiteral("unknown"));
    runTask(reporter.deleteAll());
    EXPECT_TRUE(files(home.path()).isEmpty()) << "unreadable reports go too";
    EXPECT_TRUE(QFile::exists(home.filePath("notes.txt")));
}

TEST(CrashReport, SummarisesTheFirstLine) {
    CrashReport report;
    report.error = QString(120, u'a') + QStringLiteral("\nsecond");
    EXPECT_EQ(report.summary(), QString(120, u'a'));
    report.error = QString(121, u'b');
    EXPECT_EQ(report.summary(), QString(117, u'b') + QStringLiteral("…"));
}

TEST(CrashReporterDeathTest, AnExceptionEscapingASlotLeavesAReport) {
    QTemporaryDir data;
    qputenv("PELTO_DATA_DIR", data.path().toUtf8());
    // Forked, so the child writes where this test looks.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            installCrashReporting().log(QStringLiteral("before the error"));
            QTimer::singleShot(0, [] { throw std::runtime_error("planted sk-abcdefghijklmnopqrstu"); });
            // The event loop runs in main, so nothing above it catches: the exception ends the process.
            []() noexcept {
                QEventLoop loop;
                loop.exec();
            }();
        },
        "");
    qunsetenv("PELTO_DATA_DIR");
    const QString folder = data.filePath(QStringLiteral("crash_reports"));
    ASSERT_EQ(files(folder).size(), 1);
    QFile written(QDir(folder).filePath(files(folder).first()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::optional<CrashReport> report = CrashReport::fromJson(Json::parse(written.readAll().toStdString()));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->source, QStringLiteral("platform"));
    EXPECT_EQ(report->error, QStringLiteral("std::runtime_error: planted [redacted]"));
    EXPECT_FALSE(report->stack.isEmpty());
    ASSERT_EQ(report->log.size(), 1);
    EXPECT_TRUE(report->log.front().endsWith(QStringLiteral("before the error")));
}

}  // namespace
}  // namespace pelto
