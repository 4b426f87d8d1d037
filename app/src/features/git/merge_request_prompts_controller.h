#pragma once
// The user's own instructions for the merge-request writer, one text per repository root.

#include "shared/storage/root_prompts_controller.h"

namespace pelto {

class MergeRequestPromptsController : public RootPromptsController {
    Q_OBJECT

public:
    explicit MergeRequestPromptsController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr)
        : RootPromptsController(std::move(preferences), QStringLiteral("merge_request_prompts.v1"), parent) {}
};

}  // namespace pelto
