/*
 * Turns PDFs, videos and images into text and JPEGs for the model by running Poppler's and
 * FFmpeg's command-line programs. Each reader goes through run, which calls runMediaProcess and
 * turns a missing program or a failing exit code into a MediaReadError. Programs that make
 * pictures write them into a temporary folder, from which readFiles loads them on a worker thread.
 * That folder belongs to the coroutine that made it, so the pictures must be read before it
 * returns. Limits on pages, text, picture size and program output keep results bounded.
 */
#include "agent/tools/media_reader.h"

#include "agent/tools/kill_process_tree.h"
#include "agent/tools/process_helpers.h"
#include "shared/core/child_process.h"
#include "shared/core/outside_programs.h"
#include "shared/core/stoppable_worker.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <qcoro/qcorosignal.h>

namespace pelto::tools {

namespace {

constexpr qint64 mostPages = 20;
// Page pictures are made only for ranges up to this long; longer ones, up to mostPages, give text
// alone. The notes in readPdf spell out 10 in words for the model, so change them together.
constexpr qint64 mostPicturedPages = 10;
// Counted in QString characters, not bytes; the mark that says the text was cut comes on top.
constexpr qsizetype largestPdfText = 100000;
// Bytes of the JPEG itself. Base64 makes four characters of three bytes, so the largest data URL
// carries 5,000,000 characters.
constexpr qsizetype largestPicture = 3750000;
constexpr qsizetype mostErrorLines = 5;
constexpr qsizetype largestProgramOutput = qsizetype(64) << 20;
// Limits the longer side to 1568 pixels without enlarging: 3136×2000 becomes 1568×1000, and
// 800×600 stays as it is. The -2 lets FFmpeg work out the other side from the proportions, rounded
// to an even number. The quotes are for FFmpeg's filter parser, which would otherwise take the
// commas as separators between filters; no shell is involved.
const QString scaleFilter = QStringLiteral("scale='if(gt(iw,ih),min(1568,iw),-2)':'if(gt(iw,ih),-2,min(1568,ih))'");

// Any family other than "Poppler" gets FFmpeg's package names.
QString installHint(const QString &family) {
    const bool poppler = family == QLatin1String("Poppler");
    return QStringLiteral(
               "Reading it needs %1, which isn't installed or isn't on the PATH: install it with `brew "
               "install %2` on macOS, `sudo apt install %3` on Debian or Ubuntu or `winget install %4` "
               "on Windows, or ask the user to.")
        .arg(family, poppler ? "poppler" : "ffmpeg", poppler ? "poppler-utils" : "ffmpeg",
             poppler ? "poppler" : "Gyan.FFmpeg");
}

// Trimming comes first so that blank lines at the start don't use up the few lines kept.
QString firstLines(const QString &text) { return text.trimmed().split(u'\n').mid(0, mostErrorLines).join(u'\n'); }

// The program's standard output; an expected failure is a MediaReadError for the model.
QCoro::Task<QString> run(QString family, QString program, QStringList arguments, QString path) {
    MediaProcessResult result;
    try {
        QCoro::Task<MediaProcessResult> running = runMediaProcess(program, arguments);
        result = co_await running;
    } catch (const MediaProcessError &error) {
        // Once the program has started, a failure such as the time limit has nothing to do with
        // installation, so it goes on unchanged as a MediaProcessError. Only a failed start
        // becomes the hint.
        if (error.started())
            throw;
        throw MediaReadError(installHint(family));
    }
    if (result.exitCode != 0) {
        QString message = QStringLiteral("Couldn't read %1 with `%2`").arg(path, program);
        if (!result.errorOutput.trimmed().isEmpty())
            message += QStringLiteral(": ") + firstLines(result.errorOutput);
        throw MediaReadError(message);
    }
    co_return result.output;
}

// Takes the finished JPEG bytes; `madeFrom` only names the source in the error.
QString dataUrl(const QByteArray &jpeg, const QString &madeFrom) {
    if (jpeg.size() > largestPicture)
        throw MediaReadError(
            QStringLiteral("An image made from %1 is %2 bytes, more than can be sent.").arg(madeFrom).arg(jpeg.size()));
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
}

// QTemporaryDir deletes the folder and its contents when destroyed, also when an exception leaves
// the caller. Callers therefore keep the pointer until their files are read. It replaces the
// XXXXXX with characters that make the name unique.
std::unique_ptr<QTemporaryDir> temporaryFolder(const QString &prefix) {
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + prefix + QStringLiteral("-XXXXXX"));
    if (!folder->isValid())
        throw AppError(QStringLiteral("Couldn't make a temporary folder: %1").arg(folder->errorString()));
    return folder;
}

// The named files of a folder, read on a worker thread; a missing file gives no entry.
QCoro::Task<QMap<QString, QByteArray>> readFiles(QString folder, QStringList names) {
    // The folder and names are captured by copy because the work runs on another thread.
    std::function<QMap<QString, QByteArray>(const StopToken &)> work = [folder, names](const StopToken &) {
        QMap<QString, QByteArray> contents;
        for (const QString &name : names) {
            QFile file(folder + u'/' + name);
            // One byte over the limit is enough for the later size checks to refuse the picture,
            // and a huge file is never loaded whole.
            if (file.open(QIODevice::ReadOnly))
                contents.insert(name, file.read(largestPicture + 1));
        }
        return contents;
    };
    QCoro::Task<QMap<QString, QByteArray>> reading = runStoppable(std::move(work));
    co_return co_await reading;
}

// Removes blanks at line ends and empty lines at both ends, but keeps indentation, which carries
// the columns of pdftotext's layout mode. A page of nothing but blanks becomes empty, which
// readPdf relies on to tell that it has no text.
QString trimLines(const QString &text) {
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        qsizetype end = line.size();
        while (end > 0 && line[end - 1].isSpace())
            --end;
        line.truncate(end);
    }
    QString joined = lines.join(u'\n');
    while (joined.startsWith(u'\n'))
        joined.remove(0, 1);
    while (joined.endsWith(u'\n'))
        joined.chop(1);
    return joined;
}

