// Where one key ends in what a terminal sends.
#include "host/terminal_key-posix.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace topscan::host {
namespace {

struct KeyCase {
    const char* title;
    std::string bytes;
    bool complete;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.title;
}

class TerminalKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeyTest, TellsAWholeKeyFromThePartOfOne)
{
    EXPECT_EQ(keyIsComplete(GetParam().bytes), GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalKeyTest, ::testing::Values(
    KeyCase{"Letter", "q", true},
    KeyCase{"ControlC", "\x03", true},
    KeyCase{"Escape", "\x1b", true},
    KeyCase{"AltX", "\x1bx", true},
    KeyCase{"ArrowUp", "\x1b[A", true},
    KeyCase{"ArrowUpStarted", "\x1b[", false},
    KeyCase{"F5", "\x1b[15~", true},
    KeyCase{"F5WithoutItsEnd", "\x1b[15", false},
    KeyCase{"ShiftArrow", "\x1b[1;2A", true},
    KeyCase{"F1", "\x1bOP", true},
    KeyCase{"F1Started", "\x1bO", false},
    KeyCase{"Umlaut", "\xc3\xa4", true},
    KeyCase{"UmlautStarted", "\xc3", false},
    KeyCase{"Euro", "\xe2\x82\xac", true},
    KeyCase{"EuroStarted", "\xe2\x82", false},
    KeyCase{"KeyAndMore", "ab", true}),
    [](const auto& tested) { return std::string(tested.param.title); });

}  // namespace
}  // namespace topscan::host
