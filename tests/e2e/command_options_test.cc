// The built program's help and version, and runs with --unix and --, on real files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

// The line has no letter outside ASCII, so the same bytes are expected under the UTF-8 and the
// CP437 German locale.
const std::string germanVersionBytes = "TopScan (C) die TopScan-Entwickler, Version 1.1 vom 7. Oktober 2007\r\n";
const std::string englishVersionBytes = "TopScan (C) the TopScan developers, version 1.1 of 7 October 2007\r\n";

// The tests compare whole outputs with these files byte for byte, so a change to the help text has
// to be made in the golden files as well.
std::string golden(const std::string& name)
{
    return testing::readFile(std::string(TOPSCAN_SOURCE_DIR) + "/tests/e2e/" + name);
}

std::vector<std::string> names(const TemporaryDirectory& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        found.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order. Sorted names can be compared with a literal list.
    std::sort(found.begin(), found.end());
    return found;
}

// A command interpreter that only logs that it was asked: a run that lists or copies anything
// leaves the log behind.
class InformationRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is kept in `tools` because `expectNothingDone` checks the exact contents of
        // `work`. `echo "$@"` joins the arguments with blanks, so `/C` and the command become one
        // line, and `>>` keeps a line for each call.
        tools.write("comspec", "#!/bin/sh\necho \"$@\" >> \"" + (tools / "log") + "\"\n");
        ::chmod((tools / "comspec").c_str(), 0755);
    }

    testing::ProgramResult run(const std::vector<std::string>& arguments, const std::vector<std::string>& locale = {"LANG=C"})
    {
        std::vector<std::string> argv = {topscan};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // An entry without `=` drops that variable. The case's own settings are appended after
        // these, so a case states its whole locale: `{}` means that none of the four is set,
        // whatever language the tester's shell uses.
        std::vector<std::string> changes = {"COMSPEC=" + (tools / "comspec"), "LANG", "LC_ALL", "LC_MESSAGES", "LC_CTYPE"};
        changes.insert(changes.end(), locale.begin(), locale.end());
        return testing::runIn(work.path(), argv, testing::environmentWith(changes));
    }

    // The caller must have written `a.txt`, and nothing else, into `work` before the run. The
    // whole list of names is compared, so a leftover `topscan.tmp`, `topscan.out` or excerpt fails
    // the check without being named here.
    void expectNothingDone()
    {
        EXPECT_EQ(names(work), std::vector<std::string>{"a.txt"}) << "no file created";
        // The log is read only when the check fails, since a streamed message is evaluated only
        // then.
        EXPECT_FALSE(tools.exists("log")) << "no command ran: " << tools.read("log");
    }

    TemporaryDirectory tools;
    TemporaryDirectory work;
};

TEST_F(InformationRequestTest, EachHelpSpellingWritesBannerUsageAndHelpAndDoesNothingElse)
{
    // The help as it is written: banner, usage line, the help lines, CR LF.
    const std::string expected = golden("help-en.golden");
    // An assertion, because every comparison below would prove nothing if the golden file itself
    // began wrongly.
    ASSERT_TRUE(expected.starts_with(bannerBytes + "Syntax: TopScan Filename(s) [n]\r\n"));
    // Letter case, blanks around the word and empty arguments make no difference: `{"", "/?", ""}`
    // asks for help just as `{"/?"}` does.
    const std::vector<std::vector<std::string>> spellings = {
        {"--help"}, {"-h"}, {"/?"}, {"--HELP"}, {" -h "}, {"", "/?", ""},
    };
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(::testing::PrintToString(spelling));
        // Gives the run a file it could have listed, so that an untouched directory means
        // something.
        work.write("a.txt", "first\n");
        auto result = run(spelling);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardOutput, expected);
        EXPECT_EQ(result.standardError, "");
        expectNothingDone();
    }
}

