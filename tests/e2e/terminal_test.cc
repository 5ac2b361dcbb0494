// The program on a real terminal: the break and pause keys typed into a tmux pane, the key prompt,
// the code page on the screen, and the terminal as the shell gets it back after each ending.
//
// To type a key at a known moment of a run, the run is held: either inside a command, by a
// command interpreter of the test's own that waits before one copy until the test lets it go on,
// or before its first console output, by stopping the terminal's output (Ctrl+S) before the run
// starts; the pause or break key then restarts the output, as the terminal does with IXON.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <csignal>
#include <optional>
#include <regex>

#include "e2e/e2e.h"
#include "support/process_state.h"
#include "support/tmux_session.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;
using testing::TmuxSession;
using testing::waitUntil;

const std::string keyPromptOnScreen = "Beliebige Taste zum Fortsetzen dr\xC3\xBC" "cken";
const std::string keyPromptBytes = "Beliebige Taste zum Fortsetzen dr\x81" "cken";
const std::string interrupted = "*Unterbrochen*";

// The state letter of /proc/<pid>/stat: R, S, T (stopped), Z; '?' once it is gone.
using testing::processState;

bool stillRunning(pid_t pid)
{
    char state = processState(pid);
    return state != '?' && state != 'Z';
}

// The pause waits for a key with the break key still raising its signal; the key prompt reads
// Ctrl+C as a key. Both read single keys without echo.
bool readsSingleKeys(const termios& settings)
{
    return (settings.c_lflag & (ICANON | ECHO)) == 0;
}
bool inPauseWait(const termios& settings)
{
    return readsSingleKeys(settings) && (settings.c_lflag & ISIG) != 0;
}
bool inKeyPrompt(const termios& settings)
{
    return readsSingleKeys(settings) && (settings.c_lflag & ISIG) == 0;
}

// Whether the process has a handler for `signalNumber` (its key hook is in place).
bool catches(pid_t pid, int signalNumber)
{
    std::string status = testing::readFile("/proc/" + std::to_string(pid) + "/status");
    std::size_t at = status.find("SigCgt:");
    if (at == std::string::npos)
        return false;
    unsigned long long caught = std::strtoull(status.c_str() + at + 7, nullptr, 16);
    return (caught & (1ULL << (signalNumber - 1))) != 0;
}

constexpr int fileCount = 200;
// The file before whose copy the holding interpreter waits.
constexpr int heldIndex = 100;
const std::string heldFile = "f100.txt";

std::string firstLineOf(int index)
{
    return "first line of file " + std::to_string(index) + " " + std::string(60, 'x') +
           std::string(static_cast<std::size_t>(index % 13), '.');
}

// How many whole summary lines `summary` holds, when it is exactly the first lines of a prefix
// of the listing; -1 otherwise.
int linesOfAPrefix(const std::string& summary)
{
    std::string expected;
    for (int i = 0; i <= fileCount; ++i) {
        if (expected == summary)
            return i;
        if (i < fileCount)
            expected += firstLineOf(i) + "\r\n";
    }
    return -1;
}

