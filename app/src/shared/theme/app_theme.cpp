#include "shared/theme/app_theme.h"

#include "l10n/app_localizations.h"
#include "shared/theme/app_mark.h"
#include "shared/theme/app_style.h"
#include "shared/theme/app_style_sheet.h"
#include "shared/theme/focus_ring.h"
#include "shared/theme/tooltip_placement.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QtMath>
#include <atomic>

namespace pelto {

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

namespace {

qreal relativeLuminance(const QColor &color) {
    auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

}  // namespace

QColor composited(const QColor &foreground, const QColor &background) {
    const qreal a = foreground.alphaF();
    return QColor::fromRgbF(float(foreground.redF() * a + background.redF() * (1 - a)),
                            float(foreground.greenF() * a + background.greenF() * (1 - a)),
                            float(foreground.blueF() * a + background.blueF() * (1 - a)));
}

qreal contrastRatio(const QColor &foreground, const QColor &background) {
    const QColor shown = composited(foreground, background);
    const qreal l1 = relativeLuminance(shown), l2 = relativeLuminance(background);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

const std::array<AppColorScheme::Role, 34> &AppColorScheme::roles() {
    using S = AppColorScheme;
    static const std::array<Role, 34> table{{
        {"primary", &S::primary},
        {"onPrimary", &S::onPrimary},
        {"primaryContainer", &S::primaryContainer},
        {"onPrimaryContainer", &S::onPrimaryContainer},
        {"secondary", &S::secondary},
        {"onSecondary", &S::onSecondary},
        {"secondaryContainer", &S::secondaryContainer},
        {"onSecondaryContainer", &S::onSecondaryContainer},
        {"tertiary", &S::tertiary},
        {"onTertiary", &S::onTertiary},
        {"tertiaryContainer", &S::tertiaryContainer},
        {"onTertiaryContainer", &S::onTertiaryContainer},
        {"error", &S::error},
        {"onError", &S::onError},
        {"errorContainer", &S::errorContainer},
        {"onErrorContainer", &S::onErrorContainer},
        {"surface", &S::surface},
        {"onSurface", &S::onSurface},
        {"surfaceDim", &S::surfaceDim},
        {"surfaceBright", &S::surfaceBright},
        {"surfaceContainerLowest", &S::surfaceContainerLowest},
        {"surfaceContainerLow", &S::surfaceContainerLow},
        {"surfaceContainer", &S::surfaceContainer},
        {"surfaceContainerHigh", &S::surfaceContainerHigh},
        {"surfaceContainerHighest", &S::surfaceContainerHighest},
        {"onSurfaceVariant", &S::onSurfaceVariant},
        {"outline", &S::outline},
        {"outlineVariant", &S::outlineVariant},
        {"shadow", &S::shadow},
        {"scrim", &S::scrim},
        {"inverseSurface", &S::inverseSurface},
        {"onInverseSurface", &S::onInverseSurface},
        {"inversePrimary", &S::inversePrimary},
        {"surfaceTint", &S::surfaceTint},
    }};
    return table;
}

namespace {

QColor hex(const char *text) { return QColor(QString::fromLatin1(text)); }

// The opaque colour `t` of the way from `a` to `b`.
QColor blend(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

AppColorScheme lightScheme() {
    AppColorScheme s;
    s.dark = false;
    s.primary = hex("#1C1A18");
    s.onPrimary = hex("#FFFFFF");
    s.primaryContainer = hex("#ECEAE6");
    s.onPrimaryContainer = hex("#1C1A18");
    s.secondary = hex("#5E5B56");
    s.onSecondary = hex("#FFFFFF");
    s.secondaryContainer = hex("#EEECE8");
    s.onSecondaryContainer = hex("#1C1A18");
    s.tertiary = hex("#2D6A9F");
    s.onTertiary = hex("#FFFFFF");
    s.tertiaryContainer = hex("#DDE9F5");
    s.onTertiaryContainer = hex("#0F3355");
    s.error = hex("#C42B1C");
    s.onError = hex("#FFFFFF");
    s.errorContainer = hex("#FADFDB");
    s.onErrorContainer = hex("#5C130B");
    s.surface = hex("#FBFAF8");
    s.onSurface = hex("#1C1A18");
    s.surfaceDim = hex("#E6E4E0");
    s.surfaceBright = hex("#FFFFFF");
    s.surfaceContainerLowest = hex("#FFFFFF");
    s.surfaceContainerLow = hex("#F4F3F0");
    s.surfaceContainer = hex("#EFEDEA");
    s.surfaceContainerHigh = hex("#E9E7E3");
    s.surfaceContainerHighest = hex("#E2E0DB");
    s.onSurfaceVariant = hex("#66625B");
    s.outline = hex("#B5B1AA");
    s.outlineVariant = hex("#E3E0DB");
    s.shadow = hex("#000000");
    s.scrim = hex("#000000");
    s.inverseSurface = hex("#2B2926");
    s.onInverseSurface = hex("#F4F3F0");
    s.inversePrimary = hex("#F2F0EC");
    s.surfaceTint = QColor(0, 0, 0, 0);
    return s;
}

AppColorScheme darkScheme() {
    AppColorScheme s;
    s.dark = true;
    s.primary = hex("#F2F0EC");
    s.onPrimary = hex("#1C1A18");
    s.primaryContainer = hex("#3A3835");
    s.onPrimaryContainer = hex("#F2F0EC");
    s.secondary = hex("#BDB9B2");
    s.onSecondary = hex("#1C1A18");
    s.secondaryContainer = hex("#383633");
    s.onSecondaryContainer = hex("#F2F0EC");
    s.tertiary = hex("#8BB8E0");
    s.onTertiary = hex("#0D2A44");
    s.tertiaryContainer = hex("#1F3F5E");
    s.onTertiaryContainer = hex("#D6E7F7");
    s.error = hex("#F2B8B5");
    s.onError = hex("#601410");
    s.errorContainer = hex("#8C1D18");
    s.onErrorContainer = hex("#F9DEDC");
    s.surface = hex("#1E1D1B");
    s.onSurface = hex("#F2F0EC");
    s.surfaceDim = hex("#141312");
    s.surfaceBright = hex("#3A3835");
    s.surfaceContainerLowest = hex("#282725");
    s.surfaceContainerLow = hex("#181716");
    s.surfaceContainer = hex("#252422");
    s.surfaceContainerHigh = hex("#2F2E2B");
    s.surfaceContainerHighest = hex("#383633");
    s.onSurfaceVariant = hex("#A8A49C");
    s.outline = hex("#6C6862");
    s.outlineVariant = hex("#383633");
    s.shadow = hex("#000000");
    s.scrim = hex("#000000");
    s.inverseSurface = hex("#F2F0EC");
    s.onInverseSurface = hex("#1E1D1B");
    s.inversePrimary = hex("#1C1A18");
    s.surfaceTint = QColor(0, 0, 0, 0);
    return s;
}

AppColorScheme highContrast(AppColorScheme s) {
    if (s.dark) {
        s.primary = hex("#FFFFFF");
        s.onSurfaceVariant = hex("#D3CFC8");
        s.outline = hex("#9A968F");
        s.outlineVariant = hex("#5E5A54");
    } else {
        s.primary = hex("#000000");
        s.onSurfaceVariant = hex("#45423D");
        s.outline = hex("#7A766F");
        s.outlineVariant = hex("#B5B1AA");
    }
    return s;
}

// The interface font: Inter where installed, the desktop's default otherwise; Han characters fall
// back to the Traditional Chinese cut of Noto Sans CJK so they never take Simplified or Japanese forms.
QStringList uiFamilies() {
    static const QStringList families = [] {
        QStringList list;
        const QStringList installed = QFontDatabase::families();
        for (const char *name : {"Inter", "Noto Sans CJK TC"})
            if (installed.contains(QString::fromLatin1(name)))
                list << QString::fromLatin1(name);
        list << QApplication::font().family();
        return list;
    }();
    return families;
}

// The weights the CJK face has installed, lightest first; empty without the face. Debian's
// Noto Sans CJK brings Regular and Bold, its extra package the cuts between.
const QList<int> &cjkWeights() {
    static const QList<int> weights = [] {
        QList<int> list;
        const QString family = QStringLiteral("Noto Sans CJK TC");
        if (!QFontDatabase::families().contains(family))
            return list;
        for (const QString &style : QFontDatabase::styles(family)) {
            if (QFontDatabase::italic(family, style))
                continue;
            const int weight = QFontDatabase::weight(family, style);
            if (weight > 0 && !list.contains(weight))
                list << weight;
        }
        std::sort(list.begin(), list.end());
        return list;
    }();
    return weights;
}

struct BaseStyle {
    qreal pixelSize;
    int weight;
    qreal letterSpacing;
};

// The platform's default type scale (size in logical pixels, weight, letter spacing).
constexpr std::array<BaseStyle, 15> kTypeScale{{
    {57, 400, -0.25},
    {45, 400, 0},
    {36, 400, 0},
    {32, 400, 0},
    {28, 400, 0},
    {24, 400, 0},
    {22, 400, 0},
    {16, 500, 0.15},
    {14, 500, 0.1},
    {16, 400, 0.5},
    {14, 400, 0.25},
    {12, 400, 0.4},
    {14, 500, 0.1},
    {12, 500, 0.5},
    {11, 500, 0.5},
}};

std::atomic<bool> gDisableAnimations{false};
std::atomic<bool> gReduceMotion{false};
const ThemeData *gCurrent = nullptr;

// Hinting snaps stems to the pixel grid, which keeps text crisp on a screen at scale 1; on a scaled
// screen the grid is fine enough and hinting only bends the shapes. Vertical hinting leaves the
// advances alone, so text measures the same either way.
QFont::HintingPreference hintingForScreen() {
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen && screen->devicePixelRatio() > 1 ? QFont::PreferNoHinting : QFont::PreferVerticalHinting;
}

}  // namespace

ThemeData::ThemeData(const AppColorScheme &scheme, bool highContrast) : scheme_(scheme), highContrast_(highContrast) {
    for (int i = 0; i < 15; ++i) {
        const BaseStyle &base = kTypeScale[i];
        TextStyle style;
        style.font.setFamilies(uiFamilies());
        style.font.setPixelSize(qRound(base.pixelSize));
        style.font.setWeight(QFont::Weight(base.weight));
        style.font.setLetterSpacing(QFont::AbsoluteSpacing, base.letterSpacing);
        style.font.setHintingPreference(hintingForScreen());
        style.color = scheme.onSurface;
        text_[i] = style;
    }
    auto change = [this](TextRole role, std::optional<int> weight, qreal spacing, qreal lineHeight) {
        TextStyle &style = text_[static_cast<int>(role)];
        if (weight)
            style.font.setWeight(QFont::Weight(*weight));
        style.font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        style.lineHeight = lineHeight;
    };
    change(TextRole::bodyLarge, std::nullopt, 0, 1.55);
    change(TextRole::bodyMedium, std::nullopt, 0, 1.45);
    change(TextRole::titleMedium, 600, 0, 0);
    change(TextRole::titleSmall, 600, 0, 0);
    change(TextRole::labelLarge, std::nullopt, 0, 0);
    change(TextRole::labelMedium, std::nullopt, 0.1, 0);
    for (TextStyle &style : text_)
        style.font.setWeight(QFont::Weight(AppTheme::textWeight(style.font.weight(), style.font.pixelSize())));

    interaction_.hover = withAlpha(scheme.onSurface, 0.05);
    interaction_.highlight = withAlpha(scheme.onSurface, 0.06);
    interaction_.focus = withAlpha(scheme.onSurface, 0.08);
    interaction_.splash = withAlpha(scheme.onSurface, 0.04);
    interaction_.standardOutline = scheme.outlineVariant;
    interaction_.divider = scheme.outlineVariant;
    interaction_.selection = withAlpha(scheme.tertiary, 0.25);
    interaction_.cursor = accentRed();
    // The accent blue stands apart from the near-black or near-white fills of filled buttons, and
    // it keeps 4:1 or more against every surface of all four themes.
    interaction_.focusRing = scheme.tertiary;
    interaction_.track = withAlpha(scheme.onSurface, scheme.dark ? 0.24 : 0.16);
    interaction_.thumb = Qt::white;
    // White on the dark theme's near-white "on" track would vanish; the colour drawn on primary does not.
    interaction_.thumbOn = scheme.onPrimary;
    interaction_.disabledText = withAlpha(scheme.onSurface, 0.38);
    interaction_.disabledLine = withAlpha(scheme.onSurface, 0.12);
    interaction_.placeholder = scheme.onSurfaceVariant;
    interaction_.selectedFill = scheme.surfaceContainerHighest;
    interaction_.onSelectedFill = scheme.onSurface;
    interaction_.switchTrack = interaction_.track;
    interaction_.trackSide = QColor(0, 0, 0, 0);
    // Menus float above cards; in the dark a raised surface is a lighter one, so they take the next
    // step up instead of the card's own fill. The standard outline is all but invisible against the
    // card (1.2:1), so their edge sits most of the way to the stronger outline (1.5:1 or more).
    interaction_.popupSurface = scheme.dark ? scheme.surfaceContainerHigh : scheme.surfaceContainerLowest;
    interaction_.popupOutline = blend(scheme.outlineVariant, scheme.outline, 0.6);
    interaction_.scrollThumb = withAlpha(scheme.onSurface, 0.18);
    interaction_.scrollThumbHover = withAlpha(scheme.onSurface, 0.3);
    if (highContrast) {
        // The faint translucent greys fall far below 3:1; the high-contrast outline reaches it on every
        // surface.
        interaction_.standardOutline = scheme.outline;
        interaction_.popupOutline = scheme.outline;
        interaction_.disabledLine = scheme.outlineVariant;
        // An empty switch is a hollow track with a solid thumb, so "off" differs from the filled "on"
        // by more than where the thumb sits.
        interaction_.track = scheme.outline;
        interaction_.switchTrack = QColor(0, 0, 0, 0);
        interaction_.trackSide = scheme.outline;
        interaction_.thumb = scheme.outline;
        // Disabled text takes the standard theme's secondary grey: still 4.5:1 on every surface, yet a
        // visible step fainter than high-contrast secondary text, which it would otherwise match.
        interaction_.disabledText = hex(scheme.dark ? "#A8A49C" : "#66625B");
        // A selected segment or chip is inverted, not a shade apart from its neighbours.
        interaction_.selectedFill = scheme.primary;
        interaction_.onSelectedFill = scheme.onPrimary;
        interaction_.scrollThumb = scheme.outline;
        interaction_.scrollThumbHover = scheme.onSurfaceVariant;
        interaction_.focusRingWidth = 3;
    }
}

QColor ThemeData::accentRed() const { return scheme_.dark ? hex("#F25C5F") : hex("#D22630"); }

const ThemeData &AppTheme::light() {
    static const ThemeData theme(lightScheme());
    return theme;
}
const ThemeData &AppTheme::dark() {
    static const ThemeData theme(darkScheme());
    return theme;
}
const ThemeData &AppTheme::highContrastLight() {
    static const ThemeData theme(highContrast(lightScheme()), true);
    return theme;
}
const ThemeData &AppTheme::highContrastDark() {
    static const ThemeData theme(highContrast(darkScheme()), true);
    return theme;
}

const ThemeData &AppTheme::current() { return gCurrent ? *gCurrent : light(); }

void AppTheme::install(const ThemeData &theme) {
    gCurrent = &theme;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    static bool styled = false;
    if (!styled) {
        QApplication::setStyle(new AppStyle);
        app->installEventFilter(new FocusRing(app));
        app->installEventFilter(new TooltipPlacement(app));
        QApplication::setWindowIcon(AppMark::windowIcon());
        styled = true;
    }
    QFont font = theme.text(TextRole::bodyMedium).font;
    QApplication::setFont(font);
    QApplication::setPalette(AppStyleSheet::palette(theme));
    QString sheet = AppStyleSheet::build(theme);
    // Without a compositor a pop-up is an opaque rectangle; round corners would show black.
    if (!AppStyle::translucentPopups())
        sheet += AppStyleSheet::opaquePopups(theme);
    else
        sheet += QStringLiteral("QComboBoxPrivateContainer { background: transparent; }\n");
    app->setStyleSheet(sheet);
    // Views that paint themselves read the theme on every paint; ask them all to repaint.
    for (QWidget *widget : QApplication::allWidgets())
        widget->update();
}

bool AppTheme::reduceMotion(const QWidget *) { return gDisableAnimations || gReduceMotion; }

std::chrono::milliseconds AppTheme::movement(const QWidget *context, std::chrono::milliseconds duration) {
    return reduceMotion(context) ? std::chrono::milliseconds(0) : duration;
}

int AppTheme::movement(const QWidget *context, int durationMs) { return reduceMotion(context) ? 0 : durationMs; }

void AppTheme::setMotionFlags(bool disableAnimations, bool reduceMotion) {
    gDisableAnimations = disableAnimations;
    gReduceMotion = reduceMotion;
}

QFont AppTheme::display(QFont font) {
    font.setWeight(QFont::Weight(textWeight(QFont::DemiBold, font.pixelSize() > 0 ? font.pixelSize() : 16)));
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    return font;
}

int AppTheme::textWeight(int weight, qreal pixelSize) {
    if (AppLocalizations::language() != AppLocalizations::Language::chinese)
        return weight;
    const QList<int> &real = cjkWeights();
    int best = -1;
    for (int candidate : real) {
        if (pixelSize < 16 && candidate >= QFont::Bold)
            continue;
        if (best < 0 || std::abs(candidate - weight) < std::abs(best - weight))
            best = candidate;  // ascending order: a tie keeps the lighter weight
    }
    if (best >= 0)
        return best;
    return pixelSize < 16 ? std::min(weight, int(QFont::Medium)) : weight;
}

QColor AppTheme::warning(const AppColorScheme &scheme) { return scheme.dark ? hex("#F0883E") : hex("#B24C00"); }

QPainterPath AppTheme::continuous(const QRectF &rect, qreal radius) {
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    if (isStadium(radius)) {
        const qreal r = std::min(rect.width(), rect.height()) / 2;
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner is a quadrant of a superellipse (|x|^n + |y|^n = 1) stretched a little past the
    // plain radius, so the curvature eases in from the straight sides instead of jumping.
    constexpr qreal n = 5.0;
    constexpr int steps = 12;
    const qreal span = std::min(r * 1.28, std::min(rect.width(), rect.height()) / 2);
    auto corner = [&](QPointF centre, qreal sx, qreal sy, qreal startAngle) {
        for (int i = 0; i <= steps; ++i) {
            const qreal t = startAngle + (M_PI / 2) * i / steps;
            const qreal c = std::cos(t), s = std::sin(t);
            const qreal x = std::copysign(std::pow(std::abs(c), 2.0 / n), c);
            const qreal y = std::copysign(std::pow(std::abs(s), 2.0 / n), s);
            const QPointF p(centre.x() + sx * x * span, centre.y() + sy * y * span);
            if (path.elementCount() == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
    };
    const qreal l = rect.left() + span, rr = rect.right() - span, t = rect.top() + span, b = rect.bottom() - span;
    // Clockwise from the top-right corner (Qt's y axis points down).
    corner({rr, t}, 1, -1, 0);        // angle 0 → 90°: right side up to top side
    corner({l, t}, 1, -1, M_PI / 2);  // top side to left side
    corner({l, b}, 1, -1, M_PI);      // left side down to bottom
    corner({rr, b}, 1, -1, 3 * M_PI / 2);
    path.closeSubpath();
    return path;
}

QList<BoxShadow> AppTheme::raisedShadow(const AppColorScheme &scheme, bool lifted) {
    const qreal factor = lifted ? 1.5 : 1.0;
    const qreal tight = (scheme.dark ? 0.24 : 0.04) * factor;
    const qreal soft = (scheme.dark ? 0.28 : 0.06) * factor;
    return {
        BoxShadow{withAlpha(scheme.shadow, tight), QPointF(0, 1), 2},
        BoxShadow{withAlpha(scheme.shadow, soft), QPointF(0, 8), lifted ? 32.0 : 24.0},
    };
}

QMargins AppTheme::raisedShadowMargins(bool lifted) {
    QMarginsF reach;
    for (const BoxShadow &shadow : raisedShadow(light().scheme(), lifted)) {
        const qreal grow = shadow.blur / 2;
        reach.setLeft(std::max(reach.left(), grow - shadow.offset.x()));
        reach.setTop(std::max(reach.top(), grow - shadow.offset.y()));
        reach.setRight(std::max(reach.right(), grow + shadow.offset.x()));
        reach.setBottom(std::max(reach.bottom(), grow + shadow.offset.y()));
    }
    return {int(std::ceil(reach.left())), int(std::ceil(reach.top())), int(std::ceil(reach.right())),
            int(std::ceil(reach.bottom()))};
}

void AppTheme::paintContinuous(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill,
                               const QColor &side) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(continuous(rect, radius));
    if (side.isValid() && side.alpha() > 0) {
        // A 1 px side drawn inside the edge: stroke the shape inset by half a pixel.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(side, 1));
        // A pill stays a pill: its radius comes from the inset shape's own size, never from 999 less
        // half a pixel, which would turn the ends into squarer corners poking out of the fill.
        const qreal inset = isStadium(radius) ? radius : std::max<qreal>(0, radius - 0.5);
        painter.drawPath(continuous(rect.adjusted(0.5, 0.5, -0.5, -0.5), inset));
    }
    painter.restore();
}

void AppTheme::paintRaisedShadow(QPainter &painter, const QRectF &rect, qreal radius, const AppColorScheme &scheme,
                                 bool lifted) {
    paintShadows(painter, rect, radius, raisedShadow(scheme, lifted));
}

QList<BoxShadow> AppTheme::dialogShadow(const AppColorScheme &scheme) {
    return {
        BoxShadow{withAlpha(scheme.shadow, 0.12), QPointF(0, 1), 3},
        BoxShadow{withAlpha(scheme.shadow, 0.25), QPointF(0, 12), 32},
    };
}

void AppTheme::paintShadows(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &shadows) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const BoxShadow &shadow : shadows) {
        // A blur approximated by stacked, growing, fading copies of the shape.
        const int layers = std::max(1, int(shadow.blur / 2));
        QColor c = shadow.color;
        const qreal alphaPerLayer = c.alphaF() / layers;
        for (int i = layers; i >= 1; --i) {
            const qreal grow = shadow.blur / 2 * i / layers;
            c.setAlphaF(float(alphaPerLayer));
            painter.setBrush(c);
            painter.drawPath(
                continuous(rect.translated(shadow.offset).adjusted(-grow, -grow, grow, grow), radius + grow));
        }
    }
    painter.restore();
}

}  // namespace pelto
