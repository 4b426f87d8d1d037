/*
 * Takes TeX to an image in two awaited steps, each of which looks in its own cache before working
 * and stores its answer afterwards. render() goes through svg(), so a formula wanted in another
 * size or colour repeats only the drawing while its SVG is still cached.
 */
#include "shared/rendering/math_renderer.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace pelto {

MathRenderer::MathRenderer() : worker_(QStringLiteral(":/scripts/tex_to_svg.js")) {}

MathRenderer &MathRenderer::shared() {
    // Built on the first call and destroyed at program exit, where the worker's destructor waits
    // at most two seconds for its threads.
    static MathRenderer renderer;
    return renderer;
}

QCoro::Task<Result<QString, QString>> MathRenderer::svg(QString tex, bool display) {
    using Answer = Result<QString, QString>;
    const std::pair<QString, bool> key(tex, display);
    if (const Answer *known = svgs_.find(key))
        co_return *known;
    ScriptLimits limits;
    limits.time = timeLimit;
    limits.largestInput = largestTex;
    QCoro::Task<Result<QString, ScriptFailure>> calling =
        worker_.call(QStringLiteral("peltoTexToSvg"), {tex, display}, limits);
    const Result<QString, ScriptFailure> drawn = co_await calling;
    // Callers get only the failure's message; its kind is used below to decide whether the answer
    // is kept.
    const Answer answer = drawn ? Answer::success(drawn.value()) : Answer::failure(drawn.error().message);
    // A worker that could not run says nothing about the TeX; the next view asks again.
    if (drawn || drawn.error().kind == ScriptFailure::Kind::threw ||
        drawn.error().kind == ScriptFailure::Kind::tooLarge)
        svgs_.insert(key, answer);
    co_return answer;
}

QCoro::Task<std::optional<MathImage>> MathRenderer::render(QString tex, bool display, MathStyle style) {
    const QString key = imageKey(tex, display, style);
    if (const std::optional<MathImage> *known = images_.find(key))
        co_return *known;
    QCoro::Task<Result<QString, QString>> converting = svg(tex, display);
    const Result<QString, QString> drawn = co_await converting;
    std::optional<MathImage> image;
    if (drawn) {
        // The pool thread works on its own copies of the SVG and the style.
        QFuture<std::optional<MathImage>> drawing = QtConcurrent::run(drawMathSvg, drawn.value(), style);
        image = co_await drawing;
    }
    images_.insert(key, image);
    co_return image;
}

std::optional<std::optional<MathImage>> MathRenderer::cached(const QString &tex, bool display, const MathStyle &style) {
    if (const std::optional<MathImage> *known = images_.find(imageKey(tex, display, style)))
        return *known;
    return std::nullopt;
}

QString MathRenderer::imageKey(const QString &tex, bool display, const MathStyle &style) {
    // The TeX is appended after the last arg(), so a "%1" inside it is not taken for a
    // placeholder. The colour includes its alpha, so two transparencies of one colour get separate
    // images. For opaque black at 16 px and ratio 1, the part between the flag and the TeX is "16
    // ff000000 1".
    return QStringLiteral("%1 %2 %3 %4 ")
               .arg(display ? u'd' : u't')
               .arg(style.pixelSize)
               .arg(style.color.rgba(), 8, 16, QLatin1Char('0'))
               .arg(style.devicePixelRatio) +
           tex;
}

}  // namespace pelto