std::string wholeSummary()
{
    std::string all;
    for (int i = 0; i < fileCount; ++i)
        all += firstLineOf(i) + "\r\n";
    return all;
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TmuxSession::tmuxPath().empty())
            GTEST_SKIP() << "tmux is not installed";
        // Records its own process id, then becomes the program, so the test can watch it.
        dir.write("run-topscan", "echo $$ >topscan.pid\nexec '" + topscan + "' \"$@\"\n");
        // The same run with a command interpreter that holds before the copy of `heldFile`: it
        // says so with the file "held" and goes on once the file "go" appears.
        dir.write("holder", "#!/bin/sh\ncase \"$2\" in\n*'\"" + heldFile + "\"'*) : >held\n"
                            "  while [ ! -e go ]; do sleep 0.01; done ;;\nesac\nexec '" + topscanCmd + "' \"$@\"\n");
        ::chmod((dir / "holder").c_str(), 0755);
        dir.write("run-held", "COMSPEC=\"$PWD/holder\"; export COMSPEC\n. ./run-topscan\n");
        // A dumb terminal, of which the program asks nothing: an answer that came late would reach
        // the shell as typed keys. The test of the banner's column asks it.
        startTerminal("dumb", 100);
    }

    void startTerminal(const std::string& terminalType, int columns)
    {
        tmux.emplace(dir.path(),
                     std::vector<std::string>{"PATH=/usr/bin:/bin", "TERM=" + terminalType, "LANG=C.UTF-8",
                                              "HOME=" + dir.path().string()},
                     columns);
        ASSERT_TRUE(tmux->waitForScreen("$ ")) << tmux->screen();
    }

    void writeFiles()
    {
        char name[16];
        for (int i = 0; i < fileCount; ++i) {
            std::snprintf(name, sizeof name, "f%03d.txt", i);
            dir.write(name, firstLineOf(i) + "\r\nsecond line\r\n");
        }
    }

    enum class Job { foreground, background };

    // Types one command line: the terminal settings are taken before and after the program,
    // which runs with `arguments` (shell words) and `redirection`, and the exit status is shown.
    enum class Interpreter { bundled, holding };

    void start(const std::string& arguments, const std::string& redirection = "", Job job = Job::foreground,
               Interpreter interpreter = Interpreter::bundled)
    {
        std::remove((dir / "topscan.pid").c_str());
        std::remove((dir / "stty.after").c_str());
        exitsBefore_ = exitStatuses().size();
        std::string run = std::string(interpreter == Interpreter::holding ? "sh ./run-held " : "sh ./run-topscan ")
            + arguments + (redirection.empty() ? "" : " " + redirection);
        if (job == Job::background)
            run += " & wait $!";
        tmux->typeLine("stty -g >stty.before; " + run + "; echo \"[exit $?]\"; stty -g >stty.after");
    }

    // Types any command line and has the shell show its exit status, as `start` does.
    void typeCommand(const std::string& commandLine)
    {
        exitsBefore_ = exitStatuses().size();
        tmux->typeLine(commandLine + "; echo \"[exit $?]\"");
    }

    pid_t topscanPid()
    {
        std::string text;
        waitUntil([&] {
            text = dir.read("topscan.pid");
            return !text.empty() && text != "<missing>" && text.back() == '\n';
        });
        return static_cast<pid_t>(std::atoi(text.c_str()));
    }

    std::vector<int> exitStatuses()
    {
        static const std::regex marker(R"(\[exit ([0-9]+)\])");
        std::vector<int> found;
        std::string screen = tmux->screen();
        for (std::sregex_iterator at(screen.begin(), screen.end(), marker), end; at != end; ++at)
            found.push_back(std::stoi((*at)[1]));
        return found;
    }
    // The exit status of the program that `start` ran, once the shell has shown it.
    std::optional<int> exitStatus()
    {
        auto found = exitStatuses();
        if (found.size() <= exitsBefore_)
            return std::nullopt;
        return found[exitsBefore_];
    }
    std::optional<int> waitForExit()
    {
        waitUntil([&] { return exitStatus().has_value(); });
        return exitStatus();
    }

    // A run over all files with the holding interpreter, held before the copy of `heldFile`.
    pid_t startHeldInACommand(const std::string& redirection = "", Job job = Job::foreground)
    {
        start("'*.txt'", redirection, job, Interpreter::holding);
        pid_t pid = topscanPid();
        EXPECT_TRUE(waitUntil([&] { return dir.exists("held"); })) << tmux->screen();
        return pid;
    }
    void letTheCommandGoOn() { dir.write("go", ""); }

    // The summary lines a run held before the copy of `heldFile` has made: those of the files
    // before it.
    static int linesBeforeTheHeldFile() { return heldIndex; }

    // The shell got the terminal back as it was: the same settings, echo on, and no key left
    // over in front of what is typed next.
    void expectTerminalAsBefore()
    {
        ASSERT_TRUE(waitUntil([&] { return dir.exists("stty.after") && dir.read("stty.after").ends_with("\n"); }));
        EXPECT_EQ(dir.read("stty.after"), dir.read("stty.before"));
        std::string word = "typed-after-the-run-" + std::to_string(++typedAfter_);
        tmux->typeLine("echo " + word);
        EXPECT_TRUE(tmux->waitForScreen("$ echo " + word + "\n" + word + "\n")) << tmux->screen();
    }

    TemporaryDirectory dir;
    std::optional<TmuxSession> tmux;

