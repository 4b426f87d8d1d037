#include "features/chat/ui/composer/composer_mode.h"

#include "l10n/app_localizations.h"

namespace pelto {

ComposerMode composerModeOf(bool planMode, bool autoRunCommands, bool acceptEdits) {
    if (planMode)
        return ComposerMode::plan;
    if (autoRunCommands)
        return ComposerMode::autoRun;
    return acceptEdits ? ComposerMode::acceptEdits : ComposerMode::ask;
}

ComposerMode next(ComposerMode mode) {
    switch (mode) {
    case ComposerMode::ask:
        return ComposerMode::acceptEdits;
    case ComposerMode::acceptEdits:
        return ComposerMode::autoRun;
    case ComposerMode::autoRun:
        return ComposerMode::plan;
    case ComposerMode::plan:
        break;
    }
    return ComposerMode::ask;
}

QString label(ComposerMode mode) {
    const AppLocalizations &texts = AppLocalizations::current();
    switch (mode) {
    case ComposerMode::ask:
        return texts.composerModeAsk();
    case ComposerMode::acceptEdits:
        return texts.composerModeAcceptEdits();
    case ComposerMode::autoRun:
        return texts.composerModeAutoRun();
    case ComposerMode::plan:
        break;
    }
    return texts.composerModePlan();
}

QString description(ComposerMode mode) {
    const AppLocalizations &texts = AppLocalizations::current();
    switch (mode) {
    case ComposerMode::ask:
        return texts.composerModeAskDescription();
    case ComposerMode::acceptEdits:
        return texts.composerModeAcceptEditsDescription();
    case ComposerMode::autoRun:
        return texts.composerModeAutoRunDescription();
    case ComposerMode::plan:
        break;
    }
    return texts.composerModePlanDescription();
}

std::optional<QColor> color(ComposerMode mode, const AppColorScheme &scheme) {
    switch (mode) {
    case ComposerMode::ask:
        return std::nullopt;
    case ComposerMode::acceptEdits:
    case ComposerMode::autoRun:
        return AppTheme::warning(scheme);
    case ComposerMode::plan:
        break;
    }
    return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
}

}  // namespace pelto
