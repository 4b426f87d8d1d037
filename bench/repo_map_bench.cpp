// The repository map side by side with `ctags -R` on the same generated tree in one run: 6,000
// source files in five languages (C, Python, TypeScript, Go and Java, 1,200 of each), each with a
// type, a dozen functions or methods and their bodies. The app's map is the whole tool call: the
// walk of the folder, reading, finding declarations, counting names and ranking them into the
// default budget. ctags walks, parses and writes its sorted tag file. The tree comes from a fixed
// seed, in a temporary folder, once per run.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

#include "agent/tools/repo_map.h"

namespace {

using namespace pelto;

constexpr int kFiles = 6000;
const char *const kWords[] = {"account", "buffer", "channel", "record", "session", "token", "window", "parser"};

QByteArray camel(std::mt19937 &random) {
    std::uniform_int_distribution<int> word(0, 7);
    QByteArray first = kWords[word(random)], second = kWords[word(random)];
    second[0] = char(second[0] - 'a' + 'A');
    return first + second;
}

QByteArray typeName(int file) { return "Item" + QByteArray::number(file); }

// One file of the language `file % 5`, with a type and `functions` functions of a few lines each
// that call names of other files, so the ranking has uses to count.
QByteArray sourceFile(int file, int functions, std::mt19937 &random) {
    const QByteArray type = typeName(file);
    const QByteArray other = typeName(int(random() % kFiles));
    QByteArray text;
    auto body = [&](const QByteArray &indent, const QByteArray &end) {
        for (int line = 0; line < 6; ++line)
            text += indent + "value = " + camel(random) + "(value, " + other + ")" + end + "\n";
    };
    switch (file % 5) {
    case 0:
        text += "#include <stdio.h>\n\nstruct " + type + " {\n    int value;\n};\n\n";
        for (int f = 0; f < functions; ++f) {
            text +=
                "static int " + camel(random) + QByteArray::number(f) + "(struct " + type + " *item, int value) {\n";
            body("    ", ";");
            text += "    return value;\n}\n\n";
        }
        break;
    case 1:
        text += "import os\n\n\nclass " + type + ":\n    \"\"\"A generated class.\"\"\"\n\n";
        for (int f = 0; f < functions; ++f) {
            text += "    def " + camel(random) + QByteArray::number(f) + "(self, value):\n";
            body("        ", "");
            text += "        return value\n\n";
        }
        break;
    case 2:
        text += "import { " + other + " } from './other';\n\nexport class " + type + " {\n";
        for (int f = 0; f < functions; ++f) {
            text += "  public " + camel(random) + QByteArray::number(f) + "(value: number): number {\n";
            body("    ", ";");
            text += "    return value;\n  }\n\n";
        }
        text += "}\n";
        break;
    case 3:
        text += "package gen\n\ntype " + type + " struct {\n\tvalue int\n}\n\n";
        for (int f = 0; f < functions; ++f) {
            text += "func (i *" + type + ") " + camel(random) + QByteArray::number(f) + "(value int) int {\n";
            body("\t", "");
            text += "\treturn value\n}\n\n";
        }
        break;
    default:
        text += "package gen;\n\npublic class " + type + " {\n";
        for (int f = 0; f < functions; ++f) {
            text += "    public int " + camel(random) + QByteArray::number(f) + "(int value) {\n";
            body("        ", ";");
            text += "        return value;\n    }\n\n";
        }
        text += "}\n";
        break;
    }
    return text;
}

struct Tree {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/tree");
    QString tagFile = dir.path() + QStringLiteral("/tags");

    Tree() {
        const char *const extensions[] = {"c", "py", "ts", "go", "java"};
        std::mt19937 random(20261217);
        std::uniform_int_distribution<int> functions(6, 18);
        for (int file = 0; file < kFiles; ++file) {
            const QString folder = root + QStringLiteral("/module%1").arg(file / 100);
            QDir().mkpath(folder);
            QFile out(folder + QStringLiteral("/file%1.%2").arg(file).arg(QLatin1String(extensions[file % 5])));
            if (!out.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(out.fileName()));
            out.write(sourceFile(file, functions(random), random));
        }
    }
};

Tree &tree() {
    static Tree generated;
    return generated;
}

QCoro::Task<std::optional<QStringList>> noGitList(QString) { co_return std::nullopt; }

QCoro::Task<void> drive(QCoro::Task<Json> &running, Json &result, QEventLoop &done) {
    result = co_await running;
    done.quit();
}

Json repoMap(const QString &folder) {
    tools::RepoMapRequest request;
    request.path = folder;
    request.gitFiles = noGitList;
    QCoro::Task<Json> running = tools::repoMapFiles(request);
    QEventLoop loop;
    Json result;
    QCoro::Task<void> driving = drive(running, result, loop);
    if (!driving.isReady())
        loop.exec();
    return result;
}

void BM_RepoMapApp(benchmark::State &state) {
    const QString folder = tree().root;
    Json result;
    for (auto _ : state)
        result = repoMap(folder);
    if (result.contains("error"))
        state.SkipWithError(result["error"].get<std::string>().c_str());
    state.counters["filesRead"] = double(result.value("filesRead", 0));
    state.counters["filesShown"] = double(result.value("filesShown", 0));
}

void BM_RepoMapCtags(benchmark::State &state) {
    const QString folder = tree().root;
    for (auto _ : state) {
        QProcess ctags;
        ctags.setWorkingDirectory(folder);
        ctags.start(QStringLiteral("ctags"), {"-R", "-f", tree().tagFile, "."});
        ctags.waitForFinished(-1);
        if (ctags.exitStatus() != QProcess::NormalExit || ctags.exitCode() != 0)
            qFatal("ctags failed: %s", ctags.readAllStandardError().constData());
    }
    QFile tags(tree().tagFile);
    if (tags.open(QIODevice::ReadOnly))
        state.counters["tags"] = double(tags.readAll().count('\n'));
}

BENCHMARK(BM_RepoMapApp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RepoMapCtags)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
