/*
 * Turns the renderer's error messages into one instruction for the model, joined by spaces. An
 * empty list still gives the surrounding sentences, so callers should pass at least one error.
 */
#include "agent/tools/ui_errors_prompt.h"

#include <QStringList>

namespace pelto::tools {

QString uiErrorsPrompt(const std::vector<Json> &errors) {
    QStringList messages;
    for (const Json &error : errors)
        messages.append(QString::fromStdString(error.dump()));
    return QStringLiteral(
               "Interfaces you showed ran into errors as they rendered, which the user saw on them; the "
               "renderer sent the A2UI messages ") +
           messages.join(u' ') + QStringLiteral(". If they matter to the task, fix the surface with `updateUi`.");
}

}  // namespace pelto::tools
