// The names of a lent listing are the lines that reading it as the listing file gives, under
// either line rules; bytes that would read otherwise under one of them are left to that reading.
#include "app/held_listing.h"

#include <gtest/gtest.h>

#include "files/line_format.h"
#include "support/fake_file_services.h"
#include "support/fake_machine.h"

namespace topscan {
namespace {

using namespace std::string_literals;

std::vector<std::string> linesRead(const HeldListing& listing, LineRules rules)
{
    testing::FakeFileServices files;
    testing::FakeMachine machine;
    FileTable table(files, machine);
    table.useLineRules(rules);
    table.openHeldInput(1, Text("topscan.tmp"), listing.bytes());
    std::vector<std::string> lines;
    Text line;
    while (table.endOfFile(1) == 0) {
        readLine(table, 1, line);
        lines.emplace_back(line.bytes());
    }
    table.closeFiles({});
    return lines;
}

TEST(HeldListingTest, NamesAreTheLinesReadUnderEitherRules)
{
    struct Case {
        std::string bytes;
        bool namesKnown;
    };
    const Case cases[] = {
        {"", true},
        {"a.txt\r\n", true},
        {"a.txt\r\nmy file.txt\r\n\xe4.txt\r\n", true},
        {"\r\n", true},  // an empty line, as both rules read it
        {std::string(600, 'n') + "\r\nb\r\n", true},
        {"a.txt", false},           // no line end at the end
        {"a.txt\rb.txt\r\n", false},  // a CR alone
        {"a.txt\nb.txt\r\n", false},  // an LF alone: one line under the DOS rules, two under the Unix ones
        {"a\tb\r\n", false},
        {"a\0b\r\n"s, false},          // NUL is dropped by the reading
        {"a\x1a" "b\r\n", false},      // the end mark ends the reading
        {std::string(40000, 'n') + "\r\n", false},  // too long for a line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const HeldListing listing(c.bytes);
        EXPECT_EQ(*listing.bytes(), c.bytes);
        EXPECT_EQ(listing.namesKnown(), c.namesKnown);
        if (!listing.namesKnown()) {
            EXPECT_TRUE(listing.names().empty());
            continue;
        }
        const std::vector<std::string> names(listing.names().begin(), listing.names().end());
        EXPECT_EQ(names, linesRead(listing, LineRules::dosText));
        EXPECT_EQ(names, linesRead(listing, LineRules::unixText));
    }
}

}  // namespace
}  // namespace topscan
