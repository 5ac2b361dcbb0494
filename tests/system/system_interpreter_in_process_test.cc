// cmd.exe's listing and copies done in process, on a fake of the host's part: COMSPEC naming the
// system's own interpreter starts no child for the program's own commands, the listing holds what
// the host's file search finds as it finds it, and a scratch copy that fails leaves no file
// behind, or ends the run where that file cannot be removed.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/system_interpreter_work.h"
#include "support/fake_host.h"
#include "system/command_execution.h"
#include "system/ending.h"
#include "system/program.h"

namespace topscan {
namespace {

const ProgramLocation somewhere{0x0F3A, 0x0100};
constexpr const char* systemInterpreter = "/windows/system32/cmd.exe";

// The pattern's rule of the Windows file search: "*" any characters, "?" one, letters in either
// case, against the long name or the short name of each entry.
bool matches(std::string_view pattern, std::string_view name)
{
    if (pattern.empty())
        return name.empty();
    if (pattern.front() == '*')
        return matches(pattern.substr(1), name) || (!name.empty() && matches(pattern, name.substr(1)));
    if (name.empty())
        return false;
    const bool same = pattern.front() == '?' || std::tolower(pattern.front()) == std::tolower(name.front());
    return same && matches(pattern.substr(1), name.substr(1));
}

class FakeSystemInterpreterWork final : public host::SystemInterpreterWork {
public:
    struct Entry {
        std::string name;
        std::string shortName;
    };
    struct Copy {
        std::string source;
        std::string target;
        CommandTarget kind;
        bool operator==(const Copy&) const = default;
    };

    bool isSystemInterpreter(std::string_view path) const override { return path == systemInterpreter; }
    host::ListingOutcome listFiles(std::string_view pattern, std::string& listing) override
    {
        bool any = false;
        for (const Entry& entry : entries) {
            if (matches(pattern, entry.name) || matches(pattern, entry.shortName)) {
                listing += entry.name + "\r\n";
                any = true;
            }
        }
        return any ? host::ListingOutcome::listed : host::ListingOutcome::nothingFound;
    }
    host::Outcome writeWholeFile(std::string_view name, std::string_view bytes) override
    {
        written[std::string(name)] = bytes;
        return host::Done{};
    }
    host::Outcome copyFile(std::string_view source, std::string_view target, CommandTarget kind) override
    {
        copies.push_back({std::string(source), std::string(target), kind});
        if (copyError != 0)
            return host::CallError{"CreateFileW", copyError};
        return host::Done{};
    }
    host::ScratchRemoval removeScratchFile(std::string_view name) override
    {
        removed.emplace_back(name);
        return removal;
    }
    std::string errorText(int code) const override { return "Error " + std::to_string(code); }

    std::vector<Entry> entries;
    int copyError = 0;
    host::ScratchRemoval removal = host::ScratchRemoval::missing;
    std::map<std::string, std::string> written;
    std::vector<Copy> copies;
    std::vector<std::string> removed;
};

class SystemInterpreterInProcessTest : public ::testing::Test {
protected:
    SystemInterpreterInProcessTest()
    {
        host.interpreterWork = &work;
        host.environmentEntries = {std::string("COMSPEC=") + systemInterpreter};
    }

    int run(const std::vector<std::pair<std::string, CommandTarget>>& commands)
    {
        return runFromStartToExit(host, [&](topscan::Run& r) {
            for (const auto& [text, target] : commands) {
                r.beforeStatement(somewhere);
                runCommandLine(r, Text(text), target);
            }
            endNormally();
        });
    }

