// What one streamed token costs a reply's markdown: the token is appended, the text is split into
// blocks again and every block whose text changed is parsed (math, CJK emphasis and all). Laying the
// blocks out comes with the view. The reply is 1 KB or 100 KB of typical reply markdown (paragraphs,
// lists, code, math, a table; no link reference definition, which would keep the text in one block),
// and the last paragraph grows token by token up to 400 characters, then starts again. The two times
// should stay within a factor of two: a long reply must not make each token dearer.
// `perTokenLaidOut` adds what the painted reply does with the token: the changed block is built into
// text documents and laid out at the column's width, and the reply's height is measured again.
// Lays out text: runs under a GUI application.
#include <benchmark/benchmark.h>

#include "features/chat/ui/message/markdown_blocks.h"
#include "features/chat/ui/message/reply_markdown.h"
#include "features/chat/ui/message/reply_markdown_parser.h"

#include <memory>

namespace {

using pelto::MarkdownBlocks;
using pelto::MarkdownNode;

QString replyOf(qsizetype size) {
    static const QString piece = QStringLiteral(
        "## Changes\n\nThe parser now reads **tables** and `code` in one pass, so $O(n)$ holds for 中文**「引文」**"
        "too.\n\n- first point\n- second point with a [link](https://example.org)\n\n```cpp\nint main() {\n"
        "    return 0;\n}\n```\n\n$$\n\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}\n$$\n\n| a | b |\n|---|---|\n| 1 | 2 "
        "|\n\n");
    QString text;
    while (text.size() < size)
        text += piece;
    return text.first(size).trimmed() + QStringLiteral("\n\nThe last paragraph");
}

void perToken(benchmark::State &state) {
    const QString start = replyOf(state.range(0));
    const QString tokens[] = {" word", " and", " $x$", " more", " text", ",", " **bold**", " 中文"};
    MarkdownBlocks<std::shared_ptr<const MarkdownNode>> blocks;
    auto builder = [](const QString &block) {
        return std::make_shared<const MarkdownNode>(pelto::replyMarkdownParser().parse(block));
    };
    QString text = start;
    blocks.build(text, builder);
    qsizetype next = 0;
    for (auto _ : state) {
        if (text.size() - start.size() > 400) {
            state.PauseTiming();
            text = start;
            blocks.build(text, builder);
            state.ResumeTiming();
        }
        text += tokens[next++ % std::size(tokens)];
        benchmark::DoNotOptimize(blocks.build(text, builder));
    }
    state.SetLabel(QStringLiteral("%1 blocks").arg(blocks.blocks().size()).toStdString());
}
BENCHMARK(perToken)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void perTokenLaidOut(benchmark::State &state) {
    const QString start = replyOf(state.range(0));
    const QString tokens[] = {" word", " and", " $x$", " more", " text", ",", " **bold**", " 中文"};
    QString text = start;
    pelto::ReplyMarkdown reply(text);
    constexpr int width = 720;
    reply.heightForWidth(width);
    qsizetype next = 0;
    for (auto _ : state) {
        if (text.size() - start.size() > 400) {
            state.PauseTiming();
            text = start;
            reply.setText(text);
            reply.heightForWidth(width);
            state.ResumeTiming();
        }
        text += tokens[next++ % std::size(tokens)];
        reply.setText(text);
        benchmark::DoNotOptimize(reply.heightForWidth(width));
    }
    state.SetLabel(QStringLiteral("%1 blocks").arg(reply.blocks().size()).toStdString());
}
BENCHMARK(perTokenLaidOut)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
