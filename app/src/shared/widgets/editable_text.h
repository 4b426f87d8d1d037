#pragma once
// Whether a widget is a field the user types text into: keys such as Enter, arrows and Ctrl+Z belong
// to it first, and it shows focus with its own border and cursor.

class QWidget;

namespace pelto {

// A line edit, text edit or plain-text edit that is not read-only.
bool isEditableText(const QWidget *widget);

}  // namespace pelto