QCoro::Task<QStringList> renderPdfPages(QString path, PageRange range) {
    const auto folder = temporaryFolder(QStringLiteral("pelto_pdf"));
    QCoro::Task<QString> rendering =
        run("Poppler", "pdftoppm",
            {"-jpeg", "-jpegopt", "quality=85", "-scale-to", "1568", "-f", QString::number(range.first), "-l",
             QString::number(range.last), path, folder->path() + QStringLiteral("/page")},
            path);
    co_await rendering;
    // Takes the digits right before the extension, so digits elsewhere in the name don't matter.
    static const QRegularExpression number(QStringLiteral("(\\d+)\\.jpg$"));
    QStringList names = QDir(folder->path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    const auto numberOf = [](const QString &name) {
        const auto match = number.match(name);
        return match.hasMatch() ? match.captured(1).toLongLong() : 0;
    };
    // Sorted by page number, since by name page-10 would come before page-9 if the numbers weren't
    // padded to one width. The pictures carry no page label of their own, so this order is what
    // ties them to the pages.
    std::sort(names.begin(), names.end(),
              [&](const QString &a, const QString &b) { return numberOf(a) < numberOf(b); });
    if (names.isEmpty())
        throw MediaReadError(QStringLiteral("`pdftoppm` made no images."));
    QCoro::Task<QMap<QString, QByteArray>> reading = readFiles(folder->path(), names);
    const QMap<QString, QByteArray> pictures = co_await reading;
    QStringList urls;
    for (const QString &name : names)
        urls << dataUrl(pictures.value(name), folder->path() + u'/' + name);
    co_return urls;
}

}  // namespace

