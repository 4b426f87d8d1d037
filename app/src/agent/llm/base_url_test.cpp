/*
 * Checks the slash trimming that endpoint paths rely on, with a table of inputs and expected
 * results.
 */
#include "agent/llm/base_url.h"

#include <gtest/gtest.h>

namespace {

TEST(BaseUrl, DropsEveryTrailingSlashAndNothingElse) {
    // The "//" inside a path must survive. "/" and "" test the lower bound, where the loop has to
    // stop at length zero.
    const std::pair<const char *, const char *> cases[] = {
        {"http://localhost:11434/v1", "http://localhost:11434/v1"},
        {"http://localhost:11434/v1/", "http://localhost:11434/v1"},
        {"http://localhost:11434/v1///", "http://localhost:11434/v1"},
        {"https://a.example//b/", "https://a.example//b"},
        {"/", ""},
        {"", ""},
    };
    for (const auto &[url, expected] : cases)
        EXPECT_EQ(pelto::llm::withoutTrailingSlashes(QString::fromUtf8(url)), QString::fromUtf8(expected)) << url;
}

}  // namespace
