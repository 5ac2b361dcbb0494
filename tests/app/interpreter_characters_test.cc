// What the extraction keeps from an interpreter that reads bytes of a name specially: cmd expands
// "%NAME%" in a selection and in a quoted copy source, and escapes with "^" outside quotes. The
// run goes through the fake host, whose interpreter lists and copies from the in-memory files
// and records every command, once with each host's rules.
#include <gtest/gtest.h>

#include "app/extraction.h"
#include "support/fake_host.h"
#include "support/fake_interpreter.h"
#include "system/program.h"

namespace topscan {
namespace {

struct ExtractionRun {
    int exitCode = 0;
    std::vector<std::string> commands;
    std::string summary;
    std::string output;
};

// `listing` is what "dir" writes into topscan.tmp; the files of the current directory /work are
// `files`, and a copy command copies the quoted name as it stands.
ExtractionRun runExtraction(host::InterpreterCharacters characters, const std::string& tail, const std::string& listing,
                            const std::vector<std::pair<std::string, std::string>>& files)
{
    testing::FakeHost host;
    host.commandLine = {tail};
    host.programStarter.characters = characters;
    auto& fileSystem = host.fileServices;
    for (const auto& [name, bytes] : files)
        fileSystem.addFile("/work/" + name, bytes);
    testing::FakeInterpreter bundled;
    bundled.whenCommandRuns = [&fileSystem, &listing](const std::string& command) {
        const auto quoted = [&command] {
            const auto open = command.find('"');
            return command.substr(open + 1, command.rfind('"') - open - 1);
        };
        if (command.starts_with("dir "))
            fileSystem.addFile("/work/topscan.tmp", listing);
        else if (command.starts_with("copy topscan.ous "))
            fileSystem.addFile("/work/" + quoted(), fileSystem.contents("/work/topscan.ous"));
        else if (command.starts_with("copy ") && fileSystem.exists("/work/" + quoted()))
            fileSystem.addFile("/work/topscan.sng", fileSystem.contents("/work/" + quoted()));
    };
    ExtractionRun result;
    result.exitCode = runFromStartToExit(host, [](Run& run) { mainProgram(run, extract); }, &bundled);
    result.commands = bundled.commands;
    result.summary = fileSystem.contents("/work/topscan.out");
    result.output = host.consoleDevice.standardOutput;
    return result;
}

const std::vector<std::pair<std::string, std::string>> percentAndPlain = {
    {"a%OS%b.txt", "first of a%OS%b\r\n"},
    {"aWindows_NTb.txt", "what cmd would copy in its place\r\n"},
    {"plain.txt", "first of plain\r\n"},
};
const std::string percentAndPlainListing = "a%OS%b.txt\r\nplain.txt\r\n";

TEST(InterpreterCharactersTest, ForCmdANameWithPercentGetsNoCommandAndLeavesTheResultIncomplete)
{
    auto run = runExtraction(host::windowsInterpreterCharacters, "*.txt", percentAndPlainListing, percentAndPlain);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(run.commands, (std::vector<std::string>{"dir *.txt /b >topscan.tmp", "copy \"plain.txt\" topscan.sng"}));
    EXPECT_EQ(run.summary, "first of plain\r\n");
}

TEST(InterpreterCharactersTest, ForTheBundledInterpreterPercentAndCaretAreBytesOfAName)
{
    auto files = percentAndPlain;
    files.emplace_back("x^y.txt", "first of x^y\r\n");
    auto run = runExtraction(host::posixInterpreterCharacters, "*.txt", percentAndPlainListing + "x^y.txt\r\n", files);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.commands, (std::vector<std::string>{"dir *.txt /b >topscan.tmp", "copy \"a%OS%b.txt\" topscan.sng",
                                                      "copy \"plain.txt\" topscan.sng", "copy \"x^y.txt\" topscan.sng"}));
    EXPECT_EQ(run.summary, "first of a%OS%b\r\nfirst of plain\r\nfirst of x^y\r\n");
}

TEST(InterpreterCharactersTest, ForCmdACaretIsAByteOfANameBetweenTheQuotes)
{
    auto run = runExtraction(host::windowsInterpreterCharacters, "*.txt", "x^y.txt\r\n", {{"x^y.txt", "first of x^y\r\n"}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.commands, (std::vector<std::string>{"dir *.txt /b >topscan.tmp", "copy \"x^y.txt\" topscan.sng"}));
    EXPECT_EQ(run.summary, "first of x^y\r\n");
}

// Refused before any command runs, with the bad file name report; the bundled interpreter lists
// the same selections. (They are written in lower case, as the listing command gets them; cmd
// reads variable names in either case.)
TEST(InterpreterCharactersTest, ForCmdASelectionItWouldChangeIsFailure64)
{
    for (const std::string selection : {"%path%", "\"a%os%b.txt\"", "*%*", "a^b.txt", "\"a\"^&b"}) {
        auto cmd = runExtraction(host::windowsInterpreterCharacters, selection, "", {});
        EXPECT_EQ(cmd.exitCode, 64) << selection;
        EXPECT_TRUE(cmd.commands.empty()) << selection;
        EXPECT_NE(cmd.output.find("Unzul\x84ssiger Dateiname in Zeile"), std::string::npos) << cmd.output;

        if (selection.find('&') != std::string::npos)
            continue;  // a separator outside quotes on every host
        auto bundled = runExtraction(host::posixInterpreterCharacters, selection, "", {});
        EXPECT_EQ(bundled.exitCode, 0) << selection << "\n" << bundled.output;
        ASSERT_EQ(bundled.commands.size(), 1u) << selection;
        EXPECT_EQ(bundled.commands[0], "dir " + selection + " /b >topscan.tmp");
    }
    auto quotedCaret = runExtraction(host::windowsInterpreterCharacters, "\"a^b.txt\"", "", {});
    EXPECT_EQ(quotedCaret.exitCode, 0) << quotedCaret.output;
    EXPECT_EQ(quotedCaret.commands, std::vector<std::string>{"dir \"a^b.txt\" /b >topscan.tmp"});
}

}  // namespace
}  // namespace topscan