// Runs one program to its end and returns its exit code and both outputs; a nonzero code is a
// result here, and run decides what it means. It throws MediaProcessError when there is no normal
// exit, with a flag that tells whether the program had started.
QCoro::Task<MediaProcessResult> runMediaProcess(QString program, QStringList arguments,
                                                std::chrono::milliseconds timeLimit) {
    QCoro::Task<std::optional<QMap<QString, QString>>> environmentTask = commandEnvironment();
    const std::optional<QMap<QString, QString>> additions = co_await environmentTask;
    // The PATH from the command environment wins over this process's own, so that programs are
    // looked up where commands find them. A program given with a slash skips the search, and a
    // name not found is passed on as it is.
    const QString searchPath =
        additions && additions->contains("PATH") ? additions->value("PATH") : qEnvironmentVariable("PATH");
    ChildProcessRequest request;
    request.program = (program.contains(u'/') ? program : findOnPath(program, searchPath).value_or(program)).toUtf8();
    for (const QString &argument : arguments)
        request.arguments << argument.toUtf8();
    request.environment = processEnvironmentWith(additions.value_or(QMap<QString, QString>()));
    // The process group is a backstop only: the tree is ended below when the limit passes.
    request.timeout = timeLimit + std::chrono::seconds(30);
    request.outputLimit = largestProgramOutput;

    ChildProcess process(std::move(request));
    // The wait is set up before start() so that a very quick finish can't be missed.
    QCoro::Task<std::optional<std::tuple<>>> finishedInTime = qCoro(&process, &ChildProcess::finished, timeLimit);
    process.start();
    const auto finished = co_await finishedInTime;
    // The time limit can pass just as the process ends. Asking the process again keeps such a
    // result instead of reporting a timeout.
    if (!finished && !process.isFinished()) {
        const qint64 pid = process.processId();
        // Listening begins before the kill, because the process may finish while killProcessTree
        // is awaited. The wait itself is skipped if it already has, and otherwise keeps `process`
        // alive until it has ended.
        auto ended = qCoro(&process, &ChildProcess::finished);
        // Zero and negative ids mean process groups to POSIX kill, so they must not be passed on.
        if (pid > 0) {
            QCoro::Task<void> killing = killProcessTree(pid_t(pid));
            co_await killing;
        }
        if (!process.isFinished())
            co_await ended;
        throw MediaProcessError(QStringLiteral("`%1` took more than %2 seconds and was stopped.")
                                    .arg(program)
                                    .arg(timeLimit.count() / 1000.0),
                                true);
    }
    ChildProcessOutcome outcome = process.takeOutcome();
    // The false here is what makes run answer with the installation hint.
    if (outcome.ending == ChildProcessOutcome::Ending::failedToStart)
        throw MediaProcessError(QStringLiteral("`%1` couldn't be started.").arg(program), false);
    // Output collected before such a stop is dropped, so a cut-off result never passes for a
    // complete one.
    if (outcome.ending != ChildProcessOutcome::Ending::exited)
        throw MediaProcessError(QStringLiteral("`%1` was stopped: it ran too long or wrote too much.").arg(program),
                                true);
    MediaProcessResult result;
    result.exitCode = outcome.exitCode;
    result.output = QString::fromUtf8(outcome.output);
    result.errorOutput = QString::fromUtf8(outcome.errorOutput);
    co_return result;
}

// Reads the user-style page text into a range within 1 to `pageCount`. With 30 pages, "3" gives
// 3-3, "10-" gives 10-30 and "25-40" gives 25-30, while "0", "5-3" and "31" throw. The limit on
// how many pages one read covers is applied by the caller.
PageRange parsePageRange(const QString &pages, qint64 pageCount) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+)\\s*(?:(-)\\s*(\\d+)?)?\\s*$"));
    const auto match = pattern.match(pages);
    if (!match.hasMatch())
        throw MediaReadError(
            QStringLiteral("`pages` is a page or a range of them, like \"3\", \"1-5\" or \"10-\"; \"%1\" isn't.")
                .arg(pages));
    // The pattern lets only digits through, so a failed conversion means overflow. Such numbers
    // become the cap rather than 0, so a huge page counts as past the end and a huge last page is
    // cut to the count.
    const auto number = [](const QString &digits) {
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        return ok && value <= 1073741823 ? value : qint64(1073741823);
    };
    const qint64 first = number(match.captured(1));
    // Group 3 is the number after the dash and group 2 the dash itself: a dash alone runs to the
    // last page, and no dash means a single page.
    const qint64 last = match.hasCaptured(3) && !match.captured(3).isEmpty()   ? number(match.captured(3))
                        : match.hasCaptured(2) && !match.captured(2).isEmpty() ? pageCount
                                                                               : first;
    if (first < 1 || last < first)
        throw MediaReadError(QStringLiteral("`pages` \"%1\" has no pages in it.").arg(pages));
    if (first > pageCount)
        throw MediaReadError(QStringLiteral("The PDF has only %1 page%2; \"%3\" is past its end.")
                                 .arg(pageCount)
                                 .arg(pageCount == 1 ? "" : "s")
                                 .arg(pages));
    return {first, std::min(last, pageCount)};
}

