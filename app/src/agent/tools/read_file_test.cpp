/*
 * Runs the readFile tool and the file helpers around it on real files in temporary folders. A test
 * writes its files, drives the readFile coroutine to its end through readNow, and checks the JSON
 * that the model would get, refusals included. The later tests call resolvePath, readText and the
 * read-tracking functions directly, since these decide which file is meant and whether its text is
 * still the one that was read. Image cases decode the returned data URL again, so they check the
 * picture itself and not only the fields beside it.
 */
#include "agent/tools/read_file.h"

#include "agent/permissions/path_access.h"
#include "agent/tools/file_tool_error.h"
#include "agent/tools/file_tool_routines.h"
#include "agent/tools/file_window.h"
#include "shared/core/file_paths.h"
#include "testing/wait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace pelto::tools;

// A failed assertion here leaves only this helper, not the test that called it, and it needs the
// function to return void. The file is closed on return, so its bytes are on disk before the
// caller reads them.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Blocks until the coroutine has finished, so a test can write files, read them and compare in
// plain order.
Json readNow(ReadFileRequest request) { return testing_support::runTask(readFile(std::move(request))); }

// The width leaves out the line break, so the text is count * (width + 1) bytes long and ends with
// a line break.
QByteArray lines(int count, qsizetype width) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray(width, 'x') + '\n';
    return text;
}

