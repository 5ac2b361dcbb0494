// The options read off the front of the command tail, and what the front end does with them.
#include "app/command_options.h"

#include <gtest/gtest.h>

#include "app/banner.h"
#include "app/main_program.h"
#include "support/fake_host.h"
#include "system/program.h"

namespace topscan {
namespace {

// One tail and all that reading it must give. The last two fields have defaults, so a row names
// them only where it expects something else; a row for an unknown option expects an empty
// selection and the offending word in `unknownOption`.
struct OptionCase {
    const char* name;
    std::string tail;
    CommandRequest request;
    LineRules lineRules;
    std::string selection;
    SummaryLines summaryLines = SummaryLines::firstLines;
    std::string unknownOption = "";
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OptionCase. Without it a failure message would show the struct's raw bytes instead of the case's
// name.
void PrintTo(const OptionCase& c, std::ostream* out)
{
    *out << c.name;
}

// Short names for the enumerators, so that a row of the table below fits on one line.
constexpr auto dosRules = LineRules::dosText;
constexpr auto unixRules = LineRules::unixText;
constexpr auto selection = CommandRequest::selection;
constexpr auto help = CommandRequest::help;
constexpr auto unknown = CommandRequest::unknownOption;
constexpr auto named = SummaryLines::namedFirstLines;
constexpr auto firstLines = SummaryLines::firstLines;

// Tails as the command tail makes them (letters upper-cased, leading blanks gone) and as a host
// may hand them over unchanged.
const OptionCase optionCases[] = {
    {"HelpLong", "--HELP", help, dosRules, ""},
    {"HelpShort", "-H", help, dosRules, ""},
    {"HelpDos", "/?", help, dosRules, ""},
    {"HelpInLowerCase", "--help", help, dosRules, ""},
    {"HelpWithBlanksAround", "  -h   ", help, dosRules, ""},
    {"Version", "--VERSION", CommandRequest::version, dosRules, ""},
    {"HelpWithMoreIsASelection", "--HELP A.TXT", selection, dosRules, "--HELP A.TXT"},
    {"HelpTwiceIsASelection", "/? /?", selection, dosRules, "/? /?"},
    {"HelpAfterUnixIsASelection", "--UNIX --HELP", selection, unixRules, "--HELP"},
    {"VersionAfterEndOfOptionsIsASelection", "-- --VERSION", selection, dosRules, "--VERSION"},
    {"NoOptions", "*.TXT [3]", selection, dosRules, "*.TXT [3]"},
    {"Unix", "--UNIX *.TXT [3]", selection, unixRules, "*.TXT [3]"},
    {"UnixInLowerCaseWithBlanks", "--unix   *.txt", selection, unixRules, "*.txt"},
    {"UnixAlone", "--UNIX", selection, unixRules, ""},
    {"UnixTwice", "--UNIX --UNIX A", selection, unixRules, "A"},
    {"EndOfOptions", "-- --A.TXT [2]", selection, dosRules, "--A.TXT [2]"},
    {"UnixThenEndOfOptions", "--UNIX -- --UNIX", selection, unixRules, "--UNIX"},
    {"OnlyTheFirstEndOfOptionsCounts", "-- -- X", selection, dosRules, "-- X"},
    {"EndOfOptionsAlone", "--", selection, dosRules, ""},
    {"Names", "--NAMES *.TXT", selection, dosRules, "*.TXT", named},
    {"NamesAndUnixEitherOrder", "--unix --names --UNIX a", selection, unixRules, "a", named},
    {"NamesThenEndOfOptions", "--NAMES -- --NAMES", selection, dosRules, "--NAMES", named},
    {"HelpAfterNamesIsASelection", "--NAMES --HELP", selection, dosRules, "--HELP", named},
    {"OptionAfterTheSelectionIsPartOfIt", "*.TXT --UNIX", selection, dosRules, "*.TXT --UNIX"},
    {"SingleDashWordIsASelection", "-X A", selection, dosRules, "-X A"},
    {"UnknownOptionAfterEndOfOptionsIsASelection", "-- --UNXI", selection, dosRules, "--UNXI"},
    // A word in the options' place that begins with -- and is none of them.
    {"Misspelt", "--UNXI *.TXT", unknown, dosRules, "", firstLines, "--UNXI"},
    {"WithAValue", "--UNIX=YES A", unknown, dosRules, "", firstLines, "--UNIX=YES"},
    {"OptionMustEndAtABlank", "--UNIXX", unknown, dosRules, "", firstLines, "--UNIXX"},
    {"OptionGlued", "--UNIX*.TXT", unknown, dosRules, "", firstLines, "--UNIX*.TXT"},
    {"TabIsNoSeparator", "--UNIX\tA", unknown, dosRules, "", firstLines, "--UNIX\tA"},
    {"UnknownAfterAKnownOne", "--UNIX --QUIET A", unknown, unixRules, "", firstLines, "--QUIET"},
    {"ThreeDashes", "--- A", unknown, dosRules, "", firstLines, "---"},
    {"Empty", "", selection, dosRules, ""},
};

class CommandOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CommandOptionsTest, ReadsTheLeadingOptions)
{
    const OptionCase& c = GetParam();
    // Options are taken word by word until one is no option or "--" is met. For "--UNIX -- --UNIX"
    // the first word sets the Unix rules, "--" is dropped, and the second "--UNIX" is left as the
    // selection.
    const CommandOptions options = readCommandOptions(c.tail);
    EXPECT_EQ(options.request, c.request);
    EXPECT_EQ(options.lineRules, c.lineRules);
    EXPECT_EQ(options.selection, c.selection);
    EXPECT_EQ(options.summaryLines, c.summaryLines);
    EXPECT_EQ(options.unknownOption, c.unknownOption);
}

// The case names become part of the test names, so each must be unique in the table and made of
// letters and digits only; GoogleTest rejects blanks and dashes there.
INSTANTIATE_TEST_SUITE_P(Tails, CommandOptionsTest, ::testing::ValuesIn(optionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& tested) { return tested.param.name; });

// What one run of the front end leaves behind. The fields from `fileSpec` to `summaryLines` are
// filled only when the extraction is reached; otherwise they keep these defaults, so a test must
// check `handedOver` before it trusts them.
struct FrontEnd {
    int exitCode = -1;
    bool handedOver = false;
    std::string fileSpec;
    float lineCount = 0;
    LineRules lineRules = dosRules;
    SummaryLines summaryLines = firstLines;
    std::string output;
    std::string errors;
};

// Runs the program from start to exit on a fake host, with a recording callback in the place of
// the extraction. Nothing is listed or copied, and the result shows what the front end alone
// decided and wrote.
FrontEnd runFrontEnd(std::vector<std::string> arguments, std::vector<std::string> environment = {})
{
    testing::FakeHost host;
    host.commandLine = std::move(arguments);
    host.environmentEntries = std::move(environment);
    FrontEnd result;
    result.exitCode = runFromStartToExit(host, [&](Run& started) {
        // The run and its variables are reachable only inside this callback, so what the tests
        // need is copied out here.
        mainProgram(started, [&](Run& run, MainVariables& v) {
            result.handedOver = true;
            result.fileSpec = v.fileSpec.bytes();
            result.lineCount = v.lineCount;
            result.lineRules = run.files.lineRules();
            result.summaryLines = v.summaryLines;
        });
    });
    // Read after the run has ended, so that a failure report or usage line written on the way out
    // is included.
    result.output = host.consoleDevice.standardOutput;
    result.errors = host.consoleDevice.standardError;
    return result;
}

TEST(CommandOptionsFrontEndTest, UnixRunHandsOverTheSelectionAndCountWithUnixRulesAndLineFeedBanner)
{
    // The three arguments are joined to one tail. "--unix" is taken off its front, "[3]" becomes
    // the count 3, and the remaining "*.TXT" arrives in lower case.
    auto result = runFrontEnd({"--unix", "*.TXT", "[3]"});
    ASSERT_TRUE(result.handedOver);
    EXPECT_EQ(result.fileSpec, "*.txt");
    EXPECT_EQ(result.lineCount, 3);
    EXPECT_EQ(result.lineRules, unixRules);
    // The whole output is compared, so a single CR left in front of a line feed would fail the
    // test.
    EXPECT_EQ(result.output, std::string(banner::titleLine) + "\n" + "TopScan (C) die TopScan-Entwickler, Version 1.1 vom 7. Oktober 2007\n" + std::string(banner::webLine) + "\n");
}

TEST(CommandOptionsFrontEndTest, VersionWritesItsLineAloneAndHelpFollowsTheUsageLine)
{
    // The locale in the environment chooses the language of this line: de_AT gives the German one,
    // an empty environment the English one. Comparing the whole output also shows that no banner
    // is written.
    auto version = runFrontEnd({"--version"}, {"LC_ALL=de_AT"});
    EXPECT_FALSE(version.handedOver);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "TopScan (C) die TopScan-Entwickler, Version 1.1 vom 7. Oktober 2007\r\n");
    EXPECT_EQ(runFrontEnd({"--version"}).output, "TopScan (C) the TopScan developers, version 1.1 of 7 October 2007\r\n");