// Gets the page count first, since the range can't be checked without it, then the text, then
// pictures if the range is short enough. Text is the part that must succeed: a MediaReadError
// while making pictures becomes a note.
QCoro::Task<Json> readPdf(QString path, std::optional<QString> pages) {
    QCoro::Task<QString> info = run("Poppler", "pdfinfo", {path}, path);
    const QString facts = co_await info;
    static const QRegularExpression pagesLine(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption);
    const auto countMatch = pagesLine.match(facts);
    bool countOk = false;
    const qint64 count = countMatch.hasMatch() ? countMatch.captured(1).toLongLong(&countOk) : 0;
    // Covers both a missing "Pages:" line and a number too large to convert.
    if (!countOk)
        throw MediaReadError(QStringLiteral("Couldn't tell how many pages %1 has.").arg(path));
    // Without this return the default range would be 1 to 0.
    if (count == 0)
        co_return Json{{"path", path},
                       {"mimeType", "application/pdf"},
                       {"totalPages", 0},
                       {"content", ""},
                       {"note", "The PDF has no pages."}};

    PageRange range =
        pages && !pages->trimmed().isEmpty() ? parsePageRange(*pages, count) : PageRange{1, std::min(count, mostPages)};
    // Cuts long ranges from the end: "5-40" of 100 pages becomes 5-24, and the note below tells
    // the model how to go on.
    range.last = std::min(range.last, range.first + mostPages - 1);

    QCoro::Task<QString> texting = run(
        "Poppler", "pdftotext",
        {"-layout", "-enc", "UTF-8", "-f", QString::number(range.first), "-l", QString::number(range.last), path, "-"},
        path);
    // pdftotext puts a form feed after each page, so piece 0 is the first page asked for. value()
    // gives an empty text for a page without a piece, which then shows as having no text.
    const QStringList pieces = (co_await texting).split(u'\f');
    QString content;
    bool anyText = false;
    bool cut = false;
    for (qint64 page = range.first; page <= range.last; ++page) {
        const QString text = trimLines(pieces.value(page - range.first));
        anyText = anyText || !text.isEmpty();
        const QString block = QStringLiteral("--- Page %1 ---\n").arg(page) +
                              (text.isEmpty() ? QStringLiteral("(no text on this page)") : text) +
                              QStringLiteral("\n\n");
        // Content never exceeds the limit before this point, so the remaining room can't be
        // negative. With 99,500 characters collected and a block of 800, the first 500 are kept.
        if (content.size() + block.size() > largestPdfText) {
            content += block.left(largestPdfText - content.size());
            content += QStringLiteral("… [the rest of the text is cut; read fewer pages to see it]");
            cut = true;
            break;
        }
        content += block;
    }

    QStringList pictures;
    QStringList notes;
    const qint64 pageCountShown = range.last - range.first + 1;
    if (pageCountShown <= mostPicturedPages) {
        try {
            QCoro::Task<QStringList> rendering = renderPdfPages(path, range);
            // Assigned only when all pages came through, so one page that can't be sent leaves the
            // result without pictures.
            pictures = co_await rendering;
        } catch (const MediaReadError &error) {
            notes << QStringLiteral("The pages couldn't be shown as images, only as text: ") + error.message();
        }
    }
    if (!anyText && pictures.isEmpty())
        notes << QStringLiteral(
            "No text came out of these pages: they may be scanned. Read at most 10 pages at a "
            "time with `pages` to see them as images.");
    if (pageCountShown > mostPicturedPages)
        notes << QStringLiteral(
            "Only the text is shown. Read at most 10 pages at a time with `pages` to see them as "
            "images too, for figures, tables or scans.");
    // The suggestion continues right after this range: after 1-20 of 50 it names 21-40, and of 30
    // it names 21-30.
    if (range.last < count)
        notes << QStringLiteral("This is pages %1-%2 of %3; read more with `pages`, like \"%4-%5\".")
                     .arg(range.first)
                     .arg(range.last)
                     .arg(count)
                     .arg(range.last + 1)
                     .arg(std::min(count, range.last + 20));

    Json result;
    result["path"] = path;
    result["mimeType"] = "application/pdf";
    result["totalPages"] = count;
    result["pages"] = range.first == range.last ? QString::number(range.first)
                                                : QStringLiteral("%1-%2").arg(range.first).arg(range.last);
    // Removes the blank line that ends the last page's block.
    while (!content.isEmpty() && content.back().isSpace())
        content.chop(1);
    result["content"] = content;
    if (range.last < count || cut)
        result["truncated"] = true;
    if (!notes.isEmpty())
        result["note"] = notes.join(u' ');
    if (!pictures.isEmpty())
        result["mediaData"] = pictures;
    co_return result;
}