TEST_F(InformationRequestTest, HelpAndVersionFollowTheLocalesLanguageAndEncodingAlsoIntoAFile)
{
    // The cases fix which variable wins: `LC_ALL` over `LANG`, and `LC_MESSAGES` over `LANG` in
    // both directions, so `LC_MESSAGES=C` with a German `LANG` gives English. A language without
    // texts of its own, such as French, gets English too.
    struct Case {
        std::vector<std::string> locale;
        const char* help;
        const std::string& version;
    } cases[] = {
        {{}, "help-en.golden", englishVersionBytes},
        {{"LANG=C"}, "help-en.golden", englishVersionBytes},
        {{"LANG=C.UTF-8"}, "help-en.golden", englishVersionBytes},
        {{"LANG=fr_FR.UTF-8"}, "help-en.golden", englishVersionBytes},
        {{"LANG=de_DE.UTF-8"}, "help-de-utf8.golden", germanVersionBytes},
        {{"LC_ALL=de_AT.utf8", "LANG=C"}, "help-de-utf8.golden", germanVersionBytes},
        {{"LC_MESSAGES=de_DE.UTF-8", "LANG=C.UTF-8"}, "help-de-utf8.golden", germanVersionBytes},
        {{"LANG=de_DE.CP437"}, "help-de-cp437.golden", germanVersionBytes},
        {{"LC_MESSAGES=C", "LANG=de_DE.UTF-8"}, "help-en.golden", englishVersionBytes},
    };
    work.write("a.txt", "first\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.locale));
        auto help = run({"--help"}, c.locale);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.standardOutput, golden(c.help));
        auto version = run({"--version"}, c.locale);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.standardOutput, c.version);
        expectNothingDone();
    }
}

TEST_F(InformationRequestTest, GermanHelpUnderALatin1LocaleHasLatin1Umlauts)
{
    auto result = run({"-h"}, {"LANG=de_DE"});
    EXPECT_EQ(result.exitCode, 0);
    // There is no Latin-1 golden file; the expected text is made from the CP437 one by exchanging
    // the bytes for ü (81 to FC) and ä (84 to E4). If the help gains another letter outside ASCII,
    // it needs a pair here.
    std::string expected = golden("help-de-cp437.golden");
    for (auto [from, to] : {std::pair{'\x81', '\xFC'}, std::pair{'\x84', '\xE4'}})
        std::replace(expected.begin(), expected.end(), from, to);
    EXPECT_EQ(result.standardOutput, expected);
}

TEST_F(InformationRequestTest, VersionWritesTheVersionLineAlone)
{
    work.write("a.txt", "first\n");
    for (const char* spelling : {"--version", "--VERSION"}) {
        auto result = run({spelling});
        EXPECT_EQ(result.exitCode, 0);
        // The whole output is compared, so a banner before the line, as the help has it, would
        // fail.
        EXPECT_EQ(result.standardOutput, englishVersionBytes);
        expectNothingDone();
    }
}

TEST_F(InformationRequestTest, HelpIsNotTheWholeCommandLineSoItIsASelection)
{
    work.write("a.txt", "first\n");
    auto result = run({"--help", "a.txt"});
    EXPECT_EQ(result.standardOutput.substr(0, bannerBytes.size()), bannerBytes);
    // Both the help and the usage line contain this word, so its absence shows that `--help` was
    // taken as a file name here.
    EXPECT_EQ(result.standardOutput.find("Syntax"), std::string::npos);
    // Each word is listed on its own; this interpreter lists nothing, so the run ends at the first.
    EXPECT_EQ(tools.read("log"), "/C dir --help /b >topscan.tmp\n");
}