private:
    std::size_t exitsBefore_ = 0;
    int typedAfter_ = 0;
};

TEST_F(TerminalTest, BreakKeyEndsTheRunWithItsFilesClosedAndWaitsForAKey)
{
    writeFiles();
    pid_t pid = startHeldInACommand();
    if (HasFatalFailure() || HasFailure())
        return;

    // The terminal sends the break to the interpreter, which it stops, and to the program, which
    // records it and ends the run at the statement check after the command.
    tmux->press("C-c");
    ASSERT_TRUE(tmux->waitForScreen(keyPromptOnScreen)) << tmux->screen();

    EXPECT_NE(tmux->screen().find(interrupted + "\n" + keyPromptOnScreen + "\n"), std::string::npos) << tmux->screen();
    EXPECT_TRUE(stillRunning(pid)) << "the prompt waits for a key";
    EXPECT_TRUE(inKeyPrompt(tmux->terminalSettings()));
    EXPECT_FALSE(exitStatus().has_value());
    EXPECT_EQ(linesOfAPrefix(dir.read("topscan.out")), linesBeforeTheHeldFile())
        << "whole first lines of the files before the stopped copy";

    tmux->press("x");
    EXPECT_EQ(waitForExit(), 130) << tmux->screen();
    expectTerminalAsBefore();
}

// Ctrl+\\ is the program's echo key: the terminal sends it to the interpreter that runs too, which
// must not die of it (losing its copy), and the program does not see it while a command runs.
TEST_F(TerminalTest, EchoKeyDuringAChildCommandKillsNothing)
{
    writeFiles();
    pid_t pid = startHeldInACommand();
    if (HasFatalFailure() || HasFailure())
        return;
    tmux->press("C-\\");
    // The key has reached the job once the terminal shows it; the interpreter still holds.
    EXPECT_TRUE(tmux->waitForScreen("^\\")) << tmux->screen();
    EXPECT_TRUE(stillRunning(pid));
    letTheCommandGoOn();
    EXPECT_EQ(waitForExit(), 0) << tmux->screen();
    EXPECT_EQ(dir.read("topscan.out"), wholeSummary());
    EXPECT_FALSE(dir.exists("core"));
    expectTerminalAsBefore();
}

// Where the cursor stands at start (here after the shell's printf) is asked of the terminal: a title
// that does not fit in the rest of the line starts on a new one, and one that fits stays on it.
class BannerColumnTest : public TerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(BannerColumnTest, TheTitleStartsOnANewLineOnlyWhereItDoesNotFitAfterWhatIsThere)
{
    startTerminal("screen", GetParam());
    ASSERT_TRUE(tmux->waitForScreen("$ ")) << tmux->screen();
    typeCommand("printf abc; sh ./run-topscan");
    EXPECT_EQ(waitForExit(), 0) << tmux->screen();
    // On 40 columns the title wraps after its 40th byte wherever it starts.
    const std::string title = "TopScan - sucht aus einer Dateiauswahl die 1. Zeilen heraus.";
    const std::string screen = tmux->screen();
    if (GetParam() < 63)
        EXPECT_NE(screen.find("\nabc\n" + title.substr(0, 40) + "\n"), std::string::npos) << screen;
    else
        EXPECT_NE(screen.find("\nabc" + title + "\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nSyntax: TopScan Filename(s) [n]\n"), std::string::npos) << screen;
    // Nothing of the answer is left over for the shell.
    tmux->typeLine("echo typed-after");
    EXPECT_TRUE(tmux->waitForScreen("$ echo typed-after\ntyped-after\n")) << tmux->screen();
}