// Rounds to tenths before splitting, so 59.96 becomes 1:00.0 and not 0:60.0. 3725.5 seconds are
// 37255 tenths: 5.5 seconds, 2 minutes and 1 hour, written 1:02:05.5.
QString formatTimestamp(double seconds) {
    const auto tenths = static_cast<qint64>(std::llround(seconds * 10));
    const QString secondsPart = QString::number(double(tenths % 600) / 10, 'f', 1).rightJustified(4, u'0');
    const qint64 minutes = (tenths / 600) % 60;
    const qint64 hours = tenths / 36000;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(secondsPart);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QChar(u'0')).arg(secondsPart);
}

// Probes the file, settles the time span and the number of frames, then runs ffmpeg once per
// frame. Missing or non-finite numbers count as not given, and values out of range are moved into
// it instead of being refused.
QCoro::Task<Json> readVideo(QString path, std::optional<double> endSeconds, std::optional<double> frames,
                            std::optional<double> startSeconds) {
    QCoro::Task<QString> probing =
        run("FFmpeg", "ffprobe",
            {"-v", "error", "-show_entries", "format=duration:stream=codec_type,codec_name,width,height", "-of", "json",
             path},
            path);
    const std::optional<Json> facts = parseJson((co_await probing).toUtf8());
    if (!facts || !facts->is_object())
        throw MediaReadError(QStringLiteral("Couldn't tell what %1 holds.").arg(path));
    const Json streams =
        facts->contains("streams") && (*facts)["streams"].is_array() ? (*facts)["streams"] : Json::array();
    std::optional<Json> video;
    bool hasAudio = false;
    for (const Json &stream : streams) {
        if (!stream.is_object())
            continue;
        const Json type = stream.value("codec_type", Json());
        // The first video stream supplies the size and codec; later ones are ignored.
        if (type == "video" && !video)
            video = stream;
        if (type == "audio")
            hasAudio = true;
    }
    if (!video)
        throw MediaReadError(QStringLiteral("%1 has no video in it.").arg(path));
    std::optional<double> duration;
    if (facts->contains("format") && (*facts)["format"].is_object()) {
        const Json value = (*facts)["format"].value("duration", Json());
        bool ok = false;
        // ffprobe writes the duration as a string in its JSON, but a number is accepted too; the
        // comma expression marks that branch as parsed. Anything negative or not finite leaves the
        // duration unknown.
        const double parsed = value.is_string()   ? value.get<QString>().toDouble(&ok)
                              : value.is_number() ? (ok = true, value.get<double>())
                                                  : 0;
        if (ok && std::isfinite(parsed) && parsed >= 0)
            duration = parsed;
    }
    const auto finite = [](std::optional<double> value) {
        return value && std::isfinite(*value) ? value : std::nullopt;
    };
    double start = std::max(0.0, finite(startSeconds).value_or(0));
    if (duration)
        start = std::min(start, *duration);
    double end = finite(endSeconds).value_or(duration.value_or(start));
    // Raised to the start first and cut to the duration second. As the start is already within the
    // duration, the end can't fall below it again.
    end = std::max(end, start);
    if (duration)
        end = std::min(end, *duration);
    const double asked = finite(frames).value_or(8);
    // Without a known duration, or with an empty span, there is one frame. Otherwise the wish is
    // held to 1 to 20 and its fraction dropped.
    const int planned = duration && end > start ? int(std::clamp(asked, 1.0, 20.0)) : 1;

    const auto folder = temporaryFolder(QStringLiteral("pelto_video"));
    QStringList pictures;
    QList<double> times;
    for (int i = 0; i < planned; ++i) {
        // Takes the middle of equal slices: 8 frames of 0 to 80 seconds fall at 5, 15 and so on to
        // 75. This keeps clear of the very end, where there may be no frame left to decode.
        const double time = end > start ? start + (i + 0.5) * (end - start) / planned : start;
        const QString name = QStringLiteral("frame%1.jpg").arg(i);
        // With -ss before -i, ffmpeg seeks in the input instead of decoding everything up to that
        // time.
        QCoro::Task<QString> taking = run("FFmpeg", "ffmpeg",
                                          {"-v", "error", "-ss", QString::number(time, 'f', 3), "-i", path, "-frames:v",
                                           "1", "-vf", scaleFilter, "-q:v", "3", "-y", folder->path() + u'/' + name},
                                          path);
        co_await taking;
        QCoro::Task<QMap<QString, QByteArray>> reading = readFiles(folder->path(), {name});
        const QMap<QString, QByteArray> frame = co_await reading;
        // ffmpeg can exit with success without writing a picture when no frame follows the time.
        // Skipping the time as well keeps `times` and `pictures` in step, which the numbering
        // below depends on.
        if (!frame.contains(name))
            continue;
        pictures << dataUrl(frame.value(name), path);
        times << time;
    }
    if (pictures.isEmpty())
        throw MediaReadError(QStringLiteral("Couldn't take any frames from %1.").arg(path));

    const Json width = video->value("width", Json());
    const Json height = video->value("height", Json());
    const Json codec = video->value("codec_name", Json());
    QString summary = QStringLiteral("A video");
    if (duration)
        summary += QStringLiteral(" of ") + formatTimestamp(*duration);
    if (width.is_number_integer() && height.is_number_integer())
        summary += QStringLiteral(", %1×%2").arg(width.get<qint64>()).arg(height.get<qint64>());
    if (codec.is_string())
        summary += QStringLiteral(", ") + codec.get<QString>();
    summary += hasAudio ? QStringLiteral(", with sound, which isn't shown.") : QStringLiteral(", without sound.");
    QStringList lines{summary, QStringLiteral("The images are %1 frame%2 from it, in order:")
                                   .arg(pictures.size())
                                   .arg(pictures.size() == 1 ? "" : "s")};
    Json frameTimes = Json::array();
    for (qsizetype i = 0; i < times.size(); ++i) {
        lines << QStringLiteral("Frame %1 at %2").arg(i + 1).arg(formatTimestamp(times[i]));
        // Rounded to milliseconds, the precision that ffmpeg was given; the text line shows
        // tenths.
        frameTimes.push_back(std::round(times[i] * 1000) / 1000);
    }

    static const QMap<QString, QString> videoTypes{
        {"mp4", "video/mp4"},        {"m4v", "video/mp4"},       {"mov", "video/quicktime"}, {"webm", "video/webm"},
        {"mkv", "video/x-matroska"}, {"avi", "video/x-msvideo"}, {"mpg", "video/mpeg"},      {"mpeg", "video/mpeg"},
        {"wmv", "video/x-ms-wmv"},   {"flv", "video/x-flv"},     {"3gp", "video/3gpp"},      {"ogv", "video/ogg"}};
    const QString extension = path.mid(path.lastIndexOf(u'.') + 1).toLower();
    Json result;
    result["path"] = path;
    result["mimeType"] = videoTypes.value(extension, QStringLiteral("video/*"));
    if (duration)
        result["durationSeconds"] = *duration;
    if (width.is_number_integer())
        result["width"] = width;
    if (height.is_number_integer())
        result["height"] = height;
    if (codec.is_string())
        result["videoCodec"] = codec;
    result["hasAudio"] = hasAudio;
    result["content"] = lines.join(u'\n');
    result["frames"] = frameTimes;
    // Unlike `planned`, this keeps a wish above 20, so asking for 50 gives the note that 20 of 50
    // were taken. The upper bound keeps the conversion to int defined for huge values.
    const int askedFor = int(std::clamp(asked, 0.0, 1e6));
    if (pictures.size() < planned || planned < askedFor)
        result["note"] = QStringLiteral("Took %1 of the %2 frames asked for.").arg(pictures.size()).arg(askedFor);
    result["mediaData"] = pictures;
    co_return result;
}