    testing::FakeHost host;
    FakeSystemInterpreterWork work;
};

// Windows matches a pattern against short names too ("x.txtx" is X~1.TXT), which Wine, having no
// short names, cannot show: the listing holds each name the search found, in its order, and is
// no second match of the long names.
TEST_F(SystemInterpreterInProcessTest, TheListingHoldsWhatTheSearchFindsShortNamesIncluded)
{
    work.entries = {{"x.txtx", "X~1.TXT"}, {"b.md", "B.MD"}, {"a.txt", "A.TXT"}, {"long name.txt", "LONGNA~1.TXT"}};
    EXPECT_EQ(run({{"dir *.txt /b >topscan.tmp", CommandTarget::keptWhole}}), 0);
    EXPECT_EQ(work.written["topscan.tmp"], "x.txtx\r\na.txt\r\nlong name.txt\r\n");
    EXPECT_TRUE(host.programStarter.programs.empty());
}

// The program takes the listing made here instead of reading the file back, once, and only right
// after the listing command made for it; a listing the child makes is read from the file.
TEST_F(SystemInterpreterInProcessTest, AListingMadeHereIsLentToTheProgramOnce)
{
    work.entries = {{"a.txt", "A.TXT"}, {"b.txt", "B.TXT"}};
    std::vector<std::optional<std::string>> lent;
    runFromStartToExit(host, [&](topscan::Run& r) {
        const auto command = [&](const char* text, CommandTarget target) {
            r.beforeStatement(somewhere);
            runCommandLine(r, Text(text), target);
            lent.push_back(takeLentListing(r));
        };
        command("dir *.txt /b >topscan.tmp", CommandTarget::listing);
        lent.push_back(takeLentListing(r));
        command("dir *.txt /b >topscan.tmp", CommandTarget::keptWhole);
        command("dir *.txt /b >topscan.tmp", CommandTarget::listing);
        command("copy a.txt topscan.sng", CommandTarget::scratch);
        command("dir *.txt /a /b >topscan.tmp", CommandTarget::listing);
        endNormally();
    });
    EXPECT_EQ(lent, (std::vector<std::optional<std::string>>{
                        "a.txt\r\nb.txt\r\n", std::nullopt, std::nullopt, "a.txt\r\nb.txt\r\n", std::nullopt, std::nullopt}));
}

TEST_F(SystemInterpreterInProcessTest, AWordThatFindsNothingFailsTheListingAfterTheOthersAreListed)
{
    work.entries = {{"a.txt", "A.TXT"}};
    EXPECT_EQ(run({{"dir a.txt none.txt /b >topscan.tmp", CommandTarget::keptWhole}}), 2);
    EXPECT_EQ(work.written["topscan.tmp"], "a.txt\r\n");
    EXPECT_EQ(host.consoleDevice.standardError, "File Not Found\r\n");
}

TEST_F(SystemInterpreterInProcessTest, CopiesOfOneNameEachAreMadeHereAndConfirmedAsCmdDoes)
{
    EXPECT_EQ(run({{"copy \"my file.txt\" topscan.sng", CommandTarget::scratch},
                   {"copy topscan.ous \"my file.txt.lns\"", CommandTarget::keptWholeFromOwnScratch}}),
              0);
    EXPECT_EQ(work.copies, (std::vector<FakeSystemInterpreterWork::Copy>{
                               {"my file.txt", "topscan.sng", CommandTarget::scratch},
                               {"topscan.ous", "my file.txt.lns", CommandTarget::keptWholeFromOwnScratch}}));
    EXPECT_EQ(host.consoleDevice.standardOutput, "        1 file(s) copied.\r\n        1 file(s) copied.\r\n");
    EXPECT_TRUE(host.programStarter.programs.empty());
}

// A switch, a "+" that joins files, a wildcard: the real interpreter is asked, and a scratch
// target goes before it starts.
TEST_F(SystemInterpreterInProcessTest, OtherFormsGoToTheInterpreterAsAChild)
{
    run({{"dir *.txt /a /b >topscan.tmp", CommandTarget::keptWhole},
         {"copy a+b topscan.sng", CommandTarget::scratch},
         {"copy *.txt topscan.sng", CommandTarget::scratch}});
    ASSERT_EQ(host.programStarter.programs.size(), 3u);
    EXPECT_EQ(host.programStarter.programs[1].path, systemInterpreter);
    EXPECT_EQ(host.programStarter.programs[1].commandTail, "/C copy a+b topscan.sng");
    EXPECT_TRUE(work.copies.empty());
    EXPECT_EQ(work.removed, (std::vector<std::string>{"topscan.sng", "topscan.sng"}));
}

// A failed copy onto the scratch copy takes that file away, so that the file copied before is
// never examined as this one; one that cannot be taken away ends the run, in process and before a
// child's copy alike, as the program's own removal would: failure 75 for a refusal (a read-only
// file's second name), 70 where another process holds the file.
TEST_F(SystemInterpreterInProcessTest, AFailedScratchCopyLeavesNoFileOrEndsTheRun)
{
    work.copyError = 5;
    EXPECT_EQ(run({{"copy a.txt topscan.sng", CommandTarget::scratch}}), 2);
    EXPECT_EQ(work.removed, (std::vector<std::string>{"topscan.sng"}));
    EXPECT_EQ(host.consoleDevice.standardOutput, "        0 file(s) copied.\r\n");
    EXPECT_EQ(host.consoleDevice.standardError, "Error 5\r\n");

    const struct {
        const char* command;
        host::ScratchRemoval removal;
        int exitCode;
    } stuckCases[] = {
        {"copy a.txt topscan.sng", host::ScratchRemoval::refused, 75},
        {"copy a+b topscan.sng", host::ScratchRemoval::refused, 75},
        {"copy a.txt topscan.sng", host::ScratchRemoval::heldByAnother, 70},
    };
    for (const auto& c : stuckCases) {
        SCOPED_TRACE(c.command);
        testing::FakeHost fresh;
        FakeSystemInterpreterWork stuck;
        stuck.copyError = 5;
        stuck.removal = c.removal;
        fresh.interpreterWork = &stuck;
        fresh.environmentEntries = host.environmentEntries;
        const int exitCode = runFromStartToExit(fresh, [&](topscan::Run& r) {
            r.beforeStatement(somewhere);
            runCommandLine(r, Text(c.command), CommandTarget::scratch);
            endNormally();
        });
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_TRUE(fresh.programStarter.programs.empty());
    }
}

}  // namespace
}  // namespace topscan
