#pragma once
// The pieces the file and search tools build their input schemas from. A schema is what the model
// is shown about a tool's input, so every property carries a description written for the model, and
// the properties keep the order they are given in.

#include <QString>
#include <QStringList>

#include "shared/core/json.h"

namespace pelto::tools {

// {"type": "object", "properties": <properties>, "required": <required>}.
Json objectSchema(Json properties, const QStringList &required = {});
// {"type": <type>, "description": <description>}, with "enum" after the type when values are given.
Json propertySchema(const char *type, const QString &description, const QStringList &values = {});

}  // namespace pelto::tools
