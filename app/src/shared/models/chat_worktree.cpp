/*
 * Writes a worktree record and reads it back through a checking reader: three texts are required,
 * while the base branch is left out when unset and may be absent.
 */
#include "shared/models/chat_worktree.h"

#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

Json ChatWorktree::toJson() const {
    Json json = recordObject(4);
    json["repository"] = repository;
    json["path"] = path;
    json["branch"] = branch;
    if (base)
        json["base"] = *base;
    return json;
}

ChatWorktree ChatWorktree::fromJson(const Json &json) {
    const RecordReader reader(json, "a chat worktree");
    return {reader.requiredString("repository"), reader.requiredString("path"), reader.requiredString("branch"),
            reader.optionalString("base")};
}

}  // namespace pelto