TEST_F(InformationRequestTest, AnUnknownOptionIsNamedOnStandardErrorAndNothingIsDone)
{
    // The option is repeated as it was typed, and only the message follows the locale, not the
    // syntax line. In the last case `--unix` stands before the unknown option and already applies:
    // the errors end in LF alone.
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> locale;
        std::string errors;
    } cases[] = {
        {{"--unxi", "*.txt"}, {"LANG=C.UTF-8"}, "Unknown option - --unxi\r\nSyntax: TopScan Filename(s) [n]\r\n"},
        {{"--UNIX=yes", "a.txt [2]"}, {}, "Unknown option - --UNIX=yes\r\nSyntax: TopScan Filename(s) [n]\r\n"},
        {{"--names", "--nmaes", "a.txt"}, {"LANG=de_DE.UTF-8"},
         "Unbekannte Option - --nmaes\r\nSyntax: TopScan Filename(s) [n]\r\n"},
        {{"--unix", "--quiet"}, {}, "Unknown option - --quiet\nSyntax: TopScan Filename(s) [n]\n"},
    };
    work.write("a.txt", "first\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        auto result = run(c.arguments, c.locale);
        EXPECT_EQ(result.exitCode, 1);
        // Not even the banner is written, unlike in a run that fails later.
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, c.errors);
        expectNothingDone();
    }
}

TEST_F(InformationRequestTest, AfterTheEndOfOptionsAWordLikeAnOptionIsTheSelection)
{
    work.write("a.txt", "first\n");
    // Without the `--`, the same word ends the run with exit code 1 before any command. The result
    // is ignored because the logged command alone shows how the word was taken.
    run({"--", "--unxi"});
    EXPECT_EQ(tools.read("log"), "/C dir --unxi /b >topscan.tmp\n");
}