INSTANTIATE_TEST_SUITE_P(Widths, BannerColumnTest, ::testing::Values(40, 80),
                         [](const auto& tested) { return std::to_string(tested.param) + "Columns"; });

// The key that ends a pause is consumed whole, also one that sends several bytes.
class PauseKeyTest : public TerminalTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PauseKeyTest, PauseKeyHoldsTheRunUntilAKeyThatIsConsumed)
{
    writeFiles();
    // With the terminal's output stopped the run holds in its first console output, after its
    // first statement check has put the key hook in place.
    tmux->press("C-s");
    start("'*.txt'");
    pid_t pid = topscanPid();
    ASSERT_TRUE(waitUntil([&] { return catches(pid, SIGTSTP); })) << "the key hook is in place";

    tmux->press("C-z");
    ASSERT_TRUE(waitUntil([&] { return inPauseWait(tmux->terminalSettings()); })) << tmux->screen();
    EXPECT_TRUE(stillRunning(pid));
    EXPECT_NE(dir.read("topscan.out"), wholeSummary()) << "held before the end";
    EXPECT_FALSE(exitStatus().has_value());

    tmux->press(GetParam());
    EXPECT_EQ(waitForExit(), 0) << tmux->screen();
    EXPECT_EQ(dir.read("topscan.out"), wholeSummary());
    std::string screen = tmux->screen();
    EXPECT_EQ(screen.find('q', screen.rfind("^Z")), std::string::npos) << "the key is not echoed:\n" << screen;
    // Nothing of the key is left over for the shell (expectTerminalAsBefore types after it).
    expectTerminalAsBefore();
}

INSTANTIATE_TEST_SUITE_P(Keys, PauseKeyTest, ::testing::Values("q", "Up", "F5", "M-x"),
                         [](const auto& tested) {
                             std::string name = tested.param;
                             return name == "M-x" ? std::string("AltX") : name;
                         });

// Keys typed while the run goes on are the shell's: a pause waits for a key behind them, takes
// that key alone and leaves them where they were; also more of them than a terminal's wait counts.
class TypeAheadTest : public TerminalTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(TypeAheadTest, KeysTypedBeforeAPauseStayForTheShell)
{
    writeFiles();
    tmux->press("C-s");
    start("'*.txt'");
    pid_t pid = topscanPid();
    ASSERT_TRUE(waitUntil([&] { return catches(pid, SIGTSTP); })) << "the key hook is in place";
    const std::string word = "kept-" + std::string(GetParam(), 'y');
    tmux->type("echo " + word);
    tmux->press("C-z");
    ASSERT_TRUE(waitUntil([&] { return inPauseWait(tmux->terminalSettings()); })) << tmux->screen();
    EXPECT_TRUE(stillRunning(pid)) << "what was typed before did not end the pause";
    EXPECT_FALSE(exitStatus().has_value());
    tmux->press("q");
    EXPECT_EQ(waitForExit(), 0) << tmux->screen();
    EXPECT_EQ(dir.read("topscan.out"), wholeSummary());
    tmux->typeLine("ahead");
    EXPECT_TRUE(tmux->waitForScreen("\n" + word + "ahead\n")) << tmux->screen();
}

INSTANTIATE_TEST_SUITE_P(Lengths, TypeAheadTest, ::testing::Values(std::size_t{0}, std::size_t{300}),
                         [](const auto& tested) { return "Plus" + std::to_string(tested.param); });

