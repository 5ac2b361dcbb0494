// The front end from the command line the host passes to what it hands to the extraction.
#include "app/main_program.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "app/banner.h"
#include "support/fake_host.h"
#include "system/program.h"

namespace topscan {
namespace {

// The defaults stand for an extraction that was never called; reached tells that apart from one
// called with empty values.
struct HandedOver {
    bool reached = false;
    std::string fileSpec;
    float lineCount = 0;
    std::string quoteChar;
    std::string selectionAsWritten;
};

struct FrontEndRun {
    int exitCode = 0;
    HandedOver handedOver;
    std::string output;
};

// Runs the real start-to-exit path on a fake host, with a lambda in place of the extraction. The
// lambda copies the variables' bytes into ordinary strings, so they can be read after the run has
// ended, and the output is fetched last to include what is written on failure or exit.
FrontEndRun runFrontEnd(std::vector<std::string> arguments)
{
    testing::FakeHost host;
    host.commandLine = std::move(arguments);
    FrontEndRun result;
    result.exitCode = runFromStartToExit(host, [&](topscan::Run& run) {
        mainProgram(run, [&](topscan::Run&, MainVariables& v) {
            result.handedOver = {true, std::string(v.fileSpec.bytes()), v.lineCount, std::string(v.quoteChar.bytes()),
                                 std::string(v.selectionAsWritten.bytes())};
        });
    });
    result.output = host.consoleDevice.standardOutput;
    return result;
}

// The version number stands between the author notice and the date on the same line, so the banner
// has three lines.
const std::string bannerBytes = std::string(banner::titleLine) + "\r\n" + std::string(banner::authorNotice) + "1.1" +
                                std::string(banner::dateText) + "\r\n" + std::string(banner::webLine) + "\r\n";

// The title becomes part of the test's name, so it must be unique and consist of letters, digits
// or underscores.
struct TailCase {
    const char* title;
    std::string tail;
    std::string fileSpec;
    float lineCount;
};

// GoogleTest finds this by argument-dependent lookup and prints the title instead of the raw bytes
// of the struct.
void PrintTo(const TailCase& c, std::ostream* out)
{
    *out << c.title;
}

class CommandTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTailTest, HandsOverSelectionAndCount)
{
    auto run = runFrontEnd({GetParam().tail});
    ASSERT_TRUE(run.handedOver.reached) << run.output;
    EXPECT_EQ(run.handedOver.fileSpec, GetParam().fileSpec);
    EXPECT_EQ(run.handedOver.lineCount, GetParam().lineCount);
    EXPECT_EQ(run.handedOver.quoteChar, "\"");
    // Nothing may follow the banner when the selection is handed over.
    EXPECT_EQ(run.output, bannerBytes);
}

INSTANTIATE_TEST_SUITE_P(
    TheTableOfTails, CommandTailTest,
    ::testing::Values(
        TailCase{"SelectionAloneIsTrimmedAndLowerCased", "  *.TXT  ", "*.txt", 1},
        TailCase{"CountInBrackets", "*.txt [5]", "*.txt", 5},
        TailCase{"BlankAfterTheCount", "*.txt [5] ", "*.txt", 5},
        TailCase{"BlanksInsideTheBrackets", "*.txt [ 5 ]", "*.txt", 5},
        TailCase{"BlankBetweenDigits", "*.txt [1 0]", "*.txt", 10},
        TailCase{"FractionalCount", "*.txt [2.5]", "*.txt", 2.5},
        TailCase{"CountWithExponent", "*.txt [1E3]", "*.txt", 1000},
        TailCase{"CountBelowOne", "*.txt [0.5]", "*.txt", 0.5},
        TailCase{"ZeroCountStaysInTheSelection", "*.txt [0]", "*.txt [0]", 0},
        TailCase{"NegativeCountStaysInTheSelection", "*.txt [-3]", "*.txt [-3]", -3},
        TailCase{"LetterCountStaysInTheSelection", "*.txt [x]", "*.txt [x]", 0},
        TailCase{"EmptyBracketsStayInTheSelection", "*.txt []", "*.txt []", 0},
        TailCase{"BracketsAloneAreTheSelection", "[5]", "[5]", 1},
        TailCase{"BracketsWithoutABlankBeforeThemStayInTheSelection", "*.txt[5]", "*.txt[5]", 1},
        TailCase{"UnclosedBracketStaysInTheSelection", "*.txt [5", "*.txt [5", 1},
        TailCase{"FirstBracketsEndTheSelection", "a [1] b [2]", "a", 1},
        TailCase{"SecondBlankBeforeTheBracketsStaysInTheSelection", "*.txt  [5]", "*.txt ", 5},
        TailCase{"TabAloneIsTheSelection", "\t", "\t", 1},
        TailCase{"HexadecimalCount", "README.TXT [&H10]", "readme.txt", 16},
        TailCase{"CountRoundedToSinglePrecision", "x [16777217]", "x", 16777216.0f},
        TailCase{"CountThatUnderflowsStaysInTheSelection", "x [1e-50]", "x [1e-50]", 0},
        TailCase{"ByteAboveAsciiKeepsItsCase", "\xC4RGER.TXT", "\xC4rger.txt", 1},
        TailCase{"CarriageReturnEndsTheTail", "a\rb [5]", "a", 1}),
    [](const ::testing::TestParamInfo<TailCase>& tested) { return std::string(tested.param.title); });

TEST(CommandTailTest, ArgumentsAreJoinedWithOneBlank)
{
    // The blank put between the arguments is the one the brackets need; joined without it,
    // "*.txt[3]" would be a plain selection.
    EXPECT_EQ(runFrontEnd({"*.txt", "[3]"}).handedOver.fileSpec, "*.txt");
    EXPECT_EQ(runFrontEnd({"*.txt", "[3]"}).handedOver.lineCount, 3);
    EXPECT_EQ(runFrontEnd({"\"my file.txt\" [3]"}).handedOver.fileSpec, "\"my file.txt\"");
    // The tail is trimmed, put in capitals and cut at the zero byte. The length 7 is given because
    // a string built from the pointer alone would already end there.
    EXPECT_EQ(commandTail(std::string("  a b\0c", 7)).bytes(), "A B");
}

TEST(CommandTailTest, TheSelectionAsWrittenKeepsItsLettersAndIsCutLikeTheFileSpec)
{
    // A leading "--unix", in either case, is not part of the selection, and after "--" a word
    // beginning with dashes is. Cuts for a count or a carriage return apply to both forms, so they
    // differ only in case.
    struct Case {
        std::vector<std::string> arguments;
        const char* fileSpec;
        const char* asWritten;
    } cases[] = {
        {{"  Sub\\*.TXT  "}, "sub\\*.txt", "Sub\\*.TXT"},
        {{"Docs/*.Txt", "[3]"}, "docs/*.txt", "Docs/*.Txt"},
        {{"--unix", "A.txt [0]"}, "a.txt [0]", "A.txt [0]"},
        {{"--UNIX", "--", "--Odd [2]"}, "--odd", "--Odd"},
        {{"\"My Dir\"/*.txt\rRest"}, "\"my dir\"/*.txt", "\"My Dir\"/*.txt"},
    };
    for (const Case& c : cases) {
        const HandedOver handedOver = runFrontEnd(c.arguments).handedOver;
        EXPECT_EQ(handedOver.fileSpec, c.fileSpec) << c.asWritten;
        EXPECT_EQ(handedOver.selectionAsWritten, c.asWritten);
    }
}

TEST(CommandTailTest, EmptyOrBlankTailWritesTheUsageLine)
{
    // No argument, blanks only, and two empty arguments, which join to a single blank.
    for (auto arguments : {std::vector<std::string>{}, {"   "}, {"", ""}}) {
        auto run = runFrontEnd(arguments);
        EXPECT_FALSE(run.handedOver.reached);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, bannerBytes + "Syntax: TopScan Filename(s) [n]\r\n");
    }
}

