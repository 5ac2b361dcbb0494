// Start-up outcomes, the statement check's keys and the endings, on the fake host.
#include <gtest/gtest.h>

#include <ostream>

#include "report/failure.h"
#include "support/fake_host.h"
#include "system/ending.h"
#include "system/fatal_report.h"
#include "system/program.h"

namespace topscan {
namespace {

// Drives small main programs through runFromStartToExit on a fake host and checks the exit code,
// the text written and what the keyboard saw. A program gets a Run and calls beforeStatement,
// which installs the keyboard hook and acts on waiting key requests. Tests therefore make one
// check, raise a request, then make a second check where its effect must show. The table at the
// end changes the fake machine before the start instead, and checks whether the main program is
// reached.
const ProgramLocation somewhere{0x0F3A, 0x0040};

class LifeCycleTest : public ::testing::Test {
protected:
    int run(const MainProgram& program) { return runFromStartToExit(host, program); }
    // The program returns by itself after its checks, so a run nothing interrupts exits with 0.
    int runStatements(int count)
    {
        return run([count](topscan::Run& r) {
            for (int i = 0; i < count; ++i)
                r.beforeStatement(somewhere);
        });
    }
    // The prompt for a key needs both handles on a terminal; one alone is not enough. Call this
    // before the run.
    void onConsole()
    {
        host.consoleDevice.inputIsTerminal = true;
        host.consoleDevice.outputIsTerminal = true;
    }
    const std::string& out() { return host.consoleDevice.standardOutput; }

