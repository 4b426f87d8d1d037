/*
 * Runs a table of targets through linkAction; each check prints its target, as a failed one does
 * not stop the loop.
 */
#include "features/chat/ui/message/link_action.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

TEST(LinkAction, OpensWebAndMailAtOnceAsksForOtherSchemesAndIgnoresTheRest) {
    // The upper-case row pins that the case of a scheme does not matter. The last row has a web
    // scheme but a space in its host, so the strict parse turns it down first.
    const std::pair<QString, LinkAction> cases[] = {
        {"https://example.org/a?b#c", LinkAction::open},
        {"HTTP://example.org", LinkAction::open},
        {"mailto:someone@example.org", LinkAction::open},
        {"file:///etc/passwd", LinkAction::confirm},
        {"vscode://file/x", LinkAction::confirm},
        {"javascript:alert(1)", LinkAction::confirm},
        {"ssh://host", LinkAction::confirm},
        {"docs/readme.md", LinkAction::ignore},
        {"../up.md", LinkAction::ignore},
        {"#section", LinkAction::ignore},
        {"", LinkAction::ignore},
        {"http://exa mple.org", LinkAction::ignore},
    };
    for (const auto &[target, action] : cases)
        EXPECT_EQ(linkAction(target), action) << target.toStdString();
}

}  // namespace
