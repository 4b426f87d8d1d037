/*
 * Turns the app theme into the fonts, colours and weights that replies are drawn with. Text roles
 * give the base fonts, headings go through one helper, and fields not set here keep the defaults
 * of the sheet's declaration.
 */
#include "features/chat/ui/message/reply_markdown_style_sheet.h"

#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

// A font sized in points reports a pixel size of -1, so its points are converted at 96 dots per
// inch: 12 points give 16 pixels.
qreal pixelSizeOf(const QFont &font) { return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3; }

// A size of 0 keeps the role's own size. The weight is worked out after the size is set, because
// it depends on the final pixel size.
ReplyTextStyle heading(const ThemeData &theme, TextRole role, qreal lineHeight, qreal size, qreal above) {
    ReplyTextStyle style;
    style.font = theme.text(role).font;
    if (size > 0)
        style.font.setPixelSize(qRound(size));
    style.font.setWeight(QFont::Weight(AppTheme::textWeight(600, pixelSizeOf(style.font))));
    style.lineHeight = lineHeight;
    style.color = theme.scheme().onSurface;
    style.spaceAbove = above;
    return style;
}

}  // namespace

ReplyMarkdownStyleSheet replyMarkdownStyleSheet(const ThemeData &theme) {
    const AppColorScheme &scheme = theme.scheme();
    ReplyMarkdownStyleSheet sheet;
    sheet.paragraph.font = theme.text(TextRole::bodyLarge).font;
    sheet.paragraph.lineHeight = 1.6;
    sheet.paragraph.color = scheme.onSurface;
    sheet.headings[0] = heading(theme, TextRole::headlineSmall, 1.3, 0, 12);
    sheet.headings[1] = heading(theme, TextRole::titleLarge, 1.35, 0, 10);
    sheet.headings[2] = heading(theme, TextRole::titleMedium, 1.35, 17, 6);
    sheet.headings[3] = heading(theme, TextRole::titleSmall, 1.35, 15, 0);
    sheet.strongWeight = AppTheme::textWeight(600, pixelSizeOf(sheet.paragraph.font));
    // A scheme without a tertiary colour falls back to its secondary one; the underline below is
    // derived from whichever was picked.
    sheet.link = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    sheet.linkUnderline = withAlpha(sheet.link, 0.4);
    const qreal paragraphSize = sheet.paragraph.font.pixelSize() > 0 ? sheet.paragraph.font.pixelSize() : 16;
    // Inline code is set slightly smaller than the text around it: 16 pixels give 14.
    sheet.inlineCode = monospaceFont(paragraphSize * 0.875);
    sheet.inlineCodeColor = scheme.onSurface;
    sheet.inlineCodeBackground = withAlpha(scheme.onSurface, 0.07);
    sheet.codeBlockFill = scheme.surfaceContainerLow;
    sheet.surface = scheme.surface;
    sheet.codeFont = monospaceFont(pixelSizeOf(theme.text(TextRole::bodyMedium).font));
    sheet.codeColor = scheme.onSurface;
    sheet.mutedText = scheme.onSurfaceVariant;
    sheet.rule = scheme.outlineVariant;
    sheet.selection = theme.interaction().selection;
    sheet.hover = theme.interaction().hover;
    return sheet;
}

}  // namespace pelto