    auto helped = runFrontEnd({"-h"});
    EXPECT_FALSE(helped.handedOver);
    EXPECT_EQ(helped.exitCode, 0);
    const std::string usage = "Syntax: TopScan Filename(s) [n]\r\n";
    // This has to stop the test when the usage line is missing: npos plus the line's length would
    // wrap round to a small number, and the next check could then pass for the wrong reason.
    ASSERT_NE(helped.output.find(usage), std::string::npos);
    EXPECT_GT(helped.output.size(), helped.output.find(usage) + usage.size()) << "the help follows the usage line";
}

TEST(CommandOptionsFrontEndTest, NamesReachTheExtraction)
{
    // "--names" comes first here, so the test also shows that a further option after it is still
    // read as one and not as part of the selection.
    auto result = runFrontEnd({"--names", "--unix", "a.txt"});
    ASSERT_TRUE(result.handedOver);
    EXPECT_EQ(result.summaryLines, named);
    EXPECT_EQ(result.fileSpec, "a.txt");
}

TEST(CommandOptionsFrontEndTest, UnknownOptionIsNamedAsWrittenWithTheUsageLineOnStandardErrorAndNothingElse)
{
    // The first case keeps the user's mixed case in the message. In the second, "--unix" is
    // already in force when "--unix=yes" is refused, so the lines end in a line feed alone, and
    // LANG makes the message German. In the third, the tab inside the word is shown as "?".
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string errors;
    } cases[] = {
        {{"--Unxi", "*.txt"}, {}, "Unknown option - --Unxi\r\nSyntax: TopScan Filename(s) [n]\r\n"},
        {{"--unix", "--unix=yes"}, {"LANG=de_DE.UTF-8"},
         "Unbekannte Option - --unix=yes\nSyntax: TopScan Filename(s) [n]\n"},
        {{"--x\ty"}, {}, "Unknown option - --x?y\r\nSyntax: TopScan Filename(s) [n]\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        auto result = runFrontEnd(c.arguments, c.environment);
        EXPECT_FALSE(result.handedOver);
        // A refused option ends with exit code 1, unlike help, the version and an empty selection,
        // which end with 0.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, "") << "no banner";
        EXPECT_EQ(result.errors, c.errors);
    }
}

TEST(CommandOptionsFrontEndTest, UnixWithAnEmptySelectionGivesTheUsageLineInUnixLines)
{
    auto result = runFrontEnd({"--unix"});
    EXPECT_FALSE(result.handedOver);
    EXPECT_EQ(result.exitCode, 0);
    // The line feed in front of "Syntax" demands that the usage line starts a line of its own
    // after earlier output.
    EXPECT_TRUE(result.output.ends_with("\nSyntax: TopScan Filename(s) [n]\n"));
    EXPECT_EQ(result.output.find('\r'), std::string::npos);
}

TEST(CommandOptionsFrontEndTest, UnixReportLinesEndInLineFeed)
{
    // 1e39 is a valid double but lies above the largest single, about 3.4e38, and the count is
    // held in single precision. The run therefore ends with failure 6, whose report must follow
    // the Unix line ends too.
    auto result = runFrontEnd({"--unix", "*.txt [1e39]"});
    EXPECT_EQ(result.exitCode, 6);
    // The literal is split after \x9A because a hexadecimal escape takes every hex digit that
    // follows, and the "be" of the word would be read into it.
    EXPECT_TRUE(result.output.ends_with("\n\x9A" "berlauf in Zeile Keine Zeilennummer in Modul TOPSCAN  an Adresse 0F3A:00DC\n"))
        << result.output;
    EXPECT_EQ(result.output.find('\r'), std::string::npos);
}

TEST(CommandOptionsFrontEndTest, TailTooLongForATextFailsAfterTheBannerAsBefore)
{
    // Written out byte for byte instead of built from the banner constants, so that a change to
    // those constants shows here.
    const std::string bannerBytes = "TopScan - sucht aus einer Dateiauswahl die 1. Zeilen heraus.\r\n"
                                    "TopScan (C) die TopScan-Entwickler, Version 1.1 vom 7. Oktober 2007\r\n"
                                    "Siehe auch https://topscan.example.org/\r\n";
    // 40000 bytes are more than the 32767 a text may hold, which is failure 5. The expected output
    // begins with the complete banner, so the failure must not come before it.
    auto result = runFrontEnd({std::string(40000, 'a')});
    EXPECT_FALSE(result.handedOver);
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_TRUE(result.output.starts_with(bannerBytes + "\r\nUnzul\x84ssiger Funktionsaufruf in Zeile")) << result.output;

    // The option must be read before the length check can fail: the banner already ends its first
    // line in a line feed alone, although the rest of the tail is too long for a text.
    auto unixRun = runFrontEnd({"--unix", std::string(40000, 'a')});
    EXPECT_EQ(unixRun.exitCode, 5);
    EXPECT_TRUE(unixRun.output.starts_with("TopScan - sucht aus einer Dateiauswahl die 1. Zeilen heraus.\n"));
}

}  // namespace
}  // namespace topscan
