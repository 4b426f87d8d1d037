#pragma once
// The web pages that a model's server-side search reported, as the request chain finds them in the
// provider's answer.

#include <vector>

#include "shared/core/json.h"
#include "shared/models/web_source.h"

namespace pelto::llm {

// Every search result and citation in the value, in the order met, one per URL: the first title
// found is kept, and a URL counts as cited when any of its occurrences was.
std::vector<WebSource> webSourcesIn(const Json &value);

}  // namespace pelto::llm
