/*
 * Assembles JSON Schema fragments for tool inputs: propertySchema describes one field, and
 * objectSchema wraps the finished fields with the names of the required ones.
 */
#include "agent/tools/tool_schema.h"

namespace pelto::tools {

Json objectSchema(Json properties, const QStringList &required) {
    return Json{{"type", "object"}, {"properties", std::move(properties)}, {"required", required}};
}

Json propertySchema(const char *type, const QString &description, const QStringList &values) {
    Json schema{{"type", type}};
    if (!values.isEmpty())
        schema["enum"] = values;
    schema["description"] = description;
    return schema;
}

}  // namespace pelto::tools
