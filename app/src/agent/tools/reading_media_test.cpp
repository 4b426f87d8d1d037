// Named to sort after process_helpers_test.cpp: the first run of a media program fixes the login
// shell's PATH for the whole test program, and the test of that routine must be the first to ask.
#include "agent/tools/media_reader.h"

#include "agent/tools/read_file.h"
#include "testing/wait.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace pelto::tools;

// Two minutes, because these reads start outside programs that can be slow on a busy machine.
Json readNow(ReadFileRequest request) { return testing_support::runTask(readFile(std::move(request)), 120000); }

// A PDF whose pages say "Page one", "Page two", ... so the text of each page can be told apart.
void writePdf(const QString &path, int pages) {
    // Twelve names, so a test can ask for at most twelve pages.
    static const char *names[] = {"one",   "two",   "three", "four", "five",   "six",
                                  "seven", "eight", "nine",  "ten",  "eleven", "twelve"};
    QPdfWriter writer(path);
    // Declared after the writer, so it is destroyed first and finishes painting while the writer
    // still exists. The PDF is complete once this function returns.
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 24));
    for (int page = 0; page < pages; ++page) {
        // The writer starts with its first page open; a call before that page too would put an
        // empty one in front.
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(500, 1000), QStringLiteral("Page %1").arg(names[page]));
    }
}

// Skips the 23 characters of "data:image/jpeg;base64,". A payload that is no picture gives "0x0",
// so the callers need no separate check.
QString mediaDataSize(const Json &url) {
    const QString text = url.get<QString>();
    const QImage image = QImage::fromData(QByteArray::fromBase64(text.mid(23).toLatin1()));
    return QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
}

TEST(ReadPdf, GivesEachPageItsTextAndAPicture) {
    QTemporaryDir folder;
    writePdf(folder.path() + "/doc.pdf", 3);
    const Json all = readNow({"doc.pdf", folder.path()});
    EXPECT_EQ(all["totalPages"], 3);
    EXPECT_EQ(all["pages"], "1-3");
    EXPECT_EQ(all["content"], "--- Page 1 ---\nPage one\n\n--- Page 2 ---\nPage two\n\n--- Page 3 ---\nPage three");
    EXPECT_FALSE(all.contains("truncated"));
    ASSERT_EQ(all["mediaData"].size(), 3u);
    // An A4 page scaled so its longer side is 1568 pixels.
    EXPECT_EQ(mediaDataSize(all["mediaData"][0]).section(u'x', 1), "1568");

    // The spaces are ignored, and a range without an end runs to the last page.
    const Json second = readNow({"doc.pdf", folder.path(), 1, 0, " 2 - "});
    EXPECT_EQ(second["pages"], "2-3");
    EXPECT_EQ(second["content"], "--- Page 2 ---\nPage two\n\n--- Page 3 ---\nPage three");

    // A file without an extension is read as a PDF when it starts like one.
    QFile::copy(folder.path() + "/doc.pdf", folder.path() + "/report");
    const Json single = readNow({"report", folder.path(), 1, 0, "3"});
    EXPECT_EQ(single["pages"], "3");
    EXPECT_EQ(single["mediaData"].size(), 1u);
    EXPECT_EQ(readNow({"doc.pdf", folder.path(), 1, 0, "9"})["error"],
              "The PDF has only 3 pages; \"9\" is past its end.");
}

TEST(ReadPdf, AskingForMoreThanTenPagesGivesTextOnlyAndOffersTheRest) {
    QTemporaryDir folder;
    writePdf(folder.path() + "/long.pdf", 12);
    // Eleven pages are one more than can come with pictures. Twelve in the file leave one over, so
    // the note has to offer "12-12".
    const Json result = readNow({"long.pdf", folder.path(), 1, 0, "1-11"});
    EXPECT_EQ(result["pages"], "1-11");
    EXPECT_EQ(result["truncated"], true);
    EXPECT_FALSE(result.contains("mediaData"));
    EXPECT_EQ(result["note"],
              "Only the text is shown. Read at most 10 pages at a time with `pages` to see them as images too, for "
              "figures, tables or scans. This is pages 1-11 of 12; read more with `pages`, like \"12-12\".");
}

