/*
 * Checks how one line of text is split into a command word, arguments, switches and an optional
 * redirection, and which lines are refused with CommandRefusal. One table of accepted lines serves
 * both forms of parseCommandLine(): the one that returns a new CommandLine and the one that fills
 * an existing one. The refused lines have a table of their own.
 */
#include "shell/command_line.h"

#include "shell/command_refusal.h"

#include <gtest/gtest.h>

namespace topscan::shell {
namespace {

using Strings = std::vector<std::string>;
using Mode = Redirection::Mode;

// The expected parts as the parser leaves them: command word and switches in lower case, switches
// without their "/", arguments with case kept and quotes removed.
struct ParseCase {
    const char* text;
    const char* commandWord;
    Strings arguments;
    Strings switches;
    std::optional<Redirection> redirection;
};

// Quotes join with the text around them, so a"b c"d is the one word "ab cd", and a quoted "/b" is
// an argument, never a switch. A redirection takes just the next word as its name; words after it
// are arguments again. A run such as /b/w splits only if all its parts are known switches: /b/x
// stays one path. The known set depends on the command, so /w is a switch for dir and a path for
// copy.
const ParseCase parseCases[] = {
    {"", "", {}, {}, std::nullopt},
    {"   \t ", "", {}, {}, std::nullopt},
    {"DIR", "dir", {}, {}, std::nullopt},
    {"dir *.txt /b >topscan.tmp", "dir", {"*.txt"}, {"b"}, Redirection{"topscan.tmp", Mode::truncate}},
    {"dir *.txt /B > topscan.tmp", "dir", {"*.txt"}, {"b"}, Redirection{"topscan.tmp", Mode::truncate}},
    {"dir *.txt>>list", "dir", {"*.txt"}, {}, Redirection{"list", Mode::append}},
    {"dir >> \"my list\" a", "dir", {"a"}, {}, Redirection{"my list", Mode::append}},
    {"dir/b", "dir", {}, {"b"}, std::nullopt},
    {"dir /b/w x", "dir", {"x"}, {"b", "w"}, std::nullopt},
    {"dir docs/*.txt", "dir", {"docs/*.txt"}, {}, std::nullopt},
    {"copy \"MY FILE.TXT\" topscan.sng", "copy", {"MY FILE.TXT", "topscan.sng"}, {}, std::nullopt},
    {"copy topscan.ous \"MY FILE.TXT.lns\"", "copy", {"topscan.ous", "MY FILE.TXT.lns"}, {}, std::nullopt},
    {"copy \"/abs/x\" y", "copy", {"/abs/x", "y"}, {}, std::nullopt},
    {"copy \"a|b&c<d>e\" f", "copy", {"a|b&c<d>e", "f"}, {}, std::nullopt},
    {"copy a\"b c\"d e", "copy", {"ab cd", "e"}, {}, std::nullopt},
    {"copy \"\" x", "copy", {"", "x"}, {}, std::nullopt},
    {"\tcopy\ta\tb\t", "copy", {"a", "b"}, {}, std::nullopt},
    // Switches are only the ones the command knows; any other word that begins with "/" is a path.
    {"dir /var/log/*.log /b", "dir", {"/var/log/*.log"}, {"b"}, std::nullopt},
    {"dir /B/W/p/S /a /ad /a:-h-s /o /on /o:-d", "dir", {},
     {"b", "w", "p", "s", "a", "ad", "a:-h-s", "o", "on", "o:-d"}, std::nullopt},
    {"dir /opt /am /a: /o-- /b/x /b/ / //b", "dir", {"/opt", "/am", "/o--", "/b/x", "/b/", "/", "//b"}, {"a:"}, std::nullopt},
    {"dir /b >/tmp/list", "dir", {}, {"b"}, Redirection{"/tmp/list", Mode::truncate}},
    {"dir \"/b\"", "dir", {"/b"}, {}, std::nullopt},
    {"copy /y/-Y /b /a /v /tmp/a /var", "copy", {"/tmp/a", "/var"}, {"y", "-y", "b", "a", "v"}, std::nullopt},
    {"copy /w /s x", "copy", {"/w", "/s", "x"}, {}, std::nullopt},
    {"del /b", "del", {"/b"}, {}, std::nullopt},
    {"copy sub\\a.txt \"sub\\b c\"", "copy", {"sub\\a.txt", "sub\\b c"}, {}, std::nullopt},
};

TEST(CommandLineParse, TakesTheLineApart)
{
    for (const auto& c : parseCases) {
        SCOPED_TRACE(c.text);
        CommandLine line = parseCommandLine(c.text);
        EXPECT_EQ(line.commandWord, c.commandWord);
        EXPECT_EQ(line.arguments, c.arguments);
        EXPECT_EQ(line.switches, c.switches);
        EXPECT_EQ(line.redirection, c.redirection);
    }
}

// A line parsed into the storage of the one before holds what a fresh parse gives: nothing of the
// earlier line is left, however many words either has, also after a refused line.
TEST(CommandLineParse, AReusedLineHoldsOnlyTheNewLine)
{
    // Declared outside the loop on purpose, so each row is parsed into what the row before left.
    CommandLine line;
    for (const auto& c : parseCases) {
        SCOPED_TRACE(c.text);
        parseCommandLine(c.text, line);
        EXPECT_EQ(line.commandWord, c.commandWord);
        EXPECT_EQ(line.arguments, c.arguments);
        EXPECT_EQ(line.switches, c.switches);
        EXPECT_EQ(line.redirection, c.redirection);
        // The second ">" makes this line fail after words and a redirection have been read; the
        // next row then shows whether any of them survive.
        EXPECT_THROW(parseCommandLine("copy a \"long enough to leave bytes behind\" x >y >z", line), CommandRefusal);
    }
}

TEST(CommandLineParse, RefusesWhatItCannotRun)
{
    // The characters <, | and & are refused outside quotes even when attached to a word, as in
    // "b&", though a quoted name may hold them. A second redirection is refused whether or not its
    // mode matches the first. An empty quoted name is a valid argument but not a valid redirection
    // target.
    const char* refused[] = {
        "dir <in", "dir | more", "dir & del x", "dir *.txt /b >", "dir > a > b", "dir >a >>b", "copy a b&",
        "dir >\"\"",
        // A quote that is never closed: where the name would end is anybody's guess.
        "copy \"open ended", "copy \"x.txt\" \"y", "dir \"", "dir >\"t",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseCommandLine(text), CommandRefusal);
    }
}

}  // namespace
}  // namespace topscan::shell