// nohup, or a trap of its own, keeps a hang-up from ending the run; a pause then has no terminal
// left to bring its key, and the run goes on as after one instead of waiting for ever.
TEST_F(TerminalTest, APauseWhoseTerminalIsClosedEndsAndTheRunFinishes)
{
    writeFiles();
    dir.write("run-immune", "trap '' HUP\n. ./run-topscan \"$@\"\n");
    tmux->press("C-s");
    tmux->typeLine("sh ./run-immune '*.txt'");
    pid_t pid = topscanPid();
    ASSERT_TRUE(waitUntil([&] { return catches(pid, SIGTSTP); })) << "the key hook is in place";
    tmux->press("C-z");
    ASSERT_TRUE(waitUntil([&] { return inPauseWait(tmux->terminalSettings()); })) << tmux->screen();
    tmux.reset();  // the terminal goes away
    EXPECT_TRUE(waitUntil([&] { return !stillRunning(pid); }, std::chrono::seconds(10)))
        << "state " << processState(pid);
    if (stillRunning(pid))
        ::kill(pid, SIGKILL);
    EXPECT_EQ(dir.read("topscan.out"), wholeSummary());
}

struct FailureCase {
    const char* name;
    std::string selection;  // as a shell word
    int exitCode;
    std::string reportOnScreen;
    std::string reportBytes;
    std::string key;  // answers the prompt

    friend void PrintTo(const FailureCase& failureCase, std::ostream* out) { *out << failureCase.name; }
};

class TerminalFailureTest : public TerminalTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TerminalFailureTest, OnTheTerminalTheReportIsFollowedByThePromptThatWaitsForAKey)
{
    start(GetParam().selection);
    pid_t pid = topscanPid();
    ASSERT_TRUE(tmux->waitForScreen(keyPromptOnScreen)) << tmux->screen();
    std::string screen = tmux->screen();
    std::size_t report = screen.find(GetParam().reportOnScreen);
    ASSERT_NE(report, std::string::npos) << screen;
    EXPECT_LT(report, screen.find(keyPromptOnScreen));
    EXPECT_TRUE(stillRunning(pid));
    EXPECT_TRUE(inKeyPrompt(tmux->terminalSettings()));
    EXPECT_FALSE(exitStatus().has_value());

    tmux->press(GetParam().key);
    EXPECT_EQ(waitForExit(), GetParam().exitCode) << tmux->screen();
    expectTerminalAsBefore();
}