TEST(CommandTailTest, CountBeyondSinglePrecisionIsFailure6AfterTheBanner)
{
    // 1e39 fits a double but not a single, and 1e400 fits neither. -4e38 fails too, although a
    // smaller negative count would merely stay in the selection.
    for (std::string count : {"1e39", "1e400", "-4e38"}) {
        auto run = runFrontEnd({"*.txt [" + count + "]"});
        EXPECT_FALSE(run.handedOver.reached);
        EXPECT_EQ(run.exitCode, 6);
        // The literal is split because "b" and "e" are hexadecimal digits and would be read as
        // part of the escape.
        EXPECT_EQ(run.output, bannerBytes + "\r\n\x9A" "berlauf in Zeile Keine Zeilennummer in Modul TOPSCAN  an Adresse 0F3A:00DC\r\n");
    }
}

TEST(CommandTailTest, MisusedTypeMarkIsFailure13)
{
    // A fraction with "%" after it ends the run with the failure number as exit code, unlike
    // "[x]", which is simply kept in the selection.
    auto run = runFrontEnd({"*.txt [5.5%]"});
    EXPECT_EQ(run.exitCode, 13);
    EXPECT_NE(run.output.find("Unvertr\x84gliche Datentypen in Zeile"), std::string::npos);
}

}  // namespace
}  // namespace topscan
