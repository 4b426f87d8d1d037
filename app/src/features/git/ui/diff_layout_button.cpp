/*
 * Shows and flips the diff layout held by a shared controller: a click only sets the other layout
 * there, and the button's look comes back through the controller's changed signal, so buttons on
 * other screens follow too.
 */
#include "features/git/ui/diff_layout_button.h"

#include "features/git/git_view_layouts.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"

namespace pelto {

DiffLayoutButton::DiffLayoutButton(DiffLayoutController &layout, QWidget *parent)
    : IconButton(AppIcons::sideBySide, {}, parent, 18), layout_(layout) {
    setMinimumSize(28, 28);
    // Sets the first tooltip, which the constructor left empty, and the glyph for the stored
    // layout.
    follow();
    connect(&layout_, &PreferenceController::changed, this, &DiffLayoutButton::follow);
    connect(this, &QAbstractButton::clicked, this, [this] {
        const DiffLayout next = layout_.state() == DiffLayout::split ? DiffLayout::unified : DiffLayout::split;
        // A layout that could not be kept still holds for this run; the controller reports it.
        QCoro::Task<void> saving = layout_.setLayout(next);
    });
}

void DiffLayoutButton::follow() {
    const AppLocalizations &texts = AppLocalizations::current();
    const bool split = layout_.state() == DiffLayout::split;
    // Glyph and tooltip name the layout a click leads to, not the current one.
    setGlyph(split ? AppIcons::unified : AppIcons::sideBySide);
    setToolTip(split ? texts.diffShowUnified() : texts.diffShowSideBySide());
}

}  // namespace pelto