// Each case makes its files in a fresh folder and names the path the model asks for; "@" in the
// expected result stands for that folder.
TEST(ReadFile, ShowsWindowsAndRefusesWhatItCannotShow) {
    // The setup returns the path as the model would write it, relative to the folder, and may
    // create more files than the one it names.
    struct Case {
        const char *name;
        std::function<QString(const QString &folder)> setup;
        qint64 offset;
        // Zero sets no number of lines, as in a request that leaves the limit out.
        qint64 limit;
        Json expected;
    };
    // The inner lambda holds its own copy of the bytes, because it runs long after the argument of
    // the outer one is gone.
    const auto file = [](QByteArray bytes) {
        return [bytes](const QString &folder) {
            writeFile(folder + "/f.txt", bytes);
            return QStringLiteral("f.txt");
        };
    };
    // One row fills a chunk but for its last byte, so "\r" lands at the end of the first chunk and
    // "\n" opens the second. A reader that took them for two line breaks would count three lines
    // instead of two. The row tests this only while the value matches the chunk size of the
    // reader.
    const qsizetype chunk = 1024 * 1024;
    // A window without lines ends one before it starts: offset 9 in a file of one line gives start
    // 2 and end 1, an empty file 1 and 0. The "truncated" key appears only where lines remain
    // after the window. A line of 2,005 characters keeps 2,000 and reports the other 5, with
    // "linesCut" set.
    const Case cases[] = {
        {"plain lines",
         file("a\nb\n"),
         1,
         0,
         {{"path", "@/f.txt"},
          {"content", "     1\ta\n     2\tb"},
          {"startLine", 1},
          {"endLine", 2},
          {"totalLines", 2}}},
        {"CRLF and a lone CR",
         file("a\r\nb\rc\r\n"),
         1,
         0,
         {{"path", "@/f.txt"},
          {"content", "     1\ta\n     2\tb\n     3\tc"},
          {"startLine", 1},
          {"endLine", 3},
          {"totalLines", 3}}},
        {"no final newline",
         file("a\n\nb"),
         2,
         0,
         {{"path", "@/f.txt"},
          {"content", "     2\t\n     3\tb"},
          {"startLine", 2},
          {"endLine", 3},
          {"totalLines", 3}}},
        {"a window in the middle",
         file("1\n2\n3\n4\n5\n"),
         2,
         2,
         {{"path", "@/f.txt"},
          {"content", "     2\t2\n     3\t3"},
          {"startLine", 2},
          {"endLine", 3},
          {"totalLines", 5},
          {"truncated", true}}},
        {"offset below one",
         file("a\n"),
         -4,
         0,
         {{"path", "@/f.txt"}, {"content", "     1\ta"}, {"startLine", 1}, {"endLine", 1}, {"totalLines", 1}}},
        {"offset past the end",
         file("a\n"),
         9,
         0,
         {{"path", "@/f.txt"},
          {"content", ""},
          {"startLine", 2},
          {"endLine", 1},
          {"totalLines", 1},
          {"note", "The file has only 1 lines; read from a lower `offset`."}}},
        {"an empty file",
         file(""),
         1,
         0,
         {{"path", "@/f.txt"},
          {"content", ""},
          {"startLine", 1},
          {"endLine", 0},
          {"totalLines", 0},
          {"note", "The file exists but is empty."}}},
        {"a long line is cut",
         file(QByteArray(2005, 'y') + "\nz"),
         1,
         1,
         {{"path", "@/f.txt"},
          {"content", "     1\t" + std::string(2000, 'y') + "… [5 more characters]"},
          {"startLine", 1},
          {"endLine", 1},
          {"totalLines", 2},
          {"truncated", true},
          {"linesCut", true}}},
        {"CRLF split across read chunks",
         file(QByteArray(chunk - 1, 'x') + "\r\ny\n"),
         2,
         0,
         {{"path", "@/f.txt"}, {"content", "     2\ty"}, {"startLine", 2}, {"endLine", 2}, {"totalLines", 2}}},
        {"a binary file", file("ab\0cd"_qba), 1, 0, {{"error", "@/f.txt looks like a binary file."}}},
        {"bytes that are not UTF-8", file("caf\xe9\n"), 1, 0, {{"error", "@/f.txt isn't UTF-8 text."}}},
        {"a UTF-8 sequence cut at the end", file("caf\xc3"), 1, 0, {{"error", "@/f.txt isn't UTF-8 text."}}},
        {"a folder",
         [](const QString &folder) {
             // The slash at the end is part of the request but not of the message, which names the
             // resolved path.
             QDir(folder).mkdir("sub");
             return QStringLiteral("sub/");
         },
         1,
         0,
         {{"error", "@/sub is a directory."}}},
        {"missing, with suggestions by stem and by case",
         [](const QString &folder) {
             // Both suggestions share the stem "main" with the request, one of them only when case
             // is ignored; other.txt shares nothing and must stay out.
             writeFile(folder + "/main.cpp", "");
             writeFile(folder + "/MAIN.HPP", "");
             writeFile(folder + "/other.txt", "");
             return QStringLiteral("main.h");
         },
         1,
         0,
         {{"error", "@/main.h doesn't exist. Did you mean `@/MAIN.HPP` or `@/main.cpp`?"}}},
        {"missing folder, suggested where the rest exists",
         [](const QString &folder) {
             // Both folders resemble "sourc", but only "source" has app/x.txt below it, so only
             // that one may be suggested.
             writeFile(folder + "/source/app/x.txt", "");
             writeFile(folder + "/sources/x.txt", "");
             return QStringLiteral("sourc/app/x.txt");
         },
         1,
         0,
         {{"error", "@/sourc/app/x.txt doesn't exist. Did you mean `@/source/app/x.txt`?"}}},
        {"missing folder without a likely one",
         [](const QString &folder) {
             // The one entry beside the missing folder does not resemble it, so the message names
             // the folder instead of guessing.
             writeFile(folder + "/zzz.txt", "");
             return QStringLiteral("nothing/x.txt");
         },
         1,
         0,
         {{"error", "@/nothing/x.txt doesn't exist. The folder @/nothing doesn't exist either."}}},
        {"too large to read at all",
         [](const QString &folder) {
             QFile big(folder + "/big.log");
             // These are EXPECT checks because ASSERT returns without a value, which a lambda
             // returning a path cannot do.
             EXPECT_TRUE(big.open(QIODevice::WriteOnly));
             EXPECT_TRUE(big.resize(largestWindowedFile + 1));  // sparse: costs no disk
             return QStringLiteral("big.log");
         },
         1,
         0,
         {{"error", QStringLiteral("@/big.log is %1 bytes, more than the %2 a text file can be to read.")
                        .arg(largestWindowedFile + 1)
                        .arg(largestWindowedFile)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the files of one case out of the suggestions of the
        // next.
        QTemporaryDir folder;
        const QString asked = c.setup(folder.path());
        const Json result = readNow({asked, folder.path(), c.offset, c.limit});
        // The folder is put in after the JSON is written out, which works as long as its path
        // needs no escaping and the expected texts use "@" for nothing else.
        const QString expected = QString::fromStdString(c.expected.dump()).replace(u'@', folder.path());
        EXPECT_EQ(result.dump(), expected.toStdString());
    }
}

TEST(ReadFile, StopsBeforeTheTextPassesItsLimit) {
    QTemporaryDir folder;
    // Each numbered line is 1,998 characters with its line break, so 50 fit in 100,000 and 51 do not.
    writeFile(folder.path() + "/wide.txt", lines(80, 1990));
    // Six columns for the number, a tab, 1,990 characters and the line break make 1,998. Fifty
    // lines come to 99,900 and one more to 101,898. At 1,990 the lines also stay under the 2,000
    // at which a line is cut, so only the total limit acts here. The total still counts all 80
    // lines, past the point where the window ends.
    const Json result = readNow({"wide.txt", folder.path(), 1, 0});
    EXPECT_EQ(result["endLine"], 50);
    EXPECT_EQ(result["totalLines"], 80);
    EXPECT_EQ(result["truncated"], true);
}

TEST(ReadFile, ALinkLeavingTheProjectIsReadUnderItsOwnPathButNeedsApproval) {
    QTemporaryDir outside;
    QTemporaryDir project;
    writeFile(outside.path() + "/secret.txt", "outside\n");
    ASSERT_TRUE(QFile::link(outside.path() + "/secret.txt", project.path() + "/link.txt"));
    // The resolved path keeps the name of the link. The approval check has to look through the
    // link to see that its target lies outside, and it is a call of its own: readFile below
    // returns the content without asking.
    const QString path = resolvePath("link.txt", project.path());
    EXPECT_TRUE(pelto::needsAccessApproval(path, project.path()));
    const Json result = readNow({"link.txt", project.path(), 1, 0});
    EXPECT_EQ(result["path"].get<QString>(), path);
    EXPECT_EQ(result["content"], "     1\toutside");
}

// A named pipe would hold the read until a writer comes, maybe forever; it is refused at once,
// whatever its name makes of it and also behind a link.
TEST(ReadFile, RefusesANamedPipeAtOnce) {
    QTemporaryDir folder;
    QStringList pipes;
    // The names lead to different ways of reading: text, an image sent as it is, an image to
    // convert, no extension at all, and a notebook. Each has to notice the pipe before opening it.
    for (const char *name : {"pipe.txt", "pipe.png", "pipe.bmp", "pipe", "pipe.ipynb"}) {
        pipes.append(folder.path() + u'/' + QString::fromLatin1(name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipes.last()).constData(), 0600), 0);
    }
    ASSERT_TRUE(QFile::link(pipes[0], folder.path() + "/link.txt"));
    for (const QString &name : {QStringLiteral("pipe.txt"), QStringLiteral("pipe.png"), QStringLiteral("pipe.bmp"),
                                QStringLiteral("pipe"), QStringLiteral("pipe.ipynb"), QStringLiteral("link.txt")}) {
        const QString path = folder.path() + u'/' + name;
        Json result;
        try {
            // Five seconds bound the wait. Passing them raises an exception, which is caught so
            // that the remaining names are still tried.
            result = testing_support::runTask(readFile({name, folder.path(), 1, 0}), 5000);
        } catch (const std::runtime_error &) {
            ADD_FAILURE() << name.toStdString() << " held the read";
        }
        EXPECT_EQ(result, Json({{"error", path + " isn't a regular file (a named pipe, a socket or a device), so "
                                                 "it wasn't read."}}))
            << name.toStdString();
    }
    // A reader still waiting on a pipe is let go, so the test ends either way.
    for (const QString &pipe : pipes) {
        // Without O_NONBLOCK this open would itself wait for a reader. With it, the open fails at
        // once when nobody is reading; otherwise opening and closing the write end gives the
        // waiting reader an end of file.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
}

// Only a "~" alone or before a slash means the home folder, so "~user" stays an ordinary name.
// Going up from the root stays at the root, and without a working folder relative paths start at
// home.
TEST(ResolvePath, ExpandsHomeAndJoinsRelativePaths) {
    const QString home = pelto::homeDirectory();
    EXPECT_EQ(resolvePath("~", "/w"), home);
    EXPECT_EQ(resolvePath("~/a/../b", "/w"), home + "/b");
    EXPECT_EQ(resolvePath("~user/x", "/w"), "/w/~user/x");
    EXPECT_EQ(resolvePath("./a//b/", "/w"), "/w/a/b");
    EXPECT_EQ(resolvePath("/../../etc", "/w"), "/etc");
    EXPECT_EQ(resolvePath("x", std::nullopt), home + "/x");
}

TEST(ReadTracking, HashesTheWholeTextAndNoticesChanges) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/f.txt";
    // The text starts with a byte order mark and uses CRLF. If reading normalised either, writing
    // the text back would alter bytes that the change never touched.
    const QByteArray bytes = "\xef\xbb\xbfkeep\r\nthe bytes\r\n";
    writeFile(path, bytes);
    const QString text = readText(path);
    EXPECT_EQ(text.toUtf8(), bytes);  // line endings and the byte order mark stay
    EXPECT_EQ(fileTextHash(path), textHash(text));
    EXPECT_EQ(textHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // The change carries the text it was planned on beside the new one. It is accepted when the
    // hash recorded at reading belongs to that text, and refused when there is no record or the
    // record is of older text. A change without earlier text creates a file, so it needs no
    // reading first.
    const FileChange change{path, text, "new", false, {}};
    EXPECT_NO_THROW(checkFileWasRead(change, {{path, textHash(text)}}));
    EXPECT_NO_THROW(checkFileWasRead({path, std::nullopt, "new", false, {}}, {}));
    try {
        checkFileWasRead(change, {});
        ADD_FAILURE() << "an unread file was accepted";
    } catch (const FileToolError &error) {
        EXPECT_EQ(error.message(),
                  "Read " + path + " with readFile before changing it, so the change is based on what is in it.");
    }
    EXPECT_THROW(checkFileWasRead(change, {{path, textHash("older")}}), FileToolError);
    EXPECT_TRUE(isUnchangedSincePlanned(change));

    const QString gone = folder.path() + "/gone.txt";
    const QString binary = folder.path() + "/b.bin";
    writeFile(binary, "a\0b"_qba);
    writeFile(path, "changed\n");
    // Four outcomes in one call: a changed file comes back with its new hash, and a vanished one
    // with no hash. The binary file is left out although its recorded hash cannot match, and so is
    // the path that had no hash before and still does not exist.
    const auto changed = filesChangedSince(
        {{path, textHash(text)}, {gone, textHash("x")}, {binary, textHash("y")}, {folder.path() + "/never", {}}});
    EXPECT_EQ(changed, (QMap<QString, std::optional<QString>>{{path, textHash("changed\n")}, {gone, std::nullopt}}));
    EXPECT_FALSE(isUnchangedSincePlanned(change));
}

TEST(ReadText, RefusesFilesTooLargeToHoldWhole) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/big.txt";
    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte past the limit of 16 MiB, which is 16,777,216 bytes. Resizing sets the length
        // without writing the content.
        ASSERT_TRUE(big.resize(largestWholeText + 1));
    }
    try {
        readText(path);
        ADD_FAILURE() << "a file past the limit was read whole";
    } catch (const FileToolError &error) {
        EXPECT_TRUE(error.message().startsWith(path + " is 16777217 bytes, more than the 16777216")) << error.what();
    }
}

QByteArray encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Decoding the payload proves that it is a whole picture; a damaged one would give a null image,
// whose size fails the checks of the callers.
QImage decodedDataUrl(const Json &result, const char *mimeType) {
    const QString url = result["imageData"].get<QString>();
    const QString prefix = QStringLiteral("data:%1;base64,").arg(mimeType);
    EXPECT_TRUE(url.startsWith(prefix));
    return QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()));
}

