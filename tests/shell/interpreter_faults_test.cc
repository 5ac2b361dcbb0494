// topscan-cmd where the system misbehaves: failed and interrupted calls injected with strace,
// signals landed at a chosen call, a file size limit. Each fault is made at a known point, so the
// outcome does not depend on the machine's speed.
#include "interpreter_process.h"

#include <csignal>
#include <cstdlib>
#include <random>
#include <set>

namespace topscan::shell {
namespace {

using testing::ProgramRun;
using testing::ProgramSurroundings;
using testing::readFile;
using testing::runInterpreter;
using testing::ScratchDirectory;
using testing::writeFile;
namespace fs = std::filesystem;

bool toolRuns(const char* versionCommand)
{
    return std::system(versionCommand) == 0;
}

// strace's own notes go to the same standard error as the program's messages.
std::string withoutStraceNotes(const std::string& errors)
{
    std::string kept;
    std::size_t start = 0;
    while (start < errors.size()) {
        std::size_t end = errors.find('\n', start);
        end = end == std::string::npos ? errors.size() : end + 1;
        if (errors.compare(start, 8, "strace: ") != 0)
            kept += errors.substr(start, end - start);
        start = end;
    }
    return kept;
}

std::string randomBytes(std::size_t size)
{
    std::mt19937 generator(13);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

std::set<std::string> namesIn(const fs::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

class InterpreterUnderStrace : public ::testing::Test {
protected:
    InterpreterUnderStrace()
    {
        fs::create_directory(scratch_.path() / "work");
        fs::current_path(scratch_.path() / "work");
        writeFile("a.txt", "alpha\r\n");
        fs::create_directory("sub");
        writeFile("sub/one.txt", "one\r\n");
        writeFile("big.bin", big_);
    }

    void SetUp() override
    {
        if (!toolRuns("strace -V >/dev/null 2>&1"))
            GTEST_SKIP() << "strace is not installed: the injected faults cannot be made here";
    }

    ProgramRun underStrace(const std::vector<std::string>& injections, const std::string& command,
                           std::vector<int> ignoredSignals = {}, const std::string& input = "")
    {
        // The leak checker of a sanitized build cannot work under ptrace.
        ProgramSurroundings surroundings{{"strace", "-f", "-qq", "-o", "../trace", "-E", "ASAN_OPTIONS=detect_leaks=0"},
                                         std::move(ignoredSignals)};
        surroundings.wrapper.insert(surroundings.wrapper.end(), injections.begin(), injections.end());
        ProgramRun run = runInterpreter(command.empty() ? std::vector<std::string>{} : std::vector<std::string>{"/C", command},
                                        input, surroundings);
        run.errors = withoutStraceNotes(run.errors);
        return run;
    }

    // The kernel's ways of copying refused, so the copy goes in reads and writes of 128 KiB and a
    // signal can be landed at the third write, with two chunks written.
    static std::vector<std::string> plainCopyWithSignalAtThirdWrite(const char* signal)
    {
        return {"-e", "inject=ioctl,copy_file_range:error=EXDEV", "-e",
                std::string("inject=write:signal=") + signal + ":when=3"};
    }

    ScratchDirectory scratch_;
    const std::string big_ = randomBytes(1 << 20);
};

// The second case fails the read that would have told the end of the directory: the entries read
// before it must not pass for the whole listing.
TEST_F(InterpreterUnderStrace, ADirectoryReadErrorEndsTheListingWithAFailure)
{
    const struct {
        const char* when;
        const char* command;
        const char* message;
    } cases[] = {
        {"1", "dir *.txt /b >list", "Fehler beim Lesen - .\r\n"},
        {"2", "dir *.txt /b >list", "Fehler beim Lesen - .\r\n"},
        {"1", "dir sub\\*.txt /b >list", "Fehler beim Lesen - sub/\r\n"},
        // "sub" names a directory: the current one is read to its end first (two reads), then sub.
        {"1", "dir sub >list", "Fehler beim Lesen - .\r\n"},
        {"3", "dir sub >list", "Fehler beim Lesen - sub/\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + ", failing read " + c.when);
        writeFile("list", "old listing");
        ProgramRun run = underStrace({"-e", std::string("inject=getdents64:error=EIO:when=") + c.when}, c.command);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_EQ(readFile("list"), "");
    }
}

// Each opening fails once with EINTR, as when a signal arrives at that moment; the command goes on
// as if nothing had happened.
TEST_F(InterpreterUnderStrace, AnInterruptedCallIsMadeAgain)
{
    const struct {
        const char* path;  // the call's path argument, as the interpreter gives it
        const char* command;
        const char* output;
        const char* file;
        const char* contents;
    } cases[] = {
        {"a.txt", "copy a.txt b.txt", "        1 Datei(en) kopiert\r\n", "b.txt", "alpha\r\n"},
        {"sub/", "copy a.txt sub\\b.txt", "        1 Datei(en) kopiert\r\n", "sub/b.txt", "alpha\r\n"},
        {"list", "dir a.txt /b >list", "", "list", "a.txt\r\n"},
        {"sub/", "dir sub\\*.txt /b >list", "", "list", "one.txt\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ProgramRun run = underStrace({"-P", c.path, "-e", "inject=openat:error=EINTR:when=1"}, c.command);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(readFile(c.file), c.contents);
        fs::remove(c.file);
    }
    // Every read of the source is interrupted once before it goes through.
    std::string source = fs::absolute("big.bin").string();
    ProgramRun run = underStrace({"-P", source, "-e", "inject=ioctl,copy_file_range:error=EXDEV", "-e",
                                  "inject=read:error=EINTR:when=1+2"},
                                 "copy big.bin copied.bin");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(readFile("copied.bin") == big_);
}

// Killed or stopped halfway through, a copy leaves neither a partial target nor a file of its own.
TEST_F(InterpreterUnderStrace, ACopyEndedBySignalLeavesNoPartialTargetAndNoStrayFile)
{
    const struct {
        const char* signal;
        int status;
        const char* errors;
    } signals[] = {
        {"SIGKILL", 1000 + SIGKILL, ""},
        {"SIGTERM", 1, "Befehl abgebrochen\r\n"},
        {"SIGHUP", 1, "Befehl abgebrochen\r\n"},
        {"SIGINT", 1, "Befehl abgebrochen\r\n"},
    };
    for (const auto& s : signals) {
        for (bool targetExists : {false, true}) {
            SCOPED_TRACE(std::string(s.signal) + (targetExists ? ", replacing a file" : ", new target"));
            fs::remove("target.bin");
            if (targetExists)
                writeFile("target.bin", "old");
            std::set<std::string> before = namesIn(".");
            ProgramRun run = underStrace(plainCopyWithSignalAtThirdWrite(s.signal), "copy big.bin target.bin");
            EXPECT_EQ(run.status, s.status);
            EXPECT_EQ(run.errors, s.errors);
            EXPECT_EQ(run.output, "");
            EXPECT_EQ(namesIn("."), before);
            if (targetExists) {
                EXPECT_EQ(readFile("target.bin"), "old");
            }
        }
    }
}

// Under nohup or as a background job the signals that were ignored at the start stay ignored: the
// same signal at the same moment then changes nothing.
TEST_F(InterpreterUnderStrace, SignalsIgnoredAtTheStartStayIgnored)
{
    for (auto [name, number] : {std::pair{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}}) {
        SCOPED_TRACE(name);
        fs::remove("target.bin");
        ProgramRun run = underStrace(plainCopyWithSignalAtThirdWrite(name), "copy big.bin target.bin", {number});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_TRUE(readFile("target.bin") == big_);
    }
}

// Reading command lines from standard input: a request to end stops the running command and reads
// no further line.
TEST_F(InterpreterUnderStrace, ARequestToEndAlsoEndsTheSession)
{
    ProgramRun run = underStrace(plainCopyWithSignalAtThirdWrite("SIGTERM"), "", {},
                                 "copy big.bin first.bin\ncopy a.txt second.txt\n");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.errors, "Befehl abgebrochen\r\n");
    EXPECT_FALSE(fs::exists("first.bin"));
    EXPECT_FALSE(fs::exists("second.txt"));
}

// The messages of a command go out together, and so does its output: two writes however many
// pieces there are.
TEST_F(InterpreterUnderStrace, ACommandWritesItsMessagesAndItsOutputInOneWriteEach)
{
    writeFile("b.txt", "b\r\n");
    ProgramRun run = underStrace({"-e", "trace=write"}, "dir *.zzz nodir\\*.txt a.txt *.yyy b.txt /b");
    EXPECT_EQ(run.output, "a.txt\r\nb.txt\r\n");
    EXPECT_EQ(run.errors, "Datei nicht gefunden - *.zzz\r\nPfad nicht gefunden - nodir\\*.txt\r\n"
                          "Datei nicht gefunden - *.yyy\r\n");
    std::string trace = readFile("../trace");
    auto writesTo = [&](const std::string& fd) {
        int count = 0;
        for (std::size_t at = trace.find("write(" + fd + ","); at != std::string::npos;
             at = trace.find("write(" + fd + ",", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(writesTo("1"), 1) << trace;
    EXPECT_EQ(writesTo("2"), 1) << trace;
}

// A write beyond the file size limit fails like a full disk, as a failed command, instead of
// killing the interpreter with SIGXFSZ.
TEST(InterpreterFileSizeLimit, AnOversizedCopyIsAFailedCommand)
{
    if (!toolRuns("prlimit --version >/dev/null 2>&1"))
        GTEST_SKIP() << "prlimit is not installed";
    ScratchDirectory scratch;
    fs::create_directory("work");
    fs::current_path("work");
    writeFile("big.bin", randomBytes(1 << 20));
    for (bool targetExists : {false, true}) {
        SCOPED_TRACE(targetExists ? "replacing a file" : "new target");
        if (targetExists)
            writeFile("target.bin", "old");
        std::set<std::string> before = namesIn(".");
        ProgramRun run = runInterpreter({"/C", "copy big.bin target.bin"}, "", {{"prlimit", "--fsize=262144"}, {}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "Zu wenig Speicherplatz auf dem Datentr\x84ger - target.bin\r\n");
        EXPECT_EQ(namesIn("."), before);
        if (targetExists) {
            EXPECT_EQ(readFile("target.bin"), "old");
        }
    }
}

}  // namespace
}  // namespace topscan::shell
