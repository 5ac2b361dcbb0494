// Where one key ends in what a terminal sends, by the terminal's encoding.
#include "host/terminal_key-posix.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace topscan::host {
namespace {

// Feeds the bytes a terminal has sent so far to keyProgress and checks whether they make a whole
// key, under UTF-8 and under single-byte encoding. Each row holds one byte sequence and the
// verdict expected for either encoding, since a byte above 0x7f may be a key by itself in one and
// the start of a key in the other.
constexpr auto complete = KeyProgress::complete;
constexpr auto wantsMore = KeyProgress::wantsMore;
// For a lone escape byte, which is the Escape key itself but also begins Alt and function keys;
// the bytes alone cannot decide it.
constexpr auto unlessMoreFollows = KeyProgress::completeUnlessMoreFollows;

struct KeyCase {
    const char* title;
    std::string bytes;
    KeyProgress onUtf8;
    KeyProgress onSingleBytes;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.title;
}

class TerminalKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeyTest, TellsAWholeKeyFromThePartOfOne)
{
    EXPECT_EQ(keyProgress(GetParam().bytes, KeyEncoding::utf8), GetParam().onUtf8);
    EXPECT_EQ(keyProgress(GetParam().bytes, KeyEncoding::singleBytes), GetParam().onSingleBytes);
}

// A UTF-8 lead byte waits only while the key can still be completed: "\xc3" wants more, but in
// "\xc4q" the letter cannot continue it and "\xff" never starts a character, so both count as
// complete.
INSTANTIATE_TEST_SUITE_P(Keys, TerminalKeyTest, ::testing::Values(
    KeyCase{"Letter", "q", complete, complete},
    KeyCase{"ControlC", "\x03", complete, complete},
    KeyCase{"ControlS", "\x13", complete, complete},
    KeyCase{"Escape", "\x1b", unlessMoreFollows, unlessMoreFollows},
    KeyCase{"AltX", "\x1bx", complete, complete},
    KeyCase{"AltUmlautStarted", "\x1b\xc3", wantsMore, complete},
    KeyCase{"ArrowUp", "\x1b[A", complete, complete},
    KeyCase{"ArrowUpStarted", "\x1b[", wantsMore, wantsMore},
    KeyCase{"F5", "\x1b[15~", complete, complete},
    KeyCase{"F5WithoutItsEnd", "\x1b[15", wantsMore, wantsMore},
    KeyCase{"ShiftArrow", "\x1b[1;2A", complete, complete},
    KeyCase{"F1", "\x1bOP", complete, complete},
    KeyCase{"F1Started", "\x1bO", wantsMore, wantsMore},
    KeyCase{"Umlaut", "\xc3\xa4", complete, complete},
    // A Latin-1 "Ä" is one key on a terminal that is not UTF-8, and only the start of one on
    // a UTF-8 terminal.
    KeyCase{"UmlautStarted", "\xc3", wantsMore, complete},
    KeyCase{"Latin1UmlautThenALetter", "\xc4q", complete, complete},
    KeyCase{"Latin1YWithDiaeresis", "\xff", complete, complete},
    KeyCase{"Euro", "\xe2\x82\xac", complete, complete},
    KeyCase{"EuroStarted", "\xe2\x82", wantsMore, complete}),
    [](const auto& tested) { return std::string(tested.param.title); });

}  // namespace
}  // namespace topscan::host