// Gives the raw JPEG bytes rather than a data URL, scaled like the video frames. Only the first
// picture of an animated or multi-picture file is taken.
QCoro::Task<QByteArray> convertImageToJpegWithFfmpeg(QString path) {
    const auto folder = temporaryFolder(QStringLiteral("pelto_image"));
    const QString target = folder->path() + QStringLiteral("/image.jpg");
    QCoro::Task<QString> converting =
        run("FFmpeg", "ffmpeg",
            {"-v", "error", "-i", path, "-vf", scaleFilter, "-q:v", "3", "-frames:v", "1", "-y", target}, path);
    co_await converting;
    QCoro::Task<QMap<QString, QByteArray>> reading = readFiles(folder->path(), {QStringLiteral("image.jpg")});
    const QMap<QString, QByteArray> files = co_await reading;
    // Catches a run that ended with success but wrote no file.
    if (!files.contains("image.jpg"))
        throw MediaReadError(QStringLiteral("Couldn't convert %1 to an image the model can see.").arg(path));
    const QByteArray jpeg = files.value("image.jpg");
    if (jpeg.size() > largestPicture)
        throw MediaReadError(
            QStringLiteral("%1 is still %2 bytes as a JPEG, more than can be sent.").arg(path).arg(jpeg.size()));
    co_return jpeg;
}

}  // namespace pelto::tools
