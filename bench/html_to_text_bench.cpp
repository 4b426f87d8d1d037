// The web fetch's HTML conversion: a 5 MiB article beside `w3m -dump` of the same file, run in
// turns; and pages made of openings that never close beside an ordinary page of the same size,
// which a converter searching again from every "<" would take minutes over.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "agent/tools/html_to_text.h"

using namespace pelto::tools;

namespace {

constexpr qsizetype kPageBytes = 5 * 1024 * 1024;
const QUrl kBase("https://review.example/2026/bridge.html");

QByteArray articleSource() {
    // The build puts the benchmarks two folders below the source tree unless told otherwise.
    const QString source =
        qEnvironmentVariable("PELTO_SOURCE_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    QFile file(source + QStringLiteral("/app/src/agent/tools/testdata/web/article.html"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The test article's body repeated, each copy numbered so no two sections are alike, to 5 MiB.
struct BigArticle {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
};

const BigArticle &bigArticle() {
    static BigArticle *made = [] {
        auto *article = new BigArticle;
        const QByteArray source = articleSource();
        const qsizetype open = source.indexOf("<article>");
        const qsizetype close = source.indexOf("</article>") + 10;
        const QByteArray section = source.mid(open, close - open);
        QByteArray page = source.left(open);
        for (int copy = 1; page.size() < kPageBytes; ++copy)
            page += QByteArray(section).replace("Harbour", "Harbour " + QByteArray::number(copy));
        page += source.mid(close);
        article->bytes = page;
        article->path = article->dir.filePath("article.html");
        QFile out(article->path);
        out.open(QIODevice::WriteOnly);
        out.write(page);
        return article;
    }();
    return *made;
}

QByteArray w3mDump(const QString &path) {
    QProcess process;
    process.start("w3m", {"-dump", "-T", "text/html", "-O", "UTF-8", "-I", "UTF-8", path});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

void BM_ArticleBesideW3m(benchmark::State &state) {
    const BigArticle &article = bigArticle();
    double ours = 0;
    double theirs = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        QString text;
        QByteArray dump;
        QElapsedTimer clock;
        for (int side = 0; side < 2; ++side) {
            clock.start();
            if ((side == 0) == oursFirst) {
                // From the file's bytes, as w3m starts from them.
                QFile file(article.path);
                file.open(QIODevice::ReadOnly);
                text = htmlToText(QString::fromUtf8(file.readAll()), kBase).text;
                ours += double(clock.nsecsElapsed()) / 1e6;
            } else {
                dump = w3mDump(article.path);
                theirs += double(clock.nsecsElapsed()) / 1e6;
            }
        }
        oursFirst = !oursFirst;
        if (!text.contains(QStringLiteral("## Measuring")))
            state.SkipWithError("the conversion lost the headings");
        if (!dump.contains("Measuring"))
            state.SkipWithError("w3m gave no text; is it installed?");
    }
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["page_MiB"] = double(article.bytes.size()) / (1024 * 1024);
    state.counters["ours_ms"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
    state.counters["w3m_ms"] = benchmark::Counter(theirs, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["load1"] = load[0];
}
BENCHMARK(BM_ArticleBesideW3m)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// 0: an ordinary page; 1: "<a " that never close; 2: "<!--" that never close; 3: attribute
// quotes that never close; 4: heads that never end, with no body.
QString page(int kind) {
    constexpr qsizetype size = 2 * 1024 * 1024;
    const char *unit = kind == 0   ? "<p>Some text with <a href=\"/x\">a link</a> and <b>bold</b> words.</p>\n"
                       : kind == 1 ? "<a "
                       : kind == 2 ? "<!--"
                       : kind == 3 ? "<a title=\"x\" b='"
                                   : "<head>x";
    const QString piece = QString::fromLatin1(unit);
    return piece.repeated(size / piece.size());
}

void BM_HostilePage(benchmark::State &state) {
    const QString html = page(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(htmlToText(html, kBase));
    state.SetLabel(state.range(0) == 0 ? "ordinary page" : "hostile page");
    state.counters["page_MiB"] = double(html.size()) / (1024 * 1024);
}
BENCHMARK(BM_HostilePage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
