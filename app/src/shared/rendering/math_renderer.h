#pragma once
// TeX math for replies and markdown files, drawn off-screen: MathJax (from npm) turns the TeX into
// SVG in a script worker, and the SVG is drawn into an image on a pool thread. Both steps are
// cached, the SVG by TeX and style of display, the image also by size, colour and pixel ratio, so
// that a rebuilt view or a theme switch costs no second run of MathJax. TeX that MathJax cannot
// read gives no image: the view then shows the source. Use from the UI thread.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

#include "shared/core/recent_cache.h"
#include "shared/core/result.h"
#include "shared/rendering/math_image.h"
#include "shared/rendering/script_worker.h"

namespace pelto {

class MathRenderer {
public:
    static constexpr qsizetype largestTex = 32 * 1024;
    static constexpr std::chrono::milliseconds timeLimit{10000};
    static constexpr qsizetype svgEntries = 256;
    static constexpr qsizetype imageEntries = 128;

    MathRenderer();

    // The app's one renderer and caches.
    static MathRenderer &shared();

    // MathJax's SVG for the TeX in display or text style; else why there is none (the TeX does not
    // parse, is too long, or took too long).
    QCoro::Task<Result<QString, QString>> svg(QString tex, bool display);

    // The formula drawn in the style; none when it cannot be drawn, and the source is to be shown.
    QCoro::Task<std::optional<MathImage>> render(QString tex, bool display, MathStyle style);

    // The cached drawing of the formula, when there is one (the inner none: cannot be drawn).
    std::optional<std::optional<MathImage>> cached(const QString &tex, bool display, const MathStyle &style);

private:
    static QString imageKey(const QString &tex, bool display, const MathStyle &style);

    ScriptWorker worker_;
    RecentCache<std::pair<QString, bool>, Result<QString, QString>> svgs_{svgEntries};
    RecentCache<QString, std::optional<MathImage>> images_{imageEntries};
};

}  // namespace pelto
