// What each ending does with the files still open, the key prompt and the exit code.
#include <gtest/gtest.h>

#include <ostream>

#include "files/line_format.h"
#include "support/fake_host.h"
#include "system/command_execution.h"
#include "system/ending.h"
#include "system/program.h"

namespace topscan {
namespace {

// The offset differs from zero so that the disk-full report below can be seen to print it, as
// 0F3A:0040.
const ProgramLocation somewhere{0x0F3A, 0x0040};
// The literal is split because the c of "cken" is a hexadecimal digit and would be read as part of
// the escape.
const std::string keyPrompt = "\r\nBeliebige Taste zum Fortsetzen dr\x81" "cken\r\n";

// One way for a run to end, carried out as the last step of its body, with the exit code expected
// and whether a key is waited for.
struct EndingCase {
    const char* name;
    // Takes the host besides the run, since breaks and end requests come in through the host's
    // keyboard.
    std::function<void(testing::FakeHost&, topscan::Run&)> end;
    int exitCode;
    bool prompts;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in messages instead
// of the bytes of the struct.
void PrintTo(const EndingCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndingTest, ClosesTheOpenFilesWithTheirData)
{
    testing::FakeHost host;
    // Both ends are terminals in every case, so a missing prompt is due to the ending and not to
    // the console.
    host.consoleDevice.inputIsTerminal = host.consoleDevice.outputIsTerminal = true;
    int exitCode = runFromStartToExit(host, [&](topscan::Run& run) {
        run.beforeStatement(somewhere);
        run.files.openFile(Text("O"), 2, Text("topscan.out"));
        // The file is left open here on purpose: closing it with its line is up to the ending.
        writeLine(run.files, 2, Text("kept"));
        GetParam().end(host, run);
    });
    EXPECT_EQ(exitCode, GetParam().exitCode);
    EXPECT_EQ(host.fileServices.contents("/work/topscan.out"), "kept\r\n");
    EXPECT_EQ(host.fileServices.openHandleCount(), 0u);
    // Counting the keys read shows that the prompt really waited, and for one key only.
    EXPECT_EQ(host.keyboardDevice.keysRead, GetParam().prompts ? 1 : 0);
    EXPECT_FALSE(host.keyboardDevice.installed) << "the key hook is given back";
}

INSTANTIATE_TEST_SUITE_P(
    EveryEnding, EndingTest,
    ::testing::Values(
        EndingCase{"Normal", [](auto&, auto&) { endNormally(); }, 0, false},
        EndingCase{"RunningPastTheLastStatement", [](auto&, auto&) {}, 0, false},
        EndingCase{"Break",
                   [](auto& host, auto& run) {
                       // The key press is only recorded. The run ends at the next statement check,
                       // which is why beforeStatement follows.
                       host.keyboardDevice.pressBreak();
                       run.beforeStatement(somewhere);
                   },
                   130, true},
        // Whoever sent SIGTERM or SIGHUP waits for the program, not for a key.
        EndingCase{"EndRequest",
                   [](auto& host, auto& run) {
                       host.keyboardDevice.requestEnd();
                       run.beforeStatement(somewhere);
                   },
                   130, false},
        EndingCase{"BreakAndEndRequestTogether",
                   [](auto& host, auto& run) {
                       host.keyboardDevice.pressBreak();
                       // The exit code is 130 for either request, so only the prompt tells which
                       // one won: the end request suppresses it.
                       host.keyboardDevice.requestEnd();
                       run.beforeStatement(somewhere);
                   },
                   130, false},
        EndingCase{"RunFailure", [](auto&, auto&) { raiseFailure(failure::fileNotFound); }, 53, true},
        EndingCase{"NormalAfterAFailedCommand",
                   [](auto&, auto& run) {
                       // A failed command turns the 0 of a normal end into 2. The two cases after
                       // this one show that a break and a run failure keep their own codes, 130
                       // and 53.
                       run.commandResults = CommandResults::someFailed;
                       endNormally();
                   },
                   2, false},
        EndingCase{"BreakAfterAFailedCommand",
                   [](auto& host, auto& run) {
                       run.commandResults = CommandResults::someFailed;
                       host.keyboardDevice.pressBreak();
                       run.beforeStatement(somewhere);
                   },
                   130, true},
        EndingCase{"RunFailureAfterAFailedCommand",
                   [](auto&, auto& run) {
                       run.commandResults = CommandResults::someFailed;
                       raiseFailure(failure::fileNotFound);
                   },
                   53, true},
        EndingCase{"ReportLikeAStartupReportAfterACommand",
                   [](auto& host, auto& run) {
                       // Takes effect only once a command has run, so the dir is needed to reach
                       // this ending.
                       host.machineServices.memoryAfterCommand = host::MemoryAnswer::controlBlocksDestroyed;
                       runCommandLine(run, Text("dir"));
                   },
                   1, false},
        EndingCase{"FatalReportAfterACommand",
                   [](auto& host, auto& run) {
                       // The start of the run uses the one that works, and the restart after dir
                       // fails.
                       host.machineServices.floatingPointStartsThatWork = 1;
                       runCommandLine(run, Text("dir"));
                   },
                   255, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A run reports one failure: the files closed after it still get their data out as far as they
// can, but a second failure is not written.
TEST(EndSequenceTest, FailuresWhileClosingAreReportedOnceThenOnePrompt)
{
    testing::FakeHost host;
    host.consoleDevice.inputIsTerminal = host.consoleDevice.outputIsTerminal = true;
    // The first write of each file is its data: the disk is full by then.
    host.fileServices.on(testing::FileCallKind::write, "/work/a", 1).storesOnly(0);
    // Two of the six bytes of "line" with its line end are taken, which leaves "li" in the file.
    host.fileServices.on(testing::FileCallKind::write, "/work/b", 1).storesOnly(2);
    // This file has no fault set, so its full line shows that closing goes on after two files have
    // failed.
    host.fileServices.addFile("/work/c");
    int exitCode = runFromStartToExit(host, [&](topscan::Run& run) {
        run.beforeStatement(somewhere);
        // The body simply returns with all three files open, so the failures arise while a normal
        // end closes them. The first pair names its type, which the braced ones after it take
        // over.
        for (auto [number, name] : {std::pair{1, "a"}, {2, "b"}, {3, "c"}}) {
            run.files.openFile(Text("O"), number, Text(name));
            writeLine(run.files, number, Text("line"));
        }
    });
    const std::string diskFull =
        "\r\nDiskette/Festplatte voll in Zeile Keine Zeilennummer in Modul TOPSCAN  an Adresse 0F3A:0040\r\n";
    // Compared in full: the failures of a and b together give one report and one prompt.
    EXPECT_EQ(host.consoleDevice.standardOutput, diskFull + keyPrompt);
    EXPECT_EQ(exitCode, 61) << "a normal run whose last close fails ends as a run failure";
    EXPECT_EQ(host.fileServices.contents("/work/b"), "li") << "what the disk took stays";
    EXPECT_EQ(host.fileServices.contents("/work/c"), "line\r\n");
    EXPECT_EQ(host.fileServices.openHandleCount(), 0u);
}

}  // namespace
}  // namespace topscan
