#pragma once
// The dialog behind the summary divider: what the model reads in place of the earlier messages.

#include "shared/models/context_summary.h"

class QWidget;

namespace pelto {

class ModalDialog;

// Opens the summary over `context`'s window; the dialog deletes itself when closed.
ModalDialog *showContextSummary(QWidget *context, const ContextSummary &summary);

}  // namespace pelto