TEST(ReadFile, SendsImagesAsTheyAreOrAsABoundedJpeg) {
    QTemporaryDir folder;
    QImage small(30, 20, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QByteArray smallPng = encoded(small, "PNG");
    // The upper-case extension shows that the type is found without regard to case.
    writeFile(folder.path() + "/small.PNG", smallPng);
    const Json asIs = readNow({"small.PNG", folder.path(), 1, 0});
    EXPECT_EQ(asIs["mimeType"], "image/png");
    EXPECT_EQ(asIs["bytes"], smallPng.size());
    EXPECT_FALSE(asIs.contains("note"));
    EXPECT_EQ(decodedDataUrl(asIs, "image/png").size(), QSize(30, 20));

    // Noise does not compress, so this PNG is well past what is sent without conversion.
    QImage noise(2400, 600, QImage::Format_RGB32);
    auto *random = QRandomGenerator::global();
    // Each pixel gets 24 random bits under a full alpha byte. That is 2400 * 600 * 3 = 4,320,000
    // bytes of noise, which keeps the PNG above the 4,000,000 asserted below.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random->generate() | 0xff000000u);
    const QByteArray bigPng = encoded(noise, "PNG");
    ASSERT_GT(bigPng.size(), 4'000'000);
    writeFile(folder.path() + "/big.png", bigPng);
    const Json converted = readNow({"big.png", folder.path(), 1, 0});
    ASSERT_EQ(converted["mimeType"], "image/jpeg") << converted.dump().substr(0, 300);
    // The "bytes" field stays the size of the file on disk; the size of the JPEG is told only in
    // the note.
    EXPECT_EQ(converted["bytes"], bigPng.size());
    const QImage jpeg = decodedDataUrl(converted, "image/jpeg");
    // The longer side shrinks from 2400 to 1568, and the same factor takes 600 to 392.
    EXPECT_EQ(jpeg.size(), QSize(1568, 392));
    // 23 is the length of "data:image/jpeg;base64,".
    const qsizetype jpegBytes = QByteArray::fromBase64(converted["imageData"].get<QString>().mid(23).toLatin1()).size();
    EXPECT_EQ(converted["note"].get<QString>(),
              QStringLiteral("Converted to a JPEG of %1 bytes, at most 1568 pixels a side, to send.").arg(jpegBytes));

    // This file is small, so its format alone causes the conversion, and the picture is not
    // enlarged to the bound.
    writeFile(folder.path() + "/icon.bmp", encoded(small, "BMP"));
    const Json bmp = readNow({"icon.bmp", folder.path(), 1, 0});
    EXPECT_EQ(bmp["mimeType"], "image/jpeg");
    EXPECT_EQ(decodedDataUrl(bmp, "image/jpeg").size(), QSize(30, 20));

    // Neither Qt nor FFmpeg can decode this, so the refusal is FFmpeg's.
    writeFile(folder.path() + "/broken.tiff", "not an image");
    const QString refusal = readNow({"broken.tiff", folder.path(), 1, 0})["error"].get<QString>();
    EXPECT_TRUE(refusal.startsWith("Couldn't read " + folder.path() + "/broken.tiff with `ffmpeg`: "))
        << refusal.toStdString();
    // Backslashes count as separators too, and a name that is only a dot and letters has no
    // extension.
    EXPECT_EQ(imageMimeTypeOf("C:\\x\\a.JPEG"), "image/jpeg");
    EXPECT_EQ(imageMimeTypeOf("/x/.png"), std::nullopt);
}

}  // namespace