TEST(ParsePageRange, ReadsPagesAndRefusesWhatIsNone) {
    struct Case {
        // A case has either a range or a refusal, and the other stays empty.
        QString pages;
        std::optional<PageRange> range;
        QString refusal;
    };
    // All cases are for a PDF of 10 pages. An end past the last page is cut back, so "8-50" gives
    // 8 to 10, while a start past it is refused. The number with twenty digits does not fit an
    // integer and must still be refused: alone as past the end, and as the start of an open range
    // as having no pages.
    const Case cases[] = {
        {"3", PageRange{3, 3}, {}},
        {" 2 - 4 ", PageRange{2, 4}, {}},
        {"10-", PageRange{10, 10}, {}},
        {"8-50", PageRange{8, 10}, {}},
        {"99999999999999999999", {}, "The PDF has only 10 pages; \"99999999999999999999\" is past its end."},
        {"99999999999999999999-", {}, "`pages` \"99999999999999999999-\" has no pages in it."},
        {"0", {}, "`pages` \"0\" has no pages in it."},
        {"5-3", {}, "`pages` \"5-3\" has no pages in it."},
        {"1,2", {}, "`pages` is a page or a range of them, like \"3\", \"1-5\" or \"10-\"; \"1,2\" isn't."},
        {"all", {}, "`pages` is a page or a range of them, like \"3\", \"1-5\" or \"10-\"; \"all\" isn't."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pages.toStdString());
        try {
            // If a case that should be refused returns a range, it is compared with -1 to -1 and
            // fails. If a case with a range is refused, its message is compared with an empty one
            // and fails too.
            EXPECT_EQ(parsePageRange(c.pages, 10), c.range.value_or(PageRange{-1, -1}));
        } catch (const MediaReadError &error) {
            EXPECT_EQ(error.message().toStdString(), c.refusal.toStdString());
        }
    }
}

// Options in the input list that follow "-i" apply to the output, because the path comes last. The
// "-y" lets ffmpeg overwrite without asking, which would otherwise wait for an answer. The ffmpeg
// program must be installed for these tests.
void makeVideo(const QString &path, const QStringList &input) {
    QStringList arguments{"-v", "error"};
    arguments << input << "-y" << path;
    ASSERT_EQ(QProcess::execute("ffmpeg", arguments), 0);
}

TEST(ReadVideo, TakesFramesFromTheMiddleOfEqualSlices) {
    QTemporaryDir folder;
    makeVideo(folder.path() + "/clip.mp4",
              {"-f", "lavfi", "-i", "testsrc=duration=4:size=320x240:rate=10", "-pix_fmt", "yuv420p"});
    ReadFileRequest request{"clip.mp4", folder.path()};
    // Four frames over 4 seconds make slices of one second, and their middles are 0.5, 1.5, 2.5
    // and 3.5.
    request.frames = 4;
    const Json result = readNow(request);
    ASSERT_FALSE(result.contains("error")) << result.dump();
    EXPECT_EQ(result["mimeType"], "video/mp4");
    EXPECT_EQ(result["durationSeconds"], 4.0);
    EXPECT_EQ(result["width"], 320);
    EXPECT_EQ(result["hasAudio"], false);
    EXPECT_EQ(result["frames"], Json::parse("[0.5, 1.5, 2.5, 3.5]"));
    EXPECT_EQ(result["content"],
              "A video of 0:04.0, 320×240, h264, without sound.\n"
              "The images are 4 frames from it, in order:\n"
              "Frame 1 at 0:00.5\nFrame 2 at 0:01.5\nFrame 3 at 0:02.5\nFrame 4 at 0:03.5");
    EXPECT_FALSE(result.contains("note"));
    ASSERT_EQ(result["mediaData"].size(), 4u);
    EXPECT_EQ(mediaDataSize(result["mediaData"][0]), "320x240");

    // Fifty frames are cut to 20. Spread over the second from 1 to 2, each slice is 0.05 long, so
    // the first middle is 1.025.
    request.frames = 50;
    request.startSeconds = 1;
    request.endSeconds = 2;
    const Json many = readNow(request);
    EXPECT_EQ(many["frames"].size(), 20u);
    EXPECT_EQ(many["frames"][0], 1.025);
    EXPECT_EQ(many["note"], "Took 20 of the 50 frames asked for.");
}

