#pragma once
// What the code blocks need to know of diagrams before any diagram is drawn: which languages are
// mermaid, and where the page loads the mermaid module from.

#include <QString>

namespace pelto {

// "mermaid" or "mmd" in any letter case.
bool isMermaidLanguage(const QString &language);

// The mermaid module (version 11.4.1) that diagram and preview pages import.
QString mermaidModuleAddress();

}  // namespace pelto
