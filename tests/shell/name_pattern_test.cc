/*
 * Checks the two rules that decide what a listing shows: which names a pattern selects, and which
 * of two names comes first. Matching is driven by a table of pattern and name pairs. The order is
 * tested once through std::sort on a small mixed list, and once by comparing the shared list of
 * ordered names pair by pair, which also catches a comparison that contradicts itself.
 */
#include "shell/name_pattern.h"

#include "listing_order_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace topscan::shell {
namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// Some rows differ from plain globbing: "*.*" also takes names without a dot, "*." takes only
// those, and a name that begins with a dot needs a pattern that does too.
const MatchCase matchCases[] = {
    {"*.txt", "a.txt", true},
    {"*.txt", "A.TXT", true},
    {"*.txt", "a.txt.lns", false},
    {"*.txt", "atxt", false},
    {"readme.txt", "README.TXT", true},
    {"*.*", "a.b", true},
    {"*.*", "noextension", true},
    {"*.*", "a.b.c", true},
    {"*", "noextension", true},
    {"x.*", "x", true},
    {"x.*", "xy", false},
    {"*.", "noextension", true},
    {"*.", "a.b", false},
    {"?.txt", "a.txt", true},
    {"?.txt", "ab.txt", false},
    {"?.txt", ".txt", false},
    {"a?c", "ABC", true},
    {"a*b*c", "axxbyyc", true},
    {"a*b*c", "axxbyy", false},
    {"*.*", ".hidden", false},
    {"*", ".hidden", false},
    {"?hidden", ".hidden", false},
    {".*", ".hidden", true},
    {".h*", ".HIDDEN", true},
    {"my file.txt", "My File.txt", true},
    {"\x81" "ber.txt", "\x9A" "ber.txt", false},  // code page letters keep their case
    // A star followed by plain bytes only takes the names that end in them.
    {"*.txt", "xt", false},
    {"*.TXT", "a.txt", true},
    {"*txt", "a.txt.txt", true},
    {"*a", "a", true},
    {"*.txt", "a.txt.txT", true},
    {"*.txt", "a.tx", false},
};

TEST(NamePattern, MatchesAsADosUserExpects)
{
    for (const auto& c : matchCases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(matchesNamePattern(c.pattern, c.name), c.matches);
    }
}

TEST(NamePattern, ListingOrderIgnoresCaseThenUsesBytes)
{
    std::vector<std::string> names = {"b.txt", "A.txt", "a.txt", "B", "_x", "a", "\xE4.txt", "a.TXT"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return comesBeforeInListing(a, b); });
    // "_x" (0x5F) comes first only if letters are compared in lower case, since "A" is 0x41. The
    // three spellings of a.txt tie without case, so bytes decide: "A" before "a", then "T" before
    // "t". 0xE4 sorts last because bytes count as unsigned.
    std::vector<std::string> expected = {"_x", "a", "A.txt", "a.TXT", "a.txt", "B", "b.txt", "\xE4.txt"};
    EXPECT_EQ(names, expected);
}

TEST(NamePattern, ListingOrderHoldsBetweenEveryTwoNames)
{
    const auto& ordered = testing::namesInListingOrder;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            SCOPED_TRACE(ordered[i] + " / " + ordered[j]);
            // With i equal to j this demands false, as std::sort needs. A name listed twice would
            // fail, so the shared list must stay free of duplicates.
            EXPECT_EQ(comesBeforeInListing(ordered[i], ordered[j]), i < j);
        }
    }
}

}  // namespace
}  // namespace topscan::shell
