/*
 * Recognises the two mermaid language names after lower-casing the input, and supplies the fixed
 * address of the module.
 */
#include "features/chat/ui/message/mermaid_diagram.h"

namespace pelto {

bool isMermaidLanguage(const QString &language) {
    const QString lower = language.toLower();
    return lower == u"mermaid" || lower == u"mmd";
}

QString mermaidModuleAddress() {
    return QStringLiteral("https://cdn.jsdelivr.net/npm/mermaid@11.4.1/dist/mermaid.esm.min.mjs");
}

}  // namespace pelto
