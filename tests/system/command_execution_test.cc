/*
 * Sends command texts through complete simulated runs and checks which interpreter gets each one,
 * what it is handed, and how the run goes on or ends afterwards. A test sets up a FakeHost, lets
 * runFromStartToExit carry out a short body on it, and then reads what the host recorded: programs
 * started, console bytes, keyboard and floating-point counts. The body calls beforeStatement
 * first, because failure reports print the location given there. A failing command leaves the body
 * at once, so flags set behind the call show whether it returned. The fake interpreter passed as
 * last argument stands for the bundled one; without it, commands go to a child.
 */
#include "system/command_execution.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "support/fake_interpreter.h"
#include "system/program.h"

namespace topscan {
namespace {

// Shows up in the expected reports as 0F3A:0100, segment and offset in four hexadecimal digits
// each.
const ProgramLocation somewhere{0x0F3A, 0x0100};
const std::string failure5Report =
    "\r\nUnzul\x84ssiger Funktionsaufruf in Zeile Keine Zeilennummer in Modul TOPSCAN  an Adresse 0F3A:0100\r\n";

class CommandExecutionTest : public ::testing::Test {
protected:
    // Gives the exit code of a run whose only statement is this command. The bundled interpreter
    // is on offer here, so a child is started only if the test puts COMSPEC into the environment.
    int runCommand(const std::string& text)
    {
        return runFromStartToExit(
            host,
            [&](topscan::Run& r) {
                r.beforeStatement(somewhere);
                runCommandLine(r, Text(text));
                commandReturned = true;
            },
            &bundled);
    }