TEST_P(TerminalFailureTest, WithStandardOutputRedirectedThereIsNoPrompt)
{
    start(GetParam().selection, ">out.log");
    EXPECT_EQ(waitForExit(), GetParam().exitCode) << tmux->screen();
    std::string out = dir.read("out.log");
    EXPECT_EQ(out.substr(0, bannerBytes.size()), bannerBytes);
    EXPECT_NE(out.find(GetParam().reportBytes), std::string::npos) << out;
    EXPECT_EQ(out.find(keyPromptBytes), std::string::npos) << out;
    expectTerminalAsBefore();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TerminalFailureTest,
    ::testing::Values(FailureCase{"SelectionThatWouldChangeTheCommand", "'*.txt & rm x'", 64,
                                  "Unzul\xC3\xA4ssiger Dateiname in Zeile", "Unzul\x84ssiger Dateiname in Zeile", "q"},
                      FailureCase{"CountBeyondSinglePrecision", "'a.txt [1e39]'", 6,
                                  "\xC3\x9C" "berlauf in Zeile", "\x9A" "berlauf in Zeile", "C-c"},
                      FailureCase{"AnsweredWithAnArrowKey", "'a|b'", 64, "Unzul\xC3\xA4ssiger Dateiname in Zeile",
                                  "Unzul\x84ssiger Dateiname in Zeile", "Up"},
                      // Flow control is off while the prompt waits: Ctrl+S and Ctrl+Q are keys.
                      FailureCase{"AnsweredWithControlS", "'a|b'", 64, "Unzul\xC3\xA4ssiger Dateiname in Zeile",
                                  "Unzul\x84ssiger Dateiname in Zeile", "C-s"},
                      FailureCase{"AnsweredWithControlQ", "'a|b'", 64, "Unzul\xC3\xA4ssiger Dateiname in Zeile",
                                  "Unzul\x84ssiger Dateiname in Zeile", "C-q"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(TerminalTest, CodePage437ReadsAsUtf8OnTheScreenAndStaysBytesInAFile)
{
    start("'a&b'");
    ASSERT_TRUE(tmux->waitForScreen(keyPromptOnScreen)) << tmux->screen();
    EXPECT_TRUE(tmux->waitForScreen("\nUnzul\xC3\xA4ssiger Dateiname in Zeile")) << tmux->screen();
    tmux->press("q");
    ASSERT_EQ(waitForExit(), 64);

    start("'a&b'", ">out.log");
    ASSERT_EQ(waitForExit(), 64);
    std::string out = dir.read("out.log");
    EXPECT_NE(out.find("\r\nUnzul\x84ssiger Dateiname in Zeile"), std::string::npos) << out;
    EXPECT_EQ(out.find("\xC3\xA4"), std::string::npos) << "nothing translated into a file";
    expectTerminalAsBefore();
}

TEST_F(TerminalTest, GermanHelpShowsEachUmlautOnceOnTheScreenAndInAPipe)
{
    // The terminal translates the program's code page 437; the help, already UTF-8 in a pipe,
    // must not be translated twice.
    typeCommand("LANG=de_DE.UTF-8 sh ./run-topscan --help");
    EXPECT_TRUE(tmux->waitForScreen("\nR\xC3\xBC" "ckgabewert: 0 fertig; 2 unvollst\xC3\xA4ndig")) << tmux->screen();
    ASSERT_EQ(waitForExit(), 0) << tmux->screen();
    typeCommand("LANG=de_DE.UTF-8 sh ./run-topscan --help | tail -n 3 | head -n 1 >piped.log");
    ASSERT_EQ(waitForExit(), 0) << tmux->screen();
    EXPECT_EQ(dir.read("piped.log"), "R\xC3\xBC" "ckgabewert: 0 fertig; 2 unvollst\xC3\xA4ndig (ein Befehl schlug fehl);\r\n");
}

TEST_F(TerminalTest, InterpreterMessagesReadAsUtf8OnTheScreenAndStayBytesInAFile)
{
    typeCommand("'" + topscanCmd + "' /C 'copy a b /a'");
    EXPECT_TRUE(tmux->waitForScreen("Ung\xC3\xBCltiger Schalter - /a")) << tmux->screen();
    ASSERT_TRUE(waitForExit().has_value()) << tmux->screen();

    typeCommand("'" + topscanCmd + "' /C 'copy a b /a' 2>err.log");
    ASSERT_TRUE(waitForExit().has_value()) << tmux->screen();
    EXPECT_EQ(dir.read("err.log"), "Ung\x81ltiger Schalter - /a\r\n");
}

TEST_F(TerminalTest, NormalEndGivesTheTerminalBackUntouched)
{
    dir.write("a.txt", "one\r\ntwo\r\n");
    start("'*.txt [2]'");
    EXPECT_EQ(waitForExit(), 0) << tmux->screen();
    EXPECT_EQ(dir.read("a.txt.lns"), "one\r\ntwo\r\n");
    EXPECT_EQ(tmux->screen().find(keyPromptOnScreen), std::string::npos);
    expectTerminalAsBefore();
}

// A job in the background may read the terminal's settings but not set them: the terminal
// would stop it until it is brought to the foreground.
TEST_F(TerminalTest, BackgroundRunEndsWithoutStoppingForTheTerminal)
{
    dir.write("a.txt", "one\r\n");
    start("'*.txt'", ">out.log", Job::background);
    pid_t pid = topscanPid();
    EXPECT_EQ(waitForExit(), 0) << "state " << processState(pid) << "\n" << tmux->screen();
    if (processState(pid) == 'T')
        ::kill(pid, SIGKILL);
    EXPECT_EQ(dir.read("out.log"), bannerBytes + copied);
    expectTerminalAsBefore();
}

// An end request while a command runs waits for the command, then ends the run like a break.
TEST_F(TerminalTest, EndRequestToABackgroundRunEndsItLikeABreak)
{
    writeFiles();
    pid_t pid = startHeldInACommand(">out.log", Job::background);
    if (HasFatalFailure() || HasFailure())
        return;

    ::kill(pid, SIGTERM);
    EXPECT_TRUE(stillRunning(pid)) << "the program does not die of it while the command runs";
    letTheCommandGoOn();
    bool ended = waitUntil([&] { return exitStatus().has_value() || processState(pid) == 'T'; });
    EXPECT_TRUE(ended);
    EXPECT_NE(processState(pid), 'T') << "stopped for the terminal";
    if (processState(pid) == 'T')
        ::kill(pid, SIGKILL);
    EXPECT_EQ(waitForExit(), 130) << tmux->screen();
    std::string out = dir.read("out.log");
    EXPECT_TRUE(out.ends_with(copied + interrupted)) << out;
    EXPECT_EQ(linesOfAPrefix(dir.read("topscan.out")), linesBeforeTheHeldFile());
    expectTerminalAsBefore();
}

// Whoever sends SIGTERM or SIGHUP (kill, timeout) waits for the program to end, not for a key: the
// run ends like a break on the terminal, without the prompt.
class EndSignalOnTheTerminalTest : public TerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndSignalOnTheTerminalTest, EndsTheRunWithoutThePrompt)
{
    writeFiles();
    pid_t pid = startHeldInACommand();
    if (HasFatalFailure() || HasFailure())
        return;
    ::kill(pid, GetParam());
    letTheCommandGoOn();
    EXPECT_EQ(waitForExit(), 130) << tmux->screen();
    std::string screen = tmux->screen();
    EXPECT_NE(screen.find(interrupted + "[exit 130]"), std::string::npos) << screen;
    EXPECT_EQ(screen.find(keyPromptOnScreen), std::string::npos) << screen;
    EXPECT_EQ(linesOfAPrefix(dir.read("topscan.out")), linesBeforeTheHeldFile());
    EXPECT_EQ(dir.read("topscan.sng"), dir.read(heldFile)) << "the command in progress was finished first";
    expectTerminalAsBefore();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalOnTheTerminalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& tested) { return std::string(tested.param == SIGTERM ? "Terminate" : "HangUp"); });

// A signal that ends the run ends the wait of the key prompt as a key would.
class PromptSignalTest : public TerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(PromptSignalTest, EndsTheWaitOfTheKeyPrompt)
{
    start("'*.txt & rm x'");
    pid_t pid = topscanPid();
    ASSERT_TRUE(tmux->waitForScreen(keyPromptOnScreen)) << tmux->screen();
    ASSERT_TRUE(waitUntil([&] { return inKeyPrompt(tmux->terminalSettings()); }));
    ::kill(pid, GetParam());
    EXPECT_EQ(waitForExit(), 64) << "the failure's own ending:\n" << tmux->screen();
    expectTerminalAsBefore();
}

INSTANTIATE_TEST_SUITE_P(Signals, PromptSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& tested) {
                             return std::string(tested.param == SIGTERM ? "Terminate" : tested.param == SIGHUP ? "HangUp" : "Interrupt");
                         });

// A background job would be stopped by reading the terminal: it shows no prompt.
TEST_F(TerminalTest, FailingBackgroundRunShowsNoPromptAndDoesNotStop)
{
    start("'*.txt & rm x'", "", Job::background);
    pid_t pid = topscanPid();
    bool ended = waitUntil([&] { return exitStatus().has_value() || processState(pid) == 'T'; });
    EXPECT_TRUE(ended);
    EXPECT_NE(processState(pid), 'T') << "stopped at the prompt";
    if (processState(pid) == 'T')
        ::kill(pid, SIGKILL);
    EXPECT_EQ(waitForExit(), 64) << tmux->screen();
    EXPECT_NE(tmux->screen().find("Unzul\xC3\xA4ssiger Dateiname in Zeile"), std::string::npos) << tmux->screen();
    EXPECT_EQ(tmux->screen().find(keyPromptOnScreen), std::string::npos) << tmux->screen();
    expectTerminalAsBefore();
}

}  // namespace
}  // namespace topscan::e2e
