#pragma once
// The session panel's "Usage" card: the tokens the chat's replies used (input, output, cache reads
// and writes) and what they are estimated to cost, with a note on where the prices come from and
// on replies whose models have no price.

#include "features/chat/ui/session/session_section_content.h"
#include "shared/models/usage_sum.h"

namespace pelto {

// "≥ " before the cost when some replies had no price, else the cost alone; none without a cost.
QString usageCostText(const UsageSum &sum);
// The footnote's lines, joined by line breaks; empty when neither applies.
QString usageFootnote(const UsageSum &sum);

SessionSectionContent buildUsage(const UsageSum &sum);

}  // namespace pelto