    testing::FakeHost host;
    testing::FakeInterpreter bundled;
    bool commandReturned = false;
};

TEST_F(CommandExecutionTest, ComspecIsStartedWithTheTailOfSlashCABlankAndTheText)
{
    // The name occurs twice to show that the first entry counts: /other is never started.
    host.environmentEntries = {"PATH=/bin", "COMSPEC=/opt/cmd", "COMSPEC=/other"};
    EXPECT_EQ(runCommand("dir *.txt /b >topscan.tmp"), 0);
    ASSERT_EQ(host.programStarter.programs.size(), 1u);
    EXPECT_EQ(host.programStarter.programs[0].path, "/opt/cmd");
    // The redirection stays in the tail as written, so it is left to the interpreter to carry out.
    EXPECT_EQ(host.programStarter.programs[0].commandTail, "/C dir *.txt /b >topscan.tmp");
    EXPECT_TRUE(bundled.commands.empty());
}

TEST_F(CommandExecutionTest, EmptyTextStartsTheInterpreterWithoutArguments)
{
    host.environmentEntries = {"COMSPEC=/opt/cmd"};
    runCommand("");
    ASSERT_EQ(host.programStarter.programs.size(), 1u);
    // Not even /C is passed, which would announce a command where there is none.
    EXPECT_TRUE(host.programStarter.programs[0].commandTail.empty());
}

TEST_F(CommandExecutionTest, WithoutAnUpperCaseComspecTheBundledInterpreterRuns)
{
    // The name has to match in full and in case: the second environment offers a lower-case name,
    // one with a letter too many at the end and one with letters in front. The first element
    // spells out its type so that the braced list after it can be read as the same type.
    for (auto environment : {std::vector<std::string>{}, {"comspec=/opt/cmd", "COMSPECX=/y", "XCOMSPEC=/z"}}) {
        // Each round needs its own host and interpreter, since their records would otherwise still
        // hold the command of the round before.
        testing::FakeHost fresh;
        testing::FakeInterpreter freshBundled;
        fresh.environmentEntries = environment;
        runFromStartToExit(
            fresh,
            [](topscan::Run& r) {
                r.beforeStatement(somewhere);
                runCommandLine(r, Text("copy \"a\" topscan.sng"));
            },
            &freshBundled);
        EXPECT_TRUE(fresh.programStarter.programs.empty());
        EXPECT_EQ(freshBundled.commands, (std::vector<std::string>{"copy \"a\" topscan.sng"}));
    }
}

TEST_F(CommandExecutionTest, AnEmptyComspecNamesNoInterpreter)
{
    // The empty first entry decides. The search does not go on to the second, which by itself
    // would have started /opt/cmd.
    host.environmentEntries = {"COMSPEC=", "COMSPEC=/opt/cmd"};
    EXPECT_EQ(runCommand("dir *.txt /b >topscan.tmp"), 0);
    EXPECT_TRUE(host.programStarter.programs.empty());
    EXPECT_EQ(bundled.commands, (std::vector<std::string>{"dir *.txt /b >topscan.tmp"}));
}

// A program looked for from the current directory could be anyone's: nothing is started, and
// standard error says why the run failed.
TEST_F(CommandExecutionTest, AComspecThatIsNoFullPathIsFailure5BeforeAnyCommand)
{
    // A full path begins with a slash here: the third has a directory but starts from the current
    // one, and the blank in front of the last spoils an otherwise full path.
    for (std::string path : {"topscan-cmd", "./topscan-cmd", "bin/topscan-cmd", " /opt/cmd"}) {
        SCOPED_TRACE(path);
        testing::FakeHost fresh;
        testing::FakeInterpreter freshBundled;
        fresh.environmentEntries = {"COMSPEC=" + path};
        bool ran = false;
        int exitCode = runFromStartToExit(
            fresh,
            [&](topscan::Run& r) {
                r.beforeStatement(somewhere);
                runCommandLine(r, Text("dir *.txt /b >topscan.tmp"));
                ran = true;
            },
            &freshBundled);
        EXPECT_EQ(exitCode, 5);
        EXPECT_FALSE(ran);
        EXPECT_TRUE(fresh.programStarter.programs.empty());
        // The bundled interpreter does not step in for an unusable COMSPEC, as it does for an
        // empty or absent one.
        EXPECT_TRUE(freshBundled.commands.empty());
        // The two streams are compared separately: the usual failure report goes to standard
        // output, and only standard error names the rejected path.
        EXPECT_EQ(fresh.consoleDevice.standardOutput, failure5Report);
        EXPECT_EQ(fresh.consoleDevice.standardError, "COMSPEC nennt keinen vollst\x84ndigen Pfad: " + path + "\r\n");
    }
}

// Where the program bundles no interpreter (Windows), DOS's fixed path is started as a child.
TEST_F(CommandExecutionTest, WithoutComspecOrABundledInterpreterDosFixedPathIsStarted)
{
    // No interpreter is passed and the environment names none, so both earlier choices fall away.
    const int exitCode = runFromStartToExit(host, [](topscan::Run& r) {
        r.beforeStatement(somewhere);
        runCommandLine(r, Text("copy a topscan.sng"), CommandTarget::scratch);
    });
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(host.programStarter.programs.size(), 1u);
    EXPECT_EQ(host.programStarter.programs[0].path, "\\COMMAND.COM");
    // The scratch target leaves no trace in the tail; a child gets the same text as for any other
    // target.
    EXPECT_EQ(host.programStarter.programs[0].commandTail, "/C copy a topscan.sng");
}

// The run asks the interpreter its commands go to for each guarantee: the bundled one gives what
// it gives, a child none. Only the bundled one is told that a target is a scratch file.
TEST_F(CommandExecutionTest, GuaranteesAreThoseOfTheInterpreterTheCommandsGoTo)
{
    const struct {
        const char* title;
        std::vector<std::string> environment;
        std::vector<InterpreterGuarantee> bundledGives;
        // The order is that of the guarantees in the loop below, since the answers are collected
        // one by one and compared as a whole.
        std::vector<bool> expected;  // runs in this process, lists files only, removes a failed scratch copy
    } cases[] = {
        {"bundled, all", {}, bundled.given, {true, true, true}},
        {"bundled, lists files only", {}, {InterpreterGuarantee::listsFilesOnly}, {false, true, false}},
        {"COMSPEC", {"COMSPEC=/opt/cmd"}, bundled.given, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        testing::FakeHost fresh;
        testing::FakeInterpreter freshBundled;
        // Set in the COMSPEC case too, where the bundled interpreter would give everything: the
        // three false answers show that it is not the one asked.
        freshBundled.given = c.bundledGives;
        fresh.environmentEntries = c.environment;
        std::vector<bool> found;
        runFromStartToExit(
            fresh,
            [&](topscan::Run& r) {
                r.beforeStatement(somewhere);
                for (auto guarantee : {InterpreterGuarantee::runsInThisProcess, InterpreterGuarantee::listsFilesOnly,
                                       InterpreterGuarantee::removesFailedScratchCopy})
                    found.push_back(interpreterGuarantees(r, guarantee));
                runCommandLine(r, Text("copy a topscan.sng"), CommandTarget::scratch);
                // Without a target the command counts as keptWhole, which is the second entry
                // expected below.
                runCommandLine(r, Text("copy topscan.ous a.lns"));
            },
            &freshBundled);
        EXPECT_EQ(found, c.expected);
        if (c.environment.empty()) {
            EXPECT_EQ(freshBundled.targets, (std::vector<CommandTarget>{CommandTarget::scratch, CommandTarget::keptWhole}));
        } else {
            EXPECT_EQ(fresh.programStarter.programs.size(), 2u);
        }
    }
}

// What the bundled interpreter holds for standard output goes out before whatever else the
// console writes there, and at the end of the run; not before each of its own commands.
TEST_F(CommandExecutionTest, HeldOutputGoesOutBeforeTheConsolesOwnAndAtTheEnd)
{
    // Gives the fake the console on which it puts out its held text.
    bundled.device = &host.consoleDevice;
    std::string afterCommands, afterConsoleLine;
    runFromStartToExit(
        host,
        [&](topscan::Run& r) {
            r.beforeStatement(somewhere);
            runCommandLine(r, Text("copy a b"));
            // Set between two commands, as if the first had printed it. The second command goes to
            // the same interpreter and leaves it held, so standard output is still empty when
            // afterCommands is taken.
            bundled.held = "copied a\r\n";
            runCommandLine(r, Text("copy c d"));
            afterCommands = host.consoleDevice.standardOutput;
            // The console's own line pushes the held text out ahead of itself, giving "copied a"
            // and then "own line".
            r.console.writeConsoleLine("own line");
            r.console.flush();
            afterConsoleLine = host.consoleDevice.standardOutput;
            // Nothing is written after this in the body, so only the end of the run can bring this
            // text out.
            bundled.held = "copied c\r\n";
        },
        &bundled);
    EXPECT_EQ(afterCommands, "") << "held through the bundled interpreter's own commands";
    EXPECT_EQ(afterConsoleLine, "copied a\r\nown line\r\n");
    EXPECT_EQ(host.consoleDevice.standardOutput, "copied a\r\nown line\r\ncopied c\r\n");
}

// A child writes to standard output too: what is held goes out before it starts.
TEST_F(CommandExecutionTest, HeldOutputGoesOutBeforeAChildStarts)
{
    host.environmentEntries = {"COMSPEC=/opt/cmd"};
    bundled.device = &host.consoleDevice;
    bundled.held = "held\r\n";
    // Tells a child that never started from one that started before the held text was out, which
    // would leave an empty string.
    std::string beforeChild = "<no child>";
    // Looks at the output while the child runs; after the run it would be too late to tell what
    // came first.
    host.programStarter.whenCommandRuns = [&](const std::string&) { beforeChild = host.consoleDevice.standardOutput; };
    runCommand("dir");
    EXPECT_EQ(beforeChild, "held\r\n");
}

// The limit is the host's interpreter's: none of TopScan's own for the bundled one and a POSIX
// child (a text holds at most 32,767 bytes), 8,191 characters for cmd.
TEST_F(CommandExecutionTest, TheLongestCommandIsTheInterpretersAndALongerOneIsFailure5)
{
    // The largest text there can be is accepted, so for the bundled interpreter no length beyond
    // it needs testing.
    EXPECT_EQ(runCommand(std::string(32767, 'a')), 0);
    EXPECT_EQ(bundled.commands.size(), 1u);

    struct Case {
        host::InterpreterCharacters rules;
        std::size_t longest;
    } cases[] = {{host::posixInterpreterCharacters, 32767}, {host::windowsInterpreterCharacters, 8191}};
    for (const Case& c : cases) {
        // Each limit is tried at its last good length and one above, for cmd 8,191 and 8,192. Only
        // the text is counted: 8,191 letters pass although "/C " makes the tail 8,194 long.
        for (const std::size_t length : {c.longest, c.longest + 1}) {
            testing::FakeHost other;
            other.environmentEntries = {"COMSPEC=/opt/cmd"};
            other.programStarter.characters = c.rules;
            int exitCode = runFromStartToExit(other, [length](topscan::Run& r) {
                r.beforeStatement(somewhere);
                // A Text cannot hold 32,768 bytes, so that length is reported through the separate
                // refusal. The 8,192 for cmd still fit a Text and are refused by runCommandLine
                // itself; both ways must end alike.
                if (length <= Text::maximumLength)
                    runCommandLine(r, Text(std::string(length, 'a')));
                else
                    refuseCommandBeyondTheLimit(r, length);
            });
            if (length == c.longest) {
                EXPECT_EQ(exitCode, 0) << length;
                EXPECT_EQ(other.programStarter.programs.size(), 1u) << length;
            } else {
                EXPECT_EQ(exitCode, 5) << length;
                EXPECT_TRUE(other.programStarter.programs.empty()) << length;
                EXPECT_EQ(other.consoleDevice.standardOutput, failure5Report) << length;
            }
        }
    }
}

// A start that is refused still goes through the steps that follow a command, and only then does
// the run fail.
TEST_F(CommandExecutionTest, RefusedStartFailsAfterTakingOverAgain)
{
    struct Case {
        std::uint16_t refusal;
        // Refusals 2 and 5 both end the run with 5. Refusal 8 ends it with 7, the code that too
        // little memory after a command gives as well.
        int exitCode;
    } cases[] = {{2, 5}, {5, 5}, {8, 7}};
    for (const auto& c : cases) {
        testing::FakeHost fresh;
        fresh.environmentEntries = {"COMSPEC=/missing"};
        fresh.programStarter.refusal = c.refusal;
        int keyboardTakeOversBefore = 0;
        int exitCode = runFromStartToExit(fresh, [&](topscan::Run& r) {
            r.beforeStatement(somewhere);
            // Read inside the run, when the start has already taken over the keyboard, so that
            // only a further takeover by the command would change the count.
            keyboardTakeOversBefore = fresh.keyboardDevice.takeOvers;
            runCommandLine(r, Text("dir"));
        });
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(fresh.keyboardDevice.takeOvers, keyboardTakeOversBefore) << "the hook stayed through the command";
        EXPECT_EQ(fresh.keyboardDevice.giveBacks, 1) << "given back once, by the end sequence";
        // One start belongs to the beginning of the run and one to taking over after the command,
        // which happens even though no child ran.
        EXPECT_EQ(fresh.machineServices.floatingPointStarts, 2);
    }
}

// The host starts the child with the signal state found at start; the program's hook stays, so
// that a break or an end request while the child runs is recorded for the next statement check.
TEST_F(CommandExecutionTest, KeyHookStaysWhileTheChildRuns)
{
    host.environmentEntries = {"COMSPEC=/opt/cmd"};
    bool hookInstalledDuringCommand = false;
    host.programStarter.whenCommandRuns = [&](const std::string&) {
        // Has to be read during the command, because the end of the run gives the hook back and
        // would hide the difference.
        hookInstalledDuringCommand = host.keyboardDevice.installed;
    };
    runCommand("dir");
    EXPECT_TRUE(hookInstalledDuringCommand);
    EXPECT_TRUE(commandReturned);
}

TEST_F(CommandExecutionTest, ConsoleColumnCountsAsOneAfterACommand)
{
    host.consoleDevice.outputIsTerminal = true;
    int column = -1;
    runFromStartToExit(host, [&](topscan::Run& r) {
        r.beforeStatement(somewhere);
        // Moves the column away from the start of the line, so that the 0 found afterwards can
        // only come from the command.
        r.console.consolePutByte('x');
        runCommandLine(r, Text("dir"));
        column = r.console.consoleColumn();
    });
    EXPECT_EQ(column, 0);
    EXPECT_EQ(host.consoleDevice.standardOutput, "x") << "flushed before the command";
}

// Here the command itself works and the failure comes after it. Too little memory is an ordinary
// run failure, with location and key prompt; the other two answers end with a short report and
// exit code 1, without either.
TEST_F(CommandExecutionTest, MemoryThatCannotBeTakenBack)
{
    struct Case {
        host::MemoryAnswer answer;
        int exitCode;
        // Some expected texts are split into two literals after an escape: a hexadecimal escape
        // takes in every hexadecimal digit that follows, so the d of "digt" would become part of
        // it.
        std::string output;
    } cases[] = {
        {host::MemoryAnswer::notEnough, 7,
         "\r\nSpeicherkapazit\x84t reicht nicht aus in Zeile Keine Zeilennummer in Modul TOPSCAN  an Adresse 0F3A:0100\r\n"},
        {host::MemoryAnswer::controlBlocksDestroyed, 1, "\r\nDOS-Speicherbereich Fehler\r\n"},
        {host::MemoryAnswer::otherError, 1, "\r\nFar Heap besch\x84" "digt\r\n"},
    };
    for (const auto& c : cases) {
        testing::FakeHost fresh;
        // With both ends terminals a prompt is possible at all, so where it is missing the kind of
        // ending is the reason.
        fresh.consoleDevice.inputIsTerminal = fresh.consoleDevice.outputIsTerminal = true;
        fresh.machineServices.memoryAfterCommand = c.answer;
        int exitCode = runFromStartToExit(fresh, [](topscan::Run& r) {
            r.beforeStatement(somewhere);
            runCommandLine(r, Text("dir"));
        });
        EXPECT_EQ(exitCode, c.exitCode);
        bool prompted = c.exitCode == 7;
        EXPECT_EQ(fresh.consoleDevice.standardOutput,
                  c.output + (prompted ? "\r\nBeliebige Taste zum Fortsetzen dr\x81" "cken\r\n" : ""));
    }
}

TEST_F(CommandExecutionTest, FloatingPointThatCannotRestartIsFatalWithoutPrompt)
{
    host.consoleDevice.inputIsTerminal = host.consoleDevice.outputIsTerminal = true;
    // The start of the run uses up the one that works, and the restart after the command is the
    // one that fails.
    host.machineServices.floatingPointStartsThatWork = 1;
    EXPECT_EQ(runCommand("dir"), 255);
    EXPECT_EQ(host.consoleDevice.standardOutput, "\r\nLaufzeitfehler R6002\r\n- Gleitkomma nicht geladen\r\n");
    // No key is awaited even though both ends are terminals.
    EXPECT_EQ(host.keyboardDevice.keysRead, 0);
}

}  // namespace
}  // namespace topscan
