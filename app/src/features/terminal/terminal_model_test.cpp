#include <gtest/gtest.h>

#include <QThread>
#include <memory>

#include "features/terminal/terminal_model.h"

namespace {

using pelto::TerminalModel;

TEST(TerminalModel, KeepsTenThousandLinesOfScrollBackThroughAFlood) {
    TerminalModel model(80, 24);
    model.resize(103, 25);
    QString flood;
    for (int i = 0; i < 30000; ++i)
        flood += QStringLiteral("line %1 of a long listing 0123456789 abcdefghijklmnopqrstuvwxyz\r\n").arg(i);
    // Pieces of odd sizes, as a pseudo-terminal hands them over, and then megabytes at once.
    for (qsizetype at = 0; at < flood.size(); at += 8191)
        model.write(flood.mid(at, 8191));
    model.write(flood);
    EXPECT_EQ(model.scrollbackCount(), TerminalModel::kScrollbackLines);
    EXPECT_TRUE(model.lineText(model.scrollbackCount() + 23).startsWith("line 29999 of"))
        << model.screenText().toStdString();
    EXPECT_TRUE(model.lineText(0).startsWith(QStringLiteral("line %1 ").arg(30000 - 24 - 10000)));
}

TEST(TerminalModel, AWriteOfMegabytesWithoutALineEndKeepsEveryCharacter) {
    TerminalModel model(80, 24);
    // Far more than the parser may take at once, with a three-byte character across a piece's end.
    const QString text =
        QString(3'997'695, QLatin1Char('x')) + QStringLiteral("\u4e2d") + QString(2'302, QLatin1Char('y'));
    ASSERT_EQ(text.toUtf8().size(), 4'000'000);
    model.write(text);
    const int last = model.scrollbackCount() + model.rows() - 1;
    QString tail;
    for (int line = last - 40; line <= last; ++line)
        tail += model.lineText(line).trimmed();
    EXPECT_TRUE(tail.contains(QStringLiteral("xx\u4e2dyy"))) << tail.toStdString();
    EXPECT_TRUE(tail.endsWith(QStringLiteral("xx\u4e2d") + QString(2'302, QLatin1Char('y')))) << tail.toStdString();
}

TEST(TerminalModel, AWriteLargerThanTheStackTakesNoMoreStackThanASmallOne) {
    // The parser's stack use grew with the bytes handed to it at once; on a small thread stack
    // a quarter megabyte of output ended the program.
    QString last;
    std::unique_ptr<QThread> thread(QThread::create([&last] {
        TerminalModel model(80, 24);
        model.write(QString(256 * 1024, QLatin1Char('z')) + QStringLiteral("\r\nend"));
        last = model.lineText(model.scrollbackCount() + model.rows() - 1).trimmed();
    }));
    thread->setStackSize(512 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait(60'000));
    EXPECT_EQ(last, QStringLiteral("end"));
}

TEST(TerminalModel, LineEndsWidthsAndBracketedPaste) {
    TerminalModel model(10, 4);
    QByteArray sent;
    model.output = [&sent](const QByteArray &bytes) { sent += bytes; };
    model.write(QString::fromUtf8("ab\r\n你好x\r\n0123456789wrapped"));
    EXPECT_EQ(model.screenText(), QString::fromUtf8("ab\n你好x\n0123456789\nwrapped"));
    EXPECT_TRUE(model.continuesOnNext(model.scrollbackCount() + 2));
    EXPECT_FALSE(model.continuesOnNext(model.scrollbackCount() + 1));
    model.paste("x");
    EXPECT_EQ(sent, "x");
    model.write("\x1b[?2004h");
    sent.clear();
    model.paste("y");
    EXPECT_EQ(sent, "\x1b[200~y\x1b[201~");
}

}  // namespace
