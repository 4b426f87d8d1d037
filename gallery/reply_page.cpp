#include "reply_page.h"

#include <QApplication>
#include <QFileDialog>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "features/chat/ui/message/reply_markdown.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_element_view.h"

namespace pelto::gallery {

namespace {

QString longCode() {
    QString code =
        QStringLiteral("def fibonacci(n: int) -> list[int]:\n    \"\"\"The first n Fibonacci numbers.\"\"\"\n");
    code += QStringLiteral("    numbers = [0, 1]\n");
    for (int i = 0; i < 62; ++i)
        code += QStringLiteral("    numbers.append(numbers[-1] + numbers[-2])  # step %1\n").arg(i + 1);
    code += QStringLiteral("    return numbers[:n]\n");
    return code;
}

QString wideFormula() {
    QString terms;
    for (int i = 1; i <= 16; ++i)
        terms += QStringLiteral("\\frac{x^{%1}}{%1!} + ").arg(i);
    return QStringLiteral("e^x = 1 + ") + terms + QStringLiteral("\\cdots");
}

// Twelve columns, more than the column holds: the table scrolls sideways.
QString wideTable(bool chinese) {
    QString header = QStringLiteral("|"), rule = QStringLiteral("|"), row = QStringLiteral("|");
    for (int month = 1; month <= 12; ++month) {
        header += chinese ? QStringLiteral(" %1 月 |").arg(month) : QStringLiteral(" Month %1 |").arg(month);
        rule += QStringLiteral("---:|");
        row += QStringLiteral(" %1 |").arg(month * 1250);
    }
    return header + u'\n' + rule + u'\n' + row + QStringLiteral("\n\n");
}

QString sampleReply(bool chinese) {
    QString text;
    if (chinese) {
        text =
            QStringLiteral(
                "# 回覆範例\n\n"
                "這是**「重點」**的說明，含有*斜體*、`行內程式碼`與[連結](https://example.org)。\n\n"
                "## 表格\n\n"
                "| 名稱 | 數量 | 說明 |\n|:---|---:|---|\n| 蘋果 | 3 | 紅色的水果 |\n| 香蕉 | 12 | 黃色，**很甜** |\n\n"
                "> 引用的文字：模型說的話在這裡。\n> 第二行。\n\n"
                "- 第一項\n- 第二項\n  - 巢狀項目\n- [x] 已完成的工作\n\n"
                "1. 步驟一\n2. 步驟二\n\n"
                "質能等價 $E=mc^2$ 是著名的公式，而\n\n$$\n\\int_0^1 x^2\\,dx = \\frac{1}{3}\n$$\n\n"
                "較長的公式可以左右捲動：\n\n$$\n") +
            wideFormula() +
            QStringLiteral(
                "\n$$\n\n"
                "```js\nconst 總和 = [1, 2, 3].map((x) => x * 2).filter((x) => x > 2).reduce((a, b) => a + b, 0); "
                "// 很長的一行，可以左右捲動\n```\n\n"
                "---\n\n### 程式碼\n\n```python\n");
    } else {
        text = QStringLiteral(
                   "# A sample reply\n\n"
                   "This shows **strong text**, *emphasis*, ~~struck~~ words, `inline code` and a "
                   "[link](https://example.org). CJK emphasis: 這是**「重點」**的說明。\n\n"
                   "## A table\n\n"
                   "| Name | Count | Notes |\n|:---|---:|---|\n| Apples | 3 | Red fruit |\n| Bananas | 12 | Yellow, "
                   "**sweet** "
                   "|\n\n"
                   "> A quoted passage: what the model said goes here.\n> A second line.\n\n"
                   "- First item\n- Second item\n  - A nested item\n- [x] A finished task\n\n"
                   "1. Step one\n2. Step two\n\n"
                   "Mass–energy equivalence $E=mc^2$ is famous, and\n\n$$\n\\int_0^1 x^2\\,dx = \\frac{1}{3}\n$$\n\n"
                   "A longer formula scrolls sideways:\n\n$$\n") +
               wideFormula() +
               QStringLiteral(
                   "\n$$\n\n"
                   "```js\nconst total = [1, 2, 3].map((x) => x * 2).filter((x) => x > 2).reduce((a, b) => a + b, 0); "
                   "// a long line that scrolls sideways\n```\n\n"
                   "---\n\n### Code\n\n```python\n");
    }
    text.insert(text.lastIndexOf(QStringLiteral("---\n\n###")), wideTable(chinese));
    text += longCode();
    text += QStringLiteral("```\n\n```\nplain text without a language\n```\n");
    return text;
}

// Swipes 100 pixels sideways over every piece of the reply, as a user would on a touchpad over each
// wide formula and line of code, so a character stands cut under the start's fade; the pieces that
// fit take none of it.
void scrollWideParts(PaintedElementView *view, const ReplyMarkdown &reply) {
    for (int block = 0; block < reply.blocks().size(); ++block)
        for (int piece = 0; piece < reply.pieceCount(block); ++piece) {
            const QPoint at = reply.pieceRect(block, piece).center().toPoint();
            QWheelEvent event(at, view->mapToGlobal(at), QPoint(-100, 0), QPoint(-120, 0), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &event);
        }
}

}  // namespace

QWidget *makeReplyPage(bool chinese, bool scrolled) {
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    // The reply sits on the transcript's surface, as in a chat.
    // The app's style sheet paints plain widgets, so the colour goes in as a rule of the page's own.
    page->setObjectName(QStringLiteral("replyPage"));
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, #replyPage { background: %1; }").arg(AppTheme::current().scheme().surface.name()));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(48, 32, 48, 32);
    auto element = std::make_unique<ReplyMarkdown>(sampleReply(chinese));
    ReplyMarkdown *reply = element.get();
    auto *view = new PaintedElementView(std::move(element));
    reply->setContext(view);
    reply->setSaveFileChooser(
        [view](const QString &suggested) { return QFileDialog::getSaveFileName(view, QString(), suggested); });
    view->setContextMenuBuilder([reply] { return reply->contextMenu(); });
    column->addWidget(view);
    column->addStretch();
    scroll->setWidget(page);
    if (scrolled)
        // Once the formulas are drawn, which takes MathJax a few seconds.
        QTimer::singleShot(7000, view, [view, reply] { scrollWideParts(view, *reply); });
    return scroll;
}

}  // namespace pelto::gallery