    // GoogleTest builds a new fixture for each test, so output and counters start fresh. Tests
    // that loop over several runs make a host of their own per pass, because these would otherwise
    // add up.
    testing::FakeHost host;
};

// The literal is split because a hex escape takes every hex digit after it: unsplit, the c of
// "cken" would join \x81. The prompt brings its own leading line end, so it can follow text that
// has none.
const std::string keyPrompt = "\r\nBeliebige Taste zum Fortsetzen dr\x81" "cken\r\n";
// The address is that of `somewhere`, the location given to the last statement check before the
// failure.
const std::string report53 =
    "\r\nDatei nicht gefunden in Zeile Keine Zeilennummer in Modul TOPSCAN  an Adresse 0F3A:0040\r\n";

TEST_F(LifeCycleTest, NormalEndClosesWithoutPromptAndGivesBack)
{
    onConsole();
    EXPECT_EQ(runStatements(3), 0);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(host.keyboardDevice.keysRead, 0);
    EXPECT_EQ(host.keyboardDevice.takeOvers, 1) << "the first statement check installs the hook";
    // The hook must be given back by the time runFromStartToExit returns.
    EXPECT_FALSE(host.keyboardDevice.installed);
}

TEST_F(LifeCycleTest, EndNormallyEndsAtOnce)
{
    bool after = false;
    EXPECT_EQ(run([&](topscan::Run& r) {
        r.beforeStatement(somewhere);
        endNormally();
        after = true;
    }),
              0);
    // Exit code 0 would also come from a program that simply returns, so this flag is what shows
    // that endNormally does not come back.
    EXPECT_FALSE(after);
}

TEST_F(LifeCycleTest, RunFailureOnTheConsoleEndsWithReportAndKeyPrompt)
{
    onConsole();
    EXPECT_EQ(run([](topscan::Run& r) {
        r.beforeStatement(somewhere);
        raiseFailure(failure::fileNotFound);
    }),
              53);
    EXPECT_EQ(out(), report53 + keyPrompt);
    EXPECT_EQ(host.keyboardDevice.keysRead, 1);
}

TEST_F(LifeCycleTest, RunFailureWithEitherHandleRedirectedHasNoPrompt)
{
    // The first pass has a terminal for output only, the second for input only.
    for (bool inputIsTerminal : {false, true}) {
        testing::FakeHost redirected;
        redirected.consoleDevice.inputIsTerminal = inputIsTerminal;
        redirected.consoleDevice.outputIsTerminal = !inputIsTerminal;
        EXPECT_EQ(runFromStartToExit(redirected, [](topscan::Run& r) {
            r.beforeStatement(somewhere);
            raiseFailure(failure::fileNotFound);
        }),
                  53);
        EXPECT_EQ(redirected.consoleDevice.standardOutput, report53);
        EXPECT_EQ(redirected.keyboardDevice.keysRead, 0);
    }
}

TEST_F(LifeCycleTest, InternalConditionExitsWithOne)
{
    // Unlike fileNotFound, which exits with 53, this failure ends with 1, the code that refused
    // start-ups in the table below also give.
    EXPECT_EQ(run([](topscan::Run& r) {
        r.beforeStatement(somewhere);
        raiseFailure(failure::stringSpaceCorrupt);
    }),
              1);
}

TEST_F(LifeCycleTest, DivideFaultDuringTheRunIsFailure11)
{
    EXPECT_EQ(run([](topscan::Run& r) {
        r.beforeStatement(somewhere);
        // Thrown inside the main program, the fault becomes a report with a location and exit code
        // 11. The same fault at the start gives R6003 and 255, as the start-up table shows.
        throw host::DivideFault{};
    }),
              11);
    EXPECT_NE(out().find("Division durch Null in Zeile"), std::string::npos);
}

TEST_F(LifeCycleTest, BreakWritesInterruptedClosesAndPrompts)
{
    onConsole();
    EXPECT_EQ(run([this](topscan::Run& r) {
        r.beforeStatement(somewhere);
        host.keyboardDevice.pressBreak();
        r.beforeStatement(somewhere);
        ADD_FAILURE() << "the break end returned";
    }),
              130);
    // The break text has no line end of its own here; the one between the two texts belongs to the
    // prompt.
    EXPECT_EQ(out(), "*Unterbrochen*" + keyPrompt);
    EXPECT_EQ(host.keyboardDevice.typeAheadDiscards, 1);
    EXPECT_EQ(host.keyboardDevice.keysRead, 1);
}

TEST_F(LifeCycleTest, BreakWithOutputRedirectedHasNoLineEndAndNoPrompt)
{
    host.consoleDevice.inputIsTerminal = true;
    EXPECT_EQ(run([this](topscan::Run& r) {
        r.beforeStatement(somewhere);
        host.keyboardDevice.pressBreak();
        r.beforeStatement(somewhere);
    }),
              130);
    EXPECT_EQ(out(), "*Unterbrochen*");
}

// Unix text ends the break text's line too, unless the prompt follows and starts a line itself.
TEST_F(LifeCycleTest, InUnixTextTheBreakTextEndsInALineFeedWhereNoPromptFollows)
{
    // An end request shows no prompt even on the console, so its text must end its own line. A
    // break on the console has one line feed before the prompt, not two.
    const struct {
        const char* title;
        bool onConsole;
        bool endRequest;
        std::string output;
    } cases[] = {
        {"break, redirected", false, false, "*Unterbrochen*\n"},
        {"end request, redirected", false, true, "*Unterbrochen*\n"},
        {"end request, on the console", true, true, "*Unterbrochen*\n"},
        {"break, on the console", true, false, "*Unterbrochen*\nBeliebige Taste zum Fortsetzen dr\x81" "cken\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        testing::FakeHost fresh;
        fresh.consoleDevice.inputIsTerminal = fresh.consoleDevice.outputIsTerminal = c.onConsole;
        EXPECT_EQ(runFromStartToExit(fresh,
                                     [&](topscan::Run& r) {
                                         // Must precede the check that ends the run, since the
                                         // break text is written there.
                                         r.console.endLinesWithLineFeed();
                                         r.beforeStatement(somewhere);
                                         if (c.endRequest)
                                             fresh.keyboardDevice.requestEnd();
                                         else
                                             fresh.keyboardDevice.pressBreak();
                                         r.beforeStatement(somewhere);
                                     }),
                  130);
        EXPECT_EQ(fresh.consoleDevice.standardOutput, c.output);
    }
}

TEST_F(LifeCycleTest, PauseHoldsUntilAKeyAndTheKeyIsConsumed)
{
    int statementsRun = 0;
    EXPECT_EQ(run([&](topscan::Run& r) {
        r.beforeStatement(somewhere);
        host.keyboardDevice.pressPause();
        r.beforeStatement(somewhere);
        ++statementsRun;
    }),
              0);
    EXPECT_EQ(statementsRun, 1);
    EXPECT_EQ(host.keyboardDevice.pauseWaits, 1);
}

TEST_F(LifeCycleTest, BreakWhilePausedEndsThePauseNotTheRun)
{
    host.keyboardDevice.whilePaused.push_back([this](host::KeyEventFlags&) {
        host.keyboardDevice.pressBreak();
        return false;
    });
    EXPECT_EQ(run([this](topscan::Run& r) {
        r.beforeStatement(somewhere);
        host.keyboardDevice.pressPause();
        r.beforeStatement(somewhere);
        // This further check shows that the break was used up by the pause: if it were still
        // waiting, the run would end here with 130.
        r.beforeStatement(somewhere);
    }),
              0);
    EXPECT_EQ(host.keyboardDevice.pauseWaits, 1);
    EXPECT_EQ(out(), "");
}

TEST_F(LifeCycleTest, EndRequestWhilePausedEndsTheRun)
{
    // The end request arrives during the pause and, unlike a break, is not spent on ending it: the
    // run stops with 130.
    host.keyboardDevice.whilePaused.push_back([](host::KeyEventFlags& flags) {
        flags.endRequest = 1;
        flags.eventPending = 1;
        return false;
    });
    EXPECT_EQ(run([this](topscan::Run& r) {
        r.beforeStatement(somewhere);
        host.keyboardDevice.pressPause();
        r.beforeStatement(somewhere);
    }),
              130);
    EXPECT_EQ(out(), "*Unterbrochen*");
}

TEST_F(LifeCycleTest, EchoKeyTogglesThePrinterEcho)
{
    std::vector<bool> echo;
    run([&](topscan::Run& r) {
        // Each press takes effect at the next check: the first reading is false, the first press
        // makes the second true, the second press makes the third false. The last press has no
        // check after it.
        for (int i = 0; i < 3; ++i) {
            r.beforeStatement(somewhere);
            echo.push_back(r.console.printerEcho());
            host.keyboardDevice.pressEcho();
        }
    });
    EXPECT_EQ(echo, (std::vector<bool>{false, true, false}));
}

TEST_F(LifeCycleTest, RequestsAreActedOnInOrderEchoPauseBreak)
{
    onConsole();
    bool echoAtEnd = false;
    EXPECT_EQ(run([&](topscan::Run& r) {
        r.beforeStatement(somewhere);
        // The flags are reached after the first check has installed the hook. Setting the requests
        // together makes a single check deal with them, which is what puts their order to the
        // test.
        auto& flags = *host.keyboardDevice.flags;
        flags.echoRequest = flags.pauseRequest = flags.breakRequest = 1;
        flags.eventPending = 1;
        try {
            r.beforeStatement(somewhere);
        } catch (const RunEnded&) {
            // The echo state is read while the Run is still in reach. True here means the echo
            // request was handled before the break ended the run.
            echoAtEnd = r.console.printerEcho();
            // The end must travel on to runFromStartToExit; swallowed here, the program would
            // appear to return normally.
            throw;
        }
    }),
              130);
    EXPECT_TRUE(echoAtEnd);
    EXPECT_EQ(host.keyboardDevice.pauseWaits, 0) << "a break clears the pause it came with";
}

struct StartupCase {
    const char* name;
    // Applied to the fake machine before the run begins, so that the start already meets the
    // changed answers.
    std::function<void(testing::FakeMachine&)> setUp;
    std::string output;
    int exitCode;
    bool mainProgramRuns;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StartupCase. Failure messages then show the case's name instead of raw bytes.
void PrintTo(const StartupCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartupTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupTest, EndsAsTheTableSays)
{
    testing::FakeHost host;
    // With both handles on a terminal, a prompt would appear wherever the ending asks for one, so
    // rows without it also prove its absence.
    host.consoleDevice.inputIsTerminal = host.consoleDevice.outputIsTerminal = true;
    GetParam().setUp(host.machineServices);
    bool ran = false;
    int exitCode = runFromStartToExit(host, [&](topscan::Run& r) {
        r.beforeStatement(somewhere);
        ran = true;
    });
    EXPECT_EQ(host.consoleDevice.standardOutput, GetParam().output);
    EXPECT_EQ(exitCode, GetParam().exitCode);
    EXPECT_EQ(ran, GetParam().mainProgramRuns);
}

// Version 2.0 is refused and 2.10 runs, which fixes the limit; version 1.25 ends without a
// message. NoTextStorage alone reports a location and prompts, and its address is 0000:0000
// because no statement check has supplied one. The last lambda turns each row's name into part of
// the test name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, StartupTest,
    ::testing::Values(
        StartupCase{"Modern", [](auto&) {}, "", 0, true},
        StartupCase{"Version1ReturnsAtOnce", [](auto& m) { m.version = {1, 25}; }, "", 1, false},
        StartupCase{"Version200", [](auto& m) { m.version = {2, 0}; },
                    "\r\nDOS 2.10 oder h\x94here Version erforderlich\r\n", 1, false},
        StartupCase{"Version210Runs", [](auto& m) { m.version = {2, 10}; }, "", 0, true},
        StartupCase{"DataAreaDoesNotFit", [](auto& m) { m.dataAreaFitsAnswer = false; },
                    "\r\nSpeicherkapazit\x84t reicht nicht aus\r\n", 1, false},
        StartupCase{"FarMemoryNotEnough", [](auto& m) { m.farMemory = host::MemoryAnswer::notEnough; },
                    "\r\nDOS-Speicherbereich Fehler\r\n", 1, false},
        StartupCase{"FarMemoryBlocksDestroyed",
                    [](auto& m) { m.farMemory = host::MemoryAnswer::controlBlocksDestroyed; },
                    "\r\nDOS-Speicherbereich Fehler\r\n", 1, false},
        StartupCase{"FarMemoryOtherError", [](auto& m) { m.farMemory = host::MemoryAnswer::otherError; },
                    "\r\nFar Heap besch\x84" "digt\r\n", 1, false},
        StartupCase{"NoTextStorage", [](auto& m) { m.textStorage = 0; },
                    "\r\nSpeicherkapazit\x84t reicht nicht aus in Zeile Keine Zeilennummer in Modul TOPSCAN  an "
                    "Adresse 0000:0000\r\n" + keyPrompt,
                    7, false},
        StartupCase{"FloatingPointDoesNotStart", [](auto& m) { m.floatingPointStartsThatWork = 0; },
                    "\r\nLaufzeitfehler R6002\r\n- Gleitkomma nicht geladen\r\n", 255, false},
        StartupCase{"DivideFaultBeforeTheHandlers", [](auto& m) { m.divideFaultAtStart = true; },
                    "\r\nLaufzeitfehler R6003\r\n- Ganzzahl dividiert durch 0\r\n", 255, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace topscan
