#include "shell/name_list.h"

#include "listing_order_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace topscan::shell {
namespace {

std::vector<std::string> sortedThroughList(const std::vector<std::string>& names)
{
    NameList list;
    for (const auto& name : names)
        list.add(name);
    list.sortForListing();
    std::vector<std::string> sorted;
    for (std::size_t i = 0; i < list.size(); ++i)
        sorted.emplace_back(list[i]);
    return sorted;
}

// The list orders most names by their first eight bytes alone; it must come to the same order as
// comparing the whole names does, from any starting order.
TEST(NameList, SortsIntoListingOrder)
{
    const auto& ordered = testing::namesInListingOrder;
    const std::vector<std::string> reversed(ordered.rbegin(), ordered.rend());
    std::vector<std::string> interleaved;
    for (std::size_t i = 0; i < ordered.size(); i += 2)
        interleaved.push_back(ordered[i]);
    for (std::size_t i = 1; i < ordered.size(); i += 2)
        interleaved.push_back(ordered[i]);
    EXPECT_EQ(sortedThroughList(reversed), ordered);
    EXPECT_EQ(sortedThroughList(interleaved), ordered);
    EXPECT_EQ(sortedThroughList(ordered), ordered);
}

TEST(NameList, KeepsEveryNameWhole)
{
    NameList list;
    EXPECT_TRUE(list.empty());
    const std::string longName(255, 'x');
    for (const std::string& name : {std::string("b"), longName, std::string("a b.txt")})
        list.add(name);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.byteCount(), 1u + 255u + 7u);
    EXPECT_EQ(list[0], "b");
    EXPECT_EQ(list[1], longName);
    EXPECT_EQ(list[2], "a b.txt");
}

}  // namespace
}  // namespace topscan::shell
