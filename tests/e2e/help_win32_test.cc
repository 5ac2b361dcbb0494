// The help, the version line and an unknown option on Windows: the same texts as on Linux, in the
// language the locale variables name (Windows itself sets none of them).
#include <gtest/gtest.h>

#include <windows.h>

#include "support/windows_program_runner.h"

namespace topscan::e2e {
namespace {

using testing::ProgramRun;
using testing::ScratchDirectory;

// The golden file's bytes, read from the source tree (drive Z: under Wine).
std::string golden(const std::string& name)
{
    const std::wstring path = testing::buildPath(std::string(TOPSCAN_SOURCE_DIR) + "/tests/e2e/" + name);
    // The Win32 calls hand over the bytes with no newline translation, so the comparison with the
    // program's output is exact down to each CR and LF.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // The placeholder makes the caller's comparison fail with the file's name in the message,
    // where an empty string would only look like empty help.
    if (file == INVALID_HANDLE_VALUE)
        return "<missing " + name + ">";
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    // At the end of a file ReadFile still succeeds, with a count of 0; without the test of count
    // the loop would never end there.
    while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
        bytes.append(buffer, count);
    ::CloseHandle(file);
    return bytes;
}

ProgramRun runWithLocale(const ScratchDirectory& dir, std::string_view tail, const std::vector<std::wstring>& locale)
{
    return testing::runProgramIn(dir, testing::buildPath(TOPSCAN_BINARY), tail,
                                 testing::environmentBlock({L"LANG", L"LC_ALL", L"LC_MESSAGES", L"LC_CTYPE"}, locale));
}

TEST(WindowsHelpTest, HelpAndVersionInTheLocalesLanguage)
{
    ScratchDirectory dir;
    // With no locale variable passed the texts are English; LANG alone is enough to select German.
    struct Case {
        std::vector<std::wstring> locale;
        const char* help;
        const char* version;
    } cases[] = {
        {{}, "help-en.golden", "TopScan (C) the TopScan developers, version 1.1 of 7 October 2007\r\n"},
        {{L"LANG=de_DE.UTF-8"}, "help-de-utf8.golden", "TopScan (C) die TopScan-Entwickler, Version 1.1 vom 7. Oktober 2007\r\n"},
    };
    for (const Case& c : cases) {
        auto help = runWithLocale(dir, "/?", c.locale);
        EXPECT_EQ(help.exitCode, 0u);
        EXPECT_EQ(help.standardOutput, golden(c.help));
        auto version = runWithLocale(dir, "--version", c.locale);
        EXPECT_EQ(version.exitCode, 0u);
        EXPECT_EQ(version.standardOutput, c.version);
    }
    // Both cases share one directory, so this one check covers all four runs: neither the help nor
    // the version line may leave a summary behind.
    EXPECT_FALSE(dir.exists("topscan.out"));
}

TEST(WindowsHelpTest, AnUnknownOptionIsRefusedBeforeAnything)
{
    ScratchDirectory dir;
    auto run = runWithLocale(dir, "--unxi *.txt", {});
    EXPECT_EQ(run.exitCode, 1u);
    // Not even the banner of a normal run appears; the refusal goes to standard error alone.
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "Unknown option - --unxi\r\nSyntax: TopScan Filename(s) [n]\r\n");
    // The listing's scratch file is missing although a pattern follows the option, so the run
    // ended before it listed any files.
    EXPECT_FALSE(dir.exists("topscan.tmp"));
}

}  // namespace
}  // namespace topscan::e2e
