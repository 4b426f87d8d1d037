// Ctrl+V in the message box under a real X server, the clipboard filled by other programs as a
// file manager, a spreadsheet or a screenshot tool fills it, read through the real runner.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

#include "testing/runner_process.h"
#include "testing/x_clipboard.h"

namespace {

using runner_testing::binary;
using runner_testing::runPelto;

class Paste : public runner_testing::Clipboard {
protected:
    // The attachments' names and the box's text after `times` pastes.
    QJsonObject pasted(int times = 1) {
        QProcessEnvironment environment = onDisplay();
        environment.insert(QStringLiteral("PELTO_APP_LIBRARY"), binary(QStringLiteral("libpelto_composer_probe.so")));
        environment.insert(QStringLiteral("PELTO_PROBE_PASTES"), QString::number(times));
        const runner_testing::Run run = runPelto(environment, 30000);
        EXPECT_TRUE(run.finished) << run.err.toStdString();
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }
    QString picture() {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = environment_.root() + QStringLiteral("/shot.png");
        EXPECT_TRUE(image.save(path));
        return path;
    }
    void own(QProcess &owner, const QStringList &arguments, const QString &target) {
        owner.setProcessEnvironment(onDisplay());
        owner.start(binary(QStringLiteral("clipboard_owner")), arguments);
        ASSERT_TRUE(owner.waitForReadyRead(10000));
        ASSERT_TRUE(offers(target));
    }
    static void end(QProcess &owner) {
        owner.kill();
        owner.waitForFinished();
    }
};

TEST_F(Paste, AFileCopiedAsAUriListPastesAsTheFile) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    const QString file = environment_.writeFile(QStringLiteral("notes/plan.md"), "# plan\n");
    const QString list =
        environment_.writeFile(QStringLiteral("copied.uris"), QUrl::fromLocalFile(file).toEncoded() + "\r\n");
    QProcess xclip;
    xclip.setProcessEnvironment(onDisplay());
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("text/uri-list"), QStringLiteral("-i"), list});
    ASSERT_TRUE(offers(QStringLiteral("text/uri-list")));
    const QJsonObject seen = pasted();
    end(xclip);
    EXPECT_EQ(seen[QStringLiteral("names")].toArray(), QJsonArray{QStringLiteral("plan.md")});
    EXPECT_EQ(seen[QStringLiteral("text")].toString(), QString()) << "not the file's address as text";
}

TEST_F(Paste, AnImageWithTextPastesTheText) {
    QProcess owner;
    own(owner, {QStringLiteral("--image"), picture(), QStringLiteral("--text"), QStringLiteral("A1 B1")},
        QStringLiteral("image/png"));
    const QJsonObject seen = pasted();
    end(owner);
    EXPECT_EQ(seen[QStringLiteral("names")].toArray(), QJsonArray());
    EXPECT_EQ(seen[QStringLiteral("text")].toString(), QStringLiteral("A1 B1"));
}

TEST_F(Paste, AnImageAloneIsAttachedUnderAFreshNameEachTime) {
    QProcess owner;
    own(owner, {QStringLiteral("--image"), picture()}, QStringLiteral("image/png"));
    const QJsonObject seen = pasted(2);
    end(owner);
    EXPECT_EQ(seen[QStringLiteral("names")].toArray(),
              (QJsonArray{QStringLiteral("Pasted image.png"), QStringLiteral("Pasted image 2.png")}));
    EXPECT_EQ(seen[QStringLiteral("types")].toArray(),
              (QJsonArray{QStringLiteral("image/png"), QStringLiteral("image/png")}));
    EXPECT_EQ(seen[QStringLiteral("text")].toString(), QString());
}

}  // namespace
