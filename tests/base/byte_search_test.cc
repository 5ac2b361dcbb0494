// The searches for a few bytes answer as the library's find_first_of and find_last_of do.
#include <gtest/gtest.h>

#include "base/byte_search.h"

namespace topscan::base {
namespace {

TEST(ByteSearchTest, AnswersAsTheLibrarySearches)
{
    // An empty set matches nothing, so "abc" with "" must give npos from both searches.
    const struct {
        std::string_view text;
        std::string_view set;
    } cases[] = {
        {"", "*?"},          {"a.txt", "*?"},       {"a*.t?t", "*?"},   {"?", "*?"},
        {"sub/dir/a", "/"},  {"sub\\dir/a", "\\/"}, {"/", "/"},         {"abc", ""},
        {"x\0y", std::string_view("\0", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " for " + std::string(c.set));
        EXPECT_EQ(findLastOf(c.text, c.set), c.text.find_last_of(c.set));
        // Runs one step past the size: for "a.txt" the starts are 0 to 6, and 5 and 6 lie outside
        // the text, where the answer must be npos and not a read beyond the end.
        for (std::size_t from = 0; from <= c.text.size() + 1; ++from)
            EXPECT_EQ(findFirstOf(c.text, c.set, from), c.text.find_first_of(c.set, from)) << "from " << from;
    }
}

}  // namespace
}  // namespace topscan::base
