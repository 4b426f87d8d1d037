/*
 * Turns a theme's colours into the two things Qt's standard controls draw from: a palette and the
 * text of a style sheet. build fills a template whose colours are written as @names, and css
 * supplies the rgba text that takes their place. opaquePopups yields a short extra sheet that
 * works only when appended after build's, because it overrides properties under the same
 * selectors. The functions keep no state between calls, so a theme change means calling them
 * again; AppTheme::install does that, setting the palette before the sheet.
 */
#include "shared/theme/app_style_sheet.h"

#include "shared/theme/app_theme.h"

namespace pelto {

// Alpha is written on the same 0 to 255 scale as the channels, not as a fraction: the light
// theme's outline #B5B1AA at 0.6 becomes "rgba(181, 177, 170, 153)". Keeping alpha in the text
// lets hover fills and faint outlines blend with whatever the control lies on.
QString AppStyleSheet::css(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Works in two passes: the first gives a role one colour whatever the widget's state, the second
// dims the text roles for disabled widgets. Roles not named here keep what a default QPalette
// holds.
QPalette AppStyleSheet::palette(const ThemeData &theme) {
    const AppColorScheme &s = theme.scheme();
    QPalette p;
    // QPalette::All writes the active, inactive and disabled groups together, so a window that
    // loses the focus keeps the same colours.
    auto all = [&p](QPalette::ColorRole role, const QColor &color) { p.setColor(QPalette::All, role, color); };
    all(QPalette::Window, s.surface);
    all(QPalette::WindowText, s.onSurface);
    all(QPalette::Base, s.surfaceContainerLowest);
    all(QPalette::AlternateBase, s.surfaceContainerLow);
    all(QPalette::Text, s.onSurface);
    all(QPalette::PlaceholderText, theme.interaction().placeholder);
    all(QPalette::Button, s.surfaceContainerLowest);
    all(QPalette::ButtonText, s.onSurface);
    all(QPalette::BrightText, s.onError);
    // The selection is a translucent tint (the accent at 0.25), not a solid fill, so selected text
    // keeps its ordinary onSurface colour in the next line. A solid highlight would need a
    // different HighlightedText.
    all(QPalette::Highlight, theme.interaction().selection);
    all(QPalette::HighlightedText, s.onSurface);
    all(QPalette::ToolTipBase, s.inverseSurface);
    all(QPalette::ToolTipText, s.onInverseSurface);
    all(QPalette::Link, s.tertiary);
    all(QPalette::LinkVisited, s.tertiary);
    all(QPalette::Light, s.surfaceBright);
    all(QPalette::Midlight, s.surfaceContainerHigh);
    all(QPalette::Mid, s.outline);
    all(QPalette::Dark, s.outline);
    all(QPalette::Shadow, s.shadow);
    // This has to follow the calls above: they write the disabled group too and would overwrite
    // it. Only the foreground roles are dimmed, so a disabled field keeps its normal background.
    const QColor disabled = theme.interaction().disabledText;
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// Works by plain text replacement: the template below names its colours as @names, the list after
// it maps each name to a colour, and two last replacements put in values that aren't colours. A
// new @name in the template needs an entry in that list, or it stays in the sheet as literal text
// that Qt can't parse as a colour.
QString AppStyleSheet::build(const ThemeData &theme) {
    // The order of rules in the sheet matters, since between equally specific selectors the later
    // one wins. Frame shapes 4 and 5 are Qt's horizontal and vertical lines: both get max-height
    // 1px, then the rule for 5 alone lifts that limit and caps the width instead. Segments drop
    // their left border after the first, so neighbours share one line, and their hover rule
    // excludes checked ones so that pointing at a selected segment doesn't wipe out its fill.
    const AppColorScheme &s = theme.scheme();
    // Heights add up from content, padding and border: a line edit has 20 + 7 + 7 + 1 + 1 = 36,
    // the same as a button's 34 + 1 + 1.
    const InteractionColors &ix = theme.interaction();
    // Two control heights: 36 for buttons, fields, drop-downs and segments, 32 for chips; min-height
    // counts inside the border, so bordered controls ask for 2 less.
    QString sheet = QStringLiteral(R"(
QToolTip { background: @inverseSurface; color: @onInverseSurface; border: none; border-radius: 6px;
  padding: 5px 8px; font-size: 12px; font-weight: 500; }
QMainWindow, QDialog { background: @surface; }
QPushButton { color: @onSurface; background: transparent; border: 1px solid @outline60; border-radius: 10px;
  min-height: 34px; min-width: 36px; padding: 0 14px; font-size: 14px; font-weight: 500; }
QPushButton:hover { background: @hover; }
QPushButton:pressed { background: @highlight; }
QPushButton:focus { border-color: @outline; }
QPushButton:disabled { color: @disabledText; border-color: @disabledLine; }
QPushButton[variant="filled"] { background: @primary; color: @onPrimary; border: none; padding: 0 16px;
  min-height: 36px; font-weight: @strongWeight; }
QPushButton[variant="filled"]:hover { background: @primaryHover; }
QPushButton[variant="filled"]:pressed { background: @primaryPressed; }
QPushButton[variant="filled"]:disabled { background: @disabledFill; color: @disabledText; }
QPushButton[variant="danger"] { background: @error; color: @onError; border: none; padding: 0 16px;
  min-height: 36px; font-weight: @strongWeight; }
QPushButton[variant="danger"]:hover { background: @errorHover; }
QPushButton[variant="text"] { border: none; padding: 0 12px; min-height: 36px; }
QPushButton[variant="text"]:focus { background: @focus; }
QPushButton[variant="chip"] { background: @surfaceContainerLowest; border: 1px solid @standardOutline; border-radius: 16px;
  min-height: 30px; max-height: 30px; margin: 2px 0; padding: 0 12px; font-weight: 500; }
QPushButton[variant="chip"]:checked { background: @selectedFill; color: @onSelectedFill; }
QPushButton[variant="chip"]:hover { border-color: @outline; }
QPushButton[segment] { background: transparent; border: 1px solid @standardOutline; border-radius: 0; min-height: 34px;
  padding: 0 14px; font-weight: 500; }
QPushButton[segment="first"] { border-top-left-radius: 10px; border-bottom-left-radius: 10px; }
QPushButton[segment="last"] { border-top-right-radius: 10px; border-bottom-right-radius: 10px; }
QPushButton[segment="middle"], QPushButton[segment="last"] { border-left: none; }
QPushButton[segment]:checked { background: @selectedFill; color: @onSelectedFill; }
QPushButton[segment]:hover:!checked { background: @hover; }
QToolButton { color: @onSurfaceVariant; background: transparent; border: none; border-radius: 8px; padding: 6px; }
QToolButton:hover { background: @hover; }
QToolButton:pressed { background: @highlight; }
QToolButton:checked { background: @surfaceContainerHighest; color: @onSurface; }
QToolButton:disabled { color: @disabledIcon; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox {
  background: transparent; border: 1px solid @outline; border-radius: 10px;
  padding: 7px 11px; min-height: 20px; selection-background-color: @selection; selection-color: @onSurface; font-size: 14px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus { border-color: @primary; }
QLineEdit:disabled { border-color: @disabledLine; }
QLineEdit[frameless="true"] { border: none; border-radius: 0; background: transparent; font-size: 16px; }
QComboBox { background: transparent; color: @onSurface; border: 1px solid @outline; border-radius: 10px;
  padding: 0 12px; min-height: 34px; font-size: 14px; }
QComboBox:focus, QComboBox:on { border-color: @primary; }
QComboBox:disabled { color: @disabledText; border-color: @disabledLine; }
QComboBox::drop-down { border: none; width: 0; }
QComboBox::down-arrow { image: none; width: 0; height: 0; }
QComboBoxPrivateContainer { background: @popupSurface; border: none; }
QComboBox QAbstractItemView { background: @popupSurface; border: 1px solid @popupOutline;
  border-radius: 12px; padding: 4px; outline: none; selection-background-color: @highlight; selection-color: @onSurface; }
QComboBox QAbstractItemView::item { min-height: 34px; padding: 0 10px; border-radius: 8px; color: @onSurface; }
QComboBox QAbstractItemView::item:hover { background: transparent; }
QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:selected:hover { background: @highlight; }
QMenu { background: @popupSurface; border: 1px solid @popupOutline; border-radius: 12px; padding: 4px; }
QMenu::item { min-width: 156px; min-height: 34px; padding: 0 10px; border-radius: 8px; color: @onSurface;
  background: transparent; }
QMenu::item:selected { background: @highlight; }
QMenu::item:disabled { color: @disabledText; }
QMenu::separator { height: 1px; background: @popupOutline; margin: 4px 6px; }
QMenu::icon { padding-left: 10px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: @scrollThumb; border-radius: 3px; margin: 0; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background: @scrollThumbHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea { background: transparent; border: none; }
QAbstractScrollArea::corner { background: transparent; border: none; }
QAbstractScrollArea > QWidget > QWidget { background: transparent; }
QListView, QTreeView, QListWidget, QTreeWidget { background: transparent; border: none; outline: none;
  color: @onSurface; show-decoration-selected: 1; }
QListView::item, QTreeView::item { min-height: 32px; padding: 0 8px; border-radius: 10px; color: @onSurface; }
QListView::item:hover, QTreeView::item:hover { background: @hover; }
QListView::item:selected, QTreeView::item:selected { background: @surfaceContainerHighest; color: @onSurface; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab { background: transparent; color: @onSurfaceVariant; padding: 8px 14px; border: none;
  border-bottom: 2px solid transparent; font-weight: 500; }
QTabBar::tab:selected { color: @onSurface; border-bottom-color: @onSurface; }
QTabBar::tab:hover { color: @onSurface; }
QTabBar::tab:focus { border: @ringWidthpx solid @focusRing; border-radius: 8px; }
QTabWidget::pane { border: none; border-top: 1px solid @outlineVariant; }
QProgressBar { background: @track; border: none; border-radius: 2px; max-height: 4px; text-align: center; }
QProgressBar::chunk { background: @primary; border-radius: 2px; }
QCheckBox, QRadioButton { color: @onSurface; spacing: 8px; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: @outlineVariant; background: @outlineVariant; border: none;
  max-height: 1px; }
QFrame[frameShape="5"] { max-width: 1px; max-height: 16777215px; }
QSlider::groove:horizontal { height: 4px; background: @track; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @primary; border-radius: 2px; }
QSlider::handle:horizontal { background: @primary; width: 16px; height: 16px; margin: -6px 0; border-radius: 8px; }
QLabel { background: transparent; }
)");
    // The order is part of the data. Were @outline replaced first, @outlineVariant would turn into
    // "rgba(181, 177, 170, 255)Variant" and its rule would be lost; the same holds for @outline60,
    // @primaryHover, @focusRing and the other longer names. Hover and pressed shades move away
    // from the primary's own extreme: a near-black primary gets lighter (160 means 1.6 times the
    // brightness, so #1C1A18 goes from 28 to about 45 in red), a near-white one darker. Names with
    // a shared ending, such as @surface and @popupSurface, don't clash, because the @ is part of
    // the match.
    const QList<std::pair<QString, QColor>> values = {
        {QStringLiteral("@popupSurface"), ix.popupSurface},
        {QStringLiteral("@popupOutline"), ix.popupOutline},
        {QStringLiteral("@standardOutline"), ix.standardOutline},
        {QStringLiteral("@selectedFill"), ix.selectedFill},
        {QStringLiteral("@onSelectedFill"), ix.onSelectedFill},
        {QStringLiteral("@surfaceContainerLowest"), s.surfaceContainerLowest},
        {QStringLiteral("@surfaceContainerHighest"), s.surfaceContainerHighest},
        {QStringLiteral("@onInverseSurface"), s.onInverseSurface},
        {QStringLiteral("@inverseSurface"), s.inverseSurface},
        {QStringLiteral("@onSurfaceVariant"), s.onSurfaceVariant},
        {QStringLiteral("@outlineVariant"), s.outlineVariant},
        {QStringLiteral("@outline60"), withAlpha(s.outline, 0.6)},
        {QStringLiteral("@outline"), s.outline},
        {QStringLiteral("@onSurface"), s.onSurface},
        {QStringLiteral("@surface"), s.surface},
        {QStringLiteral("@onPrimary"), s.onPrimary},
        {QStringLiteral("@primaryHover"), s.dark ? s.primary.darker(108) : s.primary.lighter(160)},
        {QStringLiteral("@primaryPressed"), s.dark ? s.primary.darker(118) : s.primary.lighter(220)},
        {QStringLiteral("@primary"), s.primary},
        {QStringLiteral("@onError"), s.onError},
        {QStringLiteral("@errorHover"), s.dark ? s.error.lighter(106) : s.error.darker(112)},
        {QStringLiteral("@error"), s.error},
        {QStringLiteral("@hover"), ix.hover},
        {QStringLiteral("@highlight"), ix.highlight},
        {QStringLiteral("@focusRing"), ix.focusRing},
        {QStringLiteral("@focus"), ix.focus},
        {QStringLiteral("@selection"), ix.selection},
        {QStringLiteral("@disabledText"), ix.disabledText},
        {QStringLiteral("@disabledIcon"), withAlpha(s.onSurface, 0.3)},
        {QStringLiteral("@disabledLine"), ix.disabledLine},
        {QStringLiteral("@disabledFill"), withAlpha(s.onSurface, 0.12)},
        {QStringLiteral("@scrollThumbHover"), ix.scrollThumbHover},
        {QStringLiteral("@scrollThumb"), ix.scrollThumb},
        {QStringLiteral("@track"), ix.track},
    };
    // A name that begins a longer one comes after it in the list, so it never cuts that one short.
    for (const auto &[name, color] : values)
        sheet.replace(name, css(color));
    // The template writes "@ringWidthpx", so only the number goes in here and the unit is already
    // there: a width of 3 in the high-contrast themes gives "3px".
    sheet.replace(QStringLiteral("@ringWidth"), QString::number(ix.focusRingWidth));
    // Asks for 600 at 14 px, the font size of the buttons that use it. In Chinese the answer is
    // the nearest weight the CJK face has below bold: with only 400 and 700 installed it is 400,
    // and without the face it is 500. The language is read at this moment, so a sheet built before
    // a language change keeps the old weight until the theme is installed again.
    sheet.replace(QStringLiteral("@strongWeight"), QString::number(AppTheme::textWeight(600, 14)));
    return sheet;
}

// Gives only the properties that differ, so fills, text colours and the menu's own border still
// come from build's sheet. The selectors are spelled exactly as they are there: equal specificity
// plus a later place is what makes these rules win, so a selector changed in one must change in
// the other.
QString AppStyleSheet::opaquePopups(const ThemeData &theme) {
    // The tooltip's edge is a step from its inverse fill towards its text, so it frames the body
    // against the page in either brightness. Its padding gives back the pixel the edge takes.
    const AppColorScheme &s = theme.scheme();
    // Still translucent here; it is mixed with the tooltip's fill below, so the sheet gets a solid
    // colour. In the light theme, 0.3 of the way from #2B2926 to #F4F3F0 is roughly rgb(103, 102,
    // 99), a mid grey between the body and its text.
    const QColor tooltipEdge = withAlpha(s.onInverseSurface, 0.3);
    return QStringLiteral(
               "QMenu, QComboBox QAbstractItemView { border-radius: 0; }\n"
               "QToolTip { border: 1px solid %1; border-radius: 0; padding: 4px 7px; }\n")
        .arg(css(composited(tooltipEdge, s.inverseSurface)));
}

}  // namespace pelto