// The length of a line in characters, UTF-8 or one byte each.
std::size_t characters(std::string_view line, bool utf8)
{
    if (!utf8)
        return line.size();
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
    // once, by its first byte: ü is C3 BC, where C3 counts and BC does not.
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST(HelpTextTest, EveryLineFitsTheScreenAndTheTextsNameEveryOptionAndFile)
{
    // A hex escape takes in every hex digit that follows, so the literal is split before the `c`
    // of `ckgabewert`; the `n` after `\x84` is no hex digit and needs no split.
    struct Case {
        const char* file;
        bool utf8;
        std::vector<std::string> subjects;
    } cases[] = {
        {"help-de-cp437.golden", false, {"R\x81" "ckgabewert", "unvollst\x84ndig", "Strg+C"}},
        {"help-de-utf8.golden", true, {"R\xC3\xBC" "ckgabewert", "unvollst\xC3\xA4ndig", "Strg+C"}},
        {"help-en.golden", false, {"Exit status", "incomplete", "Ctrl+C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string help = golden(c.file);
        std::size_t start = 0;
        // Each line may have at most 79 characters, not counting its CR LF.
        for (std::size_t end; (end = help.find("\r\n", start)) != std::string::npos; start = end + 2)
            EXPECT_LT(characters(help.substr(start, end - start), c.utf8), 80u) << help.substr(start, end - start);
        // `start` moves only past a CR LF, so it reaches the end of the text only if the last line
        // is ended too.
        EXPECT_EQ(start, help.size());
        std::vector<std::string> subjects = c.subjects;
        for (const char* common : {"--unix", "--names", "--help", "--version", "topscan.out", ".lns", "topscan.tmp",
                                   "COMSPEC", "130"})
            subjects.push_back(common);
        for (const std::string& subject : subjects)
            EXPECT_NE(help.find(subject), std::string::npos) << subject;
        // C3 is the first byte of ä and ü in UTF-8, so this catches a one-byte golden file that
        // was saved in the wrong encoding.
        if (!c.utf8) {
            EXPECT_EQ(help.find('\xC3'), std::string::npos) << "no UTF-8";
        }
    }
    EXPECT_EQ(golden("help-en.golden").find_first_of("\x81\x84\x94\xC3"), std::string::npos) << "English is ASCII";
}

// Runs on Unix text: every line end of the files read counts, and every line written ends in LF.
struct UnixRunCase {
    const char* name;
    std::string bytes;
    // Appended directly to `*.txt`, so a count brings its own leading blank; empty means no count
    // is given.
    std::string count;
    // The line expected from `a.txt` alone; the test adds the one from `z.txt`.
    std::string summary;
    std::string excerpt;  // empty: no excerpt is made
};

// GoogleTest calls this to print a parameter, so a failure shows the case's name and not a dump of
// the struct.
void PrintTo(const UnixRunCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string bigUnixFile()
{
    std::string bytes;
    // The size is checked before each line is added, so the text ends with a whole line at or just
    // past 51,200 bytes. It holds no CR: short lines under `--unix`, one single line without it.
    for (int i = 0; bytes.size() < 50 * 1024; ++i)
        bytes += "Zeile " + std::to_string(i) + " " + std::string(40, 'x') + "\n";
    return bytes;
}

// CR LF counts as one line end, not two, and a last line without an end still counts and gets one:
// `eins\nzwei` with `[3]` gives `eins\nzwei\n`.
const UnixRunCase unixRunCases[] = {
    {"LineFeedCountOne", "eins\nzwei\ndrei\nvier\n", "", "eins\n", ""},
    {"LineFeedCountThree", "eins\nzwei\ndrei\nvier\n", " [3]", "eins\n", "eins\nzwei\ndrei\n"},
    {"CarriageReturnLineFeedCountOne", "eins\r\nzwei\r\ndrei\r\n", "", "eins\n", ""},
    {"CarriageReturnLineFeedCountThree", "eins\r\nzwei\r\ndrei\r\nvier\r\n", " [3]", "eins\n", "eins\nzwei\ndrei\n"},
    {"CarriageReturnCountOne", "eins\rzwei\r", "", "eins\n", ""},
    {"CarriageReturnCountThree", "eins\rzwei\rdrei\rvier", " [3]", "eins\n", "eins\nzwei\ndrei\n"},
    {"ShortFileCountThree", "eins\nzwei", " [3]", "eins\n", "eins\nzwei\n"},
    {"FiftyKibibytes", bigUnixFile(), " [3]", "Zeile 0 " + std::string(40, 'x') + "\n",
     "Zeile 0 " + std::string(40, 'x') + "\nZeile 1 " + std::string(40, 'x') + "\nZeile 2 " + std::string(40, 'x') + "\n"},
};

class UnixRunTest : public ::testing::TestWithParam<UnixRunCase> {};

TEST_P(UnixRunTest, SummaryAndExcerptInLineFeedLines)
{
    const UnixRunCase& c = GetParam();
    TemporaryDirectory dir;
    dir.write("a.txt", c.bytes);
    dir.write("z.txt", "after\r\n");  // examined after the first file whatever its size
    auto result = testing::runIn(dir.path(), {topscan, "--unix", "*.txt" + c.count}, withoutComspec());
    EXPECT_EQ(result.exitCode, 0);
    // The second line shows that the run went on past the first file and that a CR LF source also
    // comes out in LF.
    EXPECT_EQ(dir.read("topscan.out"), c.summary + "after\n");
    // With a count of one the summary already holds all that was asked for, and no excerpt is
    // made.
    if (c.excerpt.empty()) {
        EXPECT_FALSE(dir.exists("a.txt.lns"));
    } else {
        EXPECT_EQ(dir.read("a.txt.lns"), c.excerpt);
        EXPECT_EQ(dir.read("z.txt.lns"), "after\n");
    }
    const std::string unixBanner = "TopScan - sucht aus einer Dateiauswahl die 1. Zeilen heraus.\n"
                                   "TopScan (C) die TopScan-Entwickler, Version 1.1 vom 7. Oktober 2007\n"
                                   "Siehe auch https://topscan.example.org/\n";
    EXPECT_EQ(result.standardOutput.substr(0, unixBanner.size()), unixBanner);
    EXPECT_EQ(dir.read("a.txt"), c.bytes) << "the file itself is left alone";
}

// GoogleTest needs these names to be unique and made of letters and digits, as they become part of
// the test names.
INSTANTIATE_TEST_SUITE_P(Files, UnixRunTest, ::testing::ValuesIn(unixRunCases),
                         [](const ::testing::TestParamInfo<UnixRunCase>& tested) { return tested.param.name; });

TEST(DosRunTest, WithoutUnixALineFeedEndsNoLineAndEveryByteStays)
{
    TemporaryDirectory dir;
    // A CR ends a line and an LF does not, so the first line is `eins\nzwei` and the second
    // `drei\n\rvier`, where the CR after an LF is kept as text. The byte 1A ends the file's text,
    // so `fort` appears nowhere.
    dir.write("a.txt", "eins\nzwei\r\ndrei\n\rvier\x1A" "fort");
    dir.write("b.txt", "eins\rzwei\r\n");
    auto result = runTopscan(dir, "*.txt [3]");
    EXPECT_EQ(result.exitCode, 0);
    // Two copies for each file: the source to the scratch file, then the excerpt to its place.
    EXPECT_EQ(result.standardOutput, bannerBytes + copied + copied + copied + copied);
    EXPECT_EQ(dir.read("topscan.out"), "eins\nzwei\r\neins\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "eins\nzwei\r\ndrei\n\rvier\r\n");
    EXPECT_EQ(dir.read("b.txt.lns"), "eins\r\nzwei\r\n");
}

TEST(DosRunTest, WithoutUnixALineFeedFileOver32KiBEndsTheRunWithFailure5)
{
    TemporaryDirectory dir;
    // The same bytes pass under `--unix` in the `FiftyKibibytes` case; here they form one line of
    // over 50,000 bytes.
    dir.write("a.txt", bigUnixFile());
    auto result = runTopscan(dir, "a.txt");
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_NE(result.standardOutput.find("\r\nUnzul\x84ssiger Funktionsaufruf in Zeile"), std::string::npos);
}

// `--` ends the options, so a selection may begin with `--`, even one that reads like an option.
struct EndOfOptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    // Also the name under which the excerpt is looked for, with `.lns` added.
    std::string file;
    std::string summary;
    std::string excerpt;
};

void PrintTo(const EndOfOptionsCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndOfOptionsTest : public ::testing::TestWithParam<EndOfOptionsCase> {};

TEST_P(EndOfOptionsTest, SelectionBeginningWithDashesIsExamined)
{
    const EndOfOptionsCase& c = GetParam();
    TemporaryDirectory dir;
    dir.write(c.file, "eins\r\nzwei\r\ndrei\r\n");
    std::vector<std::string> argv = {topscan};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    auto result = testing::runIn(dir.path(), argv, withoutComspec());
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), c.summary);
    EXPECT_EQ(dir.read(c.file + ".lns"), c.excerpt);
}

// In `NameLikeAnOption` the first `--unix` is the option and the one after `--` the file, which
// the LF line ends confirm. The count stays in the same argument as the name, and `[2]` leaves
// `drei` out of each excerpt.
INSTANTIATE_TEST_SUITE_P(
    Selections, EndOfOptionsTest,
    ::testing::Values(EndOfOptionsCase{"DashedName", {"--", "--a.txt [2]"}, "--a.txt", "eins\r\n", "eins\r\nzwei\r\n"},
                      EndOfOptionsCase{"NameLikeAnOption", {"--unix", "--", "--unix [2]"}, "--unix", "eins\n", "eins\nzwei\n"},
                      EndOfOptionsCase{"NameLikeHelp", {"--", "--help [2]"}, "--help", "eins\r\n", "eins\r\nzwei\r\n"}),
    [](const ::testing::TestParamInfo<EndOfOptionsCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace topscan::e2e
