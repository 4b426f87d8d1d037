#pragma once
// The clipboard of a real X server of the test's own, filled by other programs as a user's copy
// fills it, for the runner's tests of what a paste hands over.

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "runner_process.h"
#include "testing/test_environment.h"

namespace runner_testing {

class Clipboard : public testing::Test {
protected:
    void SetUp() override {
        if (x_.display().isEmpty())
            GTEST_SKIP() << "no X server (Xvfb) to hold a clipboard";
    }

    QProcessEnvironment onDisplay() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), x_.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

    // Waits until the clipboard offers `target`, as asked of it by another program.
    bool offers(const QString &target) const {
        for (int i = 0; i < 100; ++i) {
            QProcess targets;
            targets.setProcessEnvironment(onDisplay());
            targets.start(QStringLiteral("xclip"),
                          {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                           QStringLiteral("-t"), QStringLiteral("TARGETS")});
            targets.waitForFinished(5000);
            if (targets.readAllStandardOutput().contains(target.toUtf8()))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    const XServer &x() const { return x_; }

    testing_support::TestEnvironment environment_;
    XServer x_;
};

}  // namespace runner_testing