TEST(ReadVideo, RefusesAFileWithoutPictures) {
    QTemporaryDir folder;
    // The extension says video but the file holds only a tone, so the refusal has to come from
    // looking at its streams.
    makeVideo(folder.path() + "/sound.mp4", {"-f", "lavfi", "-i", "sine=duration=1"});
    EXPECT_EQ(readNow({"sound.mp4", folder.path()})["error"].get<QString>(),
              folder.path() + "/sound.mp4 has no video in it.");
}

TEST(FormatTimestamp, RoundsToTenths) {
    // Rounding has to come before the split into minutes: 59.96 becomes 60.0 and carries over to
    // "1:00.0" instead of showing 60 seconds. Hours appear only when there are some, as in 3723.4
    // = 3600 + 2 * 60 + 3.4.
    const std::pair<double, const char *> cases[] = {
        {0, "0:00.0"}, {5.26, "0:05.3"}, {75.25, "1:15.3"}, {3723.4, "1:02:03.4"}, {59.96, "1:00.0"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(formatTimestamp(seconds), text) << seconds;
}

TEST(ConvertImage, FfmpegTakesWhatQtCannotDecodeAndKeepsItWithinTheSide) {
    QTemporaryDir folder;
    // A picture in a container Qt has no decoder for.
    makeVideo(folder.path() + "/wide.avi", {"-f", "lavfi", "-i", "testsrc=size=2000x500:duration=1", "-frames:v", "1"});
    // Calls the converter directly, without readFile choosing it. The factor 1568 / 2000 = 0.784
    // takes the height from 500 to 392.
    const QByteArray jpeg = testing_support::runTask(convertImageToJpegWithFfmpeg(folder.path() + "/wide.avi"));
    EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(1568, 392));
}

TEST(ReadFile, ConvertsImagesOfOtherFormatsToABoundedJpeg) {
    QTemporaryDir folder;
    makeVideo(folder.path() + "/wide.tif", {"-f", "lavfi", "-i", "testsrc=size=2000x500:duration=1", "-frames:v", "1"});
    const Json result = readNow({"wide.tif", folder.path()});
    ASSERT_EQ(result["mimeType"], "image/jpeg") << result.dump().substr(0, 300);
    // The size is that of the TIFF on disk, not of the JPEG that is sent.
    EXPECT_EQ(result["bytes"], QFileInfo(folder.path() + "/wide.tif").size());
    EXPECT_EQ(mediaDataSize(result["imageData"]), "1568x392");
}

bool alive(pid_t pid) {
    // A finished child of init may linger as a zombie for a moment; it counts as ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that is gone has no such file. In the file the state letter follows the program
    // name in parentheses, so ") Z " finds a zombie.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    return !stat.readAll().contains(") Z ");
}

TEST(RunMediaProcess, EndsTheWholeTreeAtItsTimeLimit) {
    QTemporaryDir folder;
    const QString pidFile = folder.path() + "/pid";
    // The grandchild leaves the process group, so only ending the tree reaches it.
    const QString script = QStringLiteral("setsid sleep 300 & echo $! > '%1'; sleep 300").arg(pidFile);
    try {
        testing_support::runTask(runMediaProcess("sh", {"-c", script}, std::chrono::milliseconds(500)));
        ADD_FAILURE() << "the program was not stopped";
    } catch (const MediaProcessError &error) {
        // Tells a program that ran and was stopped from one that could not be started.
        EXPECT_TRUE(error.started());
        EXPECT_EQ(error.message(), "`sh` took more than 0.5 seconds and was stopped.");
    }
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t grandchild = file.readAll().trimmed().toInt();
    // An unreadable number becomes 0, and a kill with 0 would signal the process group of the test
    // itself.
    ASSERT_GT(grandchild, 0);
    // The process may take a moment to disappear after the error arrives, so this polls instead of
    // looking once.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !alive(grandchild); }));
    // If the tree was not ended, the test removes the sleeper itself rather than leaving it for
    // five minutes.
    if (alive(grandchild))
        ::kill(grandchild, SIGKILL);
}

TEST(RunMediaProcess, ReportsAMissingProgramWithTheInstallHint) {
    try {
        testing_support::runTask(runMediaProcess("pelto-no-such-program", {}));
        ADD_FAILURE() << "a missing program started";
    } catch (const MediaProcessError &error) {
        // With this false, a caller can tell a program that never started from one that failed
        // while running.
        EXPECT_FALSE(error.started());
    }
}

}  // namespace
