#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <array>
#include <chrono>
#include <optional>

class QApplication;
class QWidget;

namespace pelto {

// One colour scheme: a brightness and the named colour roles that every view reads.
struct AppColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor onSurfaceVariant, outline, outlineVariant, shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

    // The fixed-accent family equals its base roles.
    QColor tertiaryFixed() const { return tertiary; }
    QColor tertiaryFixedDim() const { return tertiary; }
    QColor onTertiaryFixed() const { return onTertiary; }
    QColor onTertiaryFixedVariant() const { return onTertiary; }

    struct Role {
        const char *name;
        QColor AppColorScheme::*member;
    };
    // Every role by name, so tools and tests can walk the scheme.
    static const std::array<Role, 34> &roles();
};

// The fifteen text roles.
enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

struct TextStyle {
    QFont font;
    qreal lineHeight = 0;  // multiple of the font size; 0 keeps the font's natural line height
    QColor color;
    // Every figure as wide as the widest, so columns of numbers line up; drawn by TabularText.
    bool tabularFigures = false;
};

// One drop shadow of a raised surface.
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;
};

// The interaction colours and outline every control derives from its scheme.
struct InteractionColors {
    QColor hover, highlight, focus, splash, standardOutline, divider, selection, cursor;
    // The keyboard focus ring, drawn around whatever control has the focus.
    QColor focusRing;
    // The empty part of a switch or a progress bar.
    QColor track;
    // A switch's thumb on its empty track and on its filled ("on") track.
    QColor thumb, thumbOn;
    // Text and outlines of a control that can't be used.
    QColor disabledText, disabledLine;
    // The hint a field shows while it is empty.
    QColor placeholder;
    // The fill and ink of a selected segment or chip.
    QColor selectedFill, onSelectedFill;
    // A switch's empty ("off") track: its fill and the side drawn around it (transparent where the
    // fill suffices).
    QColor switchTrack, trackSide;
    // Menus and drop-down lists: their surface and the edge that sets them off the card below.
    QColor popupSurface, popupOutline;
    QColor scrollThumb, scrollThumbHover;
    // Width of the keyboard focus ring in logical pixels.
    int focusRingWidth = 2;
};

// One of the four themes: a scheme, its text roles and what controls derive from it.
class ThemeData {
public:
    // A high-contrast theme derives stronger tracks, edges and disabled text from the same roles.
    explicit ThemeData(const AppColorScheme &scheme, bool highContrast = false);

    const AppColorScheme &scheme() const { return scheme_; }
    const TextStyle &text(TextRole role) const { return text_[static_cast<int>(role)]; }
    const InteractionColors &interaction() const { return interaction_; }
    bool highContrast() const { return highContrast_; }
    // The accent red: text cursor, selection handles and the default colour of the mark.
    QColor accentRed() const;

private:
    AppColorScheme scheme_;
    bool highContrast_ = false;
    std::array<TextStyle, 15> text_;
    InteractionColors interaction_;
};

// The look of every screen: four themes, shapes, motion and shadows. Only static members.
class AppTheme {
public:
    static const ThemeData &light();
    static const ThemeData &dark();
    static const ThemeData &highContrastLight();
    static const ThemeData &highContrastDark();

    // The theme currently installed on the application (light until one is installed).
    static const ThemeData &current();
    // Installs a theme: palette, style sheet and the theme that views read through current().
    static void install(const ThemeData &theme);

    // True when the platform asks to disable animations, else its reduce-motion flag.
    static bool reduceMotion(const QWidget *context = nullptr);
    // The duration unchanged, or zero while reduceMotion is true.
    static std::chrono::milliseconds movement(const QWidget *context, std::chrono::milliseconds duration);
    static int movement(const QWidget *context, int durationMs);
    // What the platform reports; the system appearance reader sets these.
    static void setMotionFlags(bool disableAnimations, bool reduceMotion);

    static QFont display(QFont font);
    // The weight to ask for in place of `weight` for text of `pixelSize`. Chinese text asks for the
    // nearest weight that the CJK face really has (the lighter one on a tie), because a weight it
    // lacks is rounded by the font matcher, often to Regular or Bold; and never for Bold below
    // 16 px, where its strokes run together.
    static int textWeight(int weight, qreal pixelSize = 14);
    static QColor warning(const AppColorScheme &scheme);
    // The one corner shape: continuous (superellipse) corners; a radius of 999 or more gives a pill.
    static QPainterPath continuous(const QRectF &rect, qreal radius);
    static bool isStadium(qreal radius) { return radius >= 999; }
    static QList<BoxShadow> raisedShadow(const AppColorScheme &scheme, bool lifted = false);
    // How far the raised shadow reaches past the shape on each side: the room a window must leave
    // around its body so that no edge of the shadow is cut off.
    static QMargins raisedShadowMargins(bool lifted = false);

    // Draws the shape filled with `fill` and, when `side` is valid, its 1 px side inside the edge.
    static void paintContinuous(class QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill,
                                const QColor &side = QColor());
    // Paints the two raised shadows around `rect`.
    static void paintRaisedShadow(class QPainter &painter, const QRectF &rect, qreal radius,
                                  const AppColorScheme &scheme, bool lifted = false);
    // A dialog's shadow: elevation 12 in `shadow` at alpha 0.25, strong enough to set the card off
    // the scrim it floats over, where the raised shadows all but vanish. It reaches 16 px to the
    // sides and above and 28 below.
    static QList<BoxShadow> dialogShadow(const AppColorScheme &scheme);
    static void paintShadows(class QPainter &painter, const QRectF &rect, qreal radius,
                             const QList<BoxShadow> &shadows);
};

// A colour with its alpha replaced (0 … 1).
QColor withAlpha(QColor color, qreal alpha);

// `foreground` laid over the opaque `background`: the opaque colour a translucent one shows as.
QColor composited(const QColor &foreground, const QColor &background);

// The WCAG 2.x contrast ratio (1 … 21) of `foreground` laid over the opaque `background`; a
// translucent foreground is first blended with the background, as it shows on screen.
qreal contrastRatio(const QColor &foreground, const QColor &background);

}  // namespace pelto
