// topscan-cmd as a tool of its own, run as its own process: write-protected targets and
// unreadable directories (as an unprivileged user), names in other letters, "?" and UTF-8, the
// forms of exit, what a refused command leaves behind, and a redirection that runs out of room.
#include "interpreter_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace topscan::shell {
namespace {

using testing::ProgramRun;
using testing::ProgramSurroundings;
using testing::readFile;
using testing::runInterpreter;
using testing::ScratchDirectory;
using testing::writeFile;
namespace fs = std::filesystem;

constexpr const char* copied = "        1 Datei(en) kopiert\r\n";

struct CommandCase {
    const char* command;
    int status;
    const char* output;
    const char* errors;
};

class InterpreterRules : public ::testing::Test {
protected:
    InterpreterRules()
    {
        fs::create_directory(scratch_.path() / "work");
        fs::current_path(scratch_.path() / "work");
        writeFile("ok.txt", "ok\r\n");
    }

    // Runs each case as `topscan-cmd /C COMMAND` and compares status, output and messages.
    void expectEach(const std::vector<CommandCase>& cases, const ProgramSurroundings& surroundings = {})
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command);
            ProgramRun run = runInterpreter({"/C", c.command}, "", surroundings);
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.output, c.output);
            EXPECT_EQ(run.errors, c.errors);
        }
    }

    ScratchDirectory scratch_;
};

// Tests run as root, who may write anything: these drop to an unprivileged user.
ProgramSurroundings asUnprivilegedUser()
{
    return ProgramSurroundings{{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, {}};
}

bool unprivilegedUserAvailable()
{
    return std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true >/dev/null 2>&1") == 0;
}

// As cp and cmd.exe do, a file the user may not write is not replaced by a copy; a directory that
// may be entered but not read still gives the files it holds by name, and one that may not be read
// is "access denied", not "not found".
TEST_F(InterpreterRules, AnUnprivilegedUserIsRefusedWhatHeMayNotWriteOrRead)
{
    if (!unprivilegedUserAvailable())
        GTEST_SKIP() << "setpriv cannot run a command as user 65534 here";
    fs::permissions(scratch_.path(), fs::perms(0755));
    ASSERT_EQ(::chown(".", 65534, 65534), 0);
    ASSERT_EQ(::chown("ok.txt", 65534, 65534), 0);
    writeFile("own-protected", "mine\r\n");
    ASSERT_EQ(::chown("own-protected", 65534, 65534), 0);
    ASSERT_EQ(::chmod("own-protected", 0444), 0);
    writeFile("roots-protected", "root's\r\n");
    ASSERT_EQ(::chmod("roots-protected", 0444), 0);
    writeFile("roots-readable", "root's\r\n");
    ASSERT_EQ(::chmod("roots-readable", 0644), 0);
    writeFile("same-bytes", "ok\r\n");  // would be kept, if it could be written
    ASSERT_EQ(::chown("same-bytes", 65534, 65534), 0);
    ASSERT_EQ(::chmod("same-bytes", 0444), 0);
    fs::create_directory("nolist");
    writeFile("nolist/f", "in nolist\r\n");
    fs::create_directory("nolist/sub");
    writeFile("nolist/sub/g", "in sub\r\n");
    ASSERT_EQ(::chmod("nolist", 0311), 0);
    fs::create_directory("noenter");
    writeFile("noenter/f", "in noenter\r\n");
    ASSERT_EQ(::chmod("noenter", 0600), 0);

    expectEach({
        {"copy ok.txt own-protected", 1, "", "Zugriff verweigert - own-protected\r\n"},
        {"copy ok.txt roots-protected", 1, "", "Zugriff verweigert - roots-protected\r\n"},
        {"copy ok.txt roots-readable", 1, "", "Zugriff verweigert - roots-readable\r\n"},
        {"copy ok.txt same-bytes", 1, "", "Zugriff verweigert - same-bytes\r\n"},
        {"dir ok.txt /b >own-protected", 1, "", "Zugriff verweigert - own-protected\r\n"},
        {"dir nolist /b", 1, "", "Zugriff verweigert - nolist/\r\n"},
        {"dir nolist\\*.txt /b", 1, "", "Zugriff verweigert - nolist/\r\n"},
        {"dir nolist/f /b", 0, "f\r\n", ""},
        {"dir nolist/sub /b", 0, "g\r\n", ""},
        {"dir nolist/missing /b", 1, "", "Datei nicht gefunden - nolist/missing\r\n"},
        {"dir noenter/f /b", 1, "", "Zugriff verweigert - noenter/\r\n"},
        {"copy nolist/f from-nolist", 0, copied, ""},
        {"copy nolist\\F from-nolist", 1, "", "Zugriff verweigert - nolist\\F\r\n"},
        {"copy noenter/f from-noenter", 1, "", "Zugriff verweigert - noenter/f\r\n"},
        {"copy ok.txt nolist/new", 1, "", "Zugriff verweigert - nolist/new\r\n"},
    }, asUnprivilegedUser());
    EXPECT_EQ(readFile("own-protected"), "mine\r\n");
    EXPECT_EQ(readFile("roots-protected"), "root's\r\n");
    EXPECT_EQ(readFile("roots-readable"), "root's\r\n");
    struct stat found;
    ASSERT_EQ(::stat("roots-protected", &found), 0);
    EXPECT_EQ(found.st_uid, 0u);
    EXPECT_EQ(readFile("from-nolist"), "in nolist\r\n");
    EXPECT_FALSE(fs::exists("from-noenter"));
    ASSERT_EQ(::chmod("nolist", 0755), 0);
    ASSERT_EQ(::chmod("noenter", 0755), 0);
}

// A copy finds its source, and the directories of source and target, as dir finds names: the exact
// name first, else the one that differs from it in case only. Several such names are ambiguous.
// Messages show the name as it was written, "\" and all.
TEST_F(InterpreterRules, CopyFindsNamesWithoutRegardToCase)
{
    writeFile("a.txt", "alpha\r\n");
    fs::create_directory("Sub");
    writeFile("Sub/S1.TXT", "s1\r\n");
    writeFile("X.txt", "upper\r\n");
    writeFile("x.TXT", "lower\r\n");
    fs::create_directory("Twin");
    fs::create_directory("TWIN");
    writeFile("Twin/f", "f\r\n");
    expectEach({
        {"copy A.TXT c1.txt", 0, copied, ""},
        {"copy sub\\s1.txt c2.txt", 0, copied, ""},
        {"copy SUB/S1.txt SUB\\copy.txt", 0, copied, ""},
        {"copy X.txt c3.txt", 0, copied, ""},
        {"copy x.txt c4.txt", 1, "", "Mehrdeutiger Dateiname - x.txt\r\n"},
        {"copy twin\\f c5.txt", 1, "", "Mehrdeutiger Dateiname - twin\\f\r\n"},
        {"copy sub\\missing.txt c6.txt", 1, "", "Datei nicht gefunden - sub\\missing.txt\r\n"},
        {"copy nodir\\a.txt c7.txt", 1, "", "Pfad nicht gefunden - nodir\\a.txt\r\n"},
        {"copy a.txt nodir\\c8.txt", 1, "", "Pfad nicht gefunden - nodir\\c8.txt\r\n"},
        {"copy a.txt sub", 0, copied, ""},
    });
    EXPECT_EQ(readFile("c1.txt"), "alpha\r\n");
    EXPECT_EQ(readFile("c2.txt"), "s1\r\n");
    EXPECT_EQ(readFile("Sub/copy.txt"), "s1\r\n");
    EXPECT_EQ(readFile("c3.txt"), "upper\r\n");
    EXPECT_FALSE(fs::exists("c4.txt"));
    EXPECT_FALSE(fs::exists("c5.txt"));
    // A target's own name is taken as written: only its directory part is looked for.
    EXPECT_EQ(readFile("sub", "(none)"), "alpha\r\n");
}

// Under a UTF-8 locale "?" is one character, one to four bytes; otherwise one byte.
TEST_F(InterpreterRules, AQuestionMarkMatchesOneCharacter)
{
    writeFile("\xC3\xA9", "e acute\r\n");
    writeFile("\xC3\x9F", "sharp s\r\n");
    writeFile("ab", "two letters\r\n");
    writeFile("\xF0\x9F\x98\x80.txt", "four bytes\r\n");
    writeFile("\xE2\x82\xAC\xE2\x82\xAC.txt", "two euros\r\n");
    const ProgramSurroundings utf8{{"env", "LC_ALL=C.UTF-8"}, {}};
    const ProgramSurroundings bytes{{"env", "LC_ALL=C"}, {}};
    const struct {
        const char* pattern;
        const ProgramSurroundings* locale;
        const char* listing;
    } cases[] = {
        {"?", &utf8, "\xC3\x9F\r\n\xC3\xA9\r\n"},
        {"??", &utf8, "ab\r\n"},
        {"??.*", &utf8, "ab\r\nok.txt\r\n\xE2\x82\xAC\xE2\x82\xAC.txt\r\n"},
        {"?.txt", &utf8, "\xF0\x9F\x98\x80.txt\r\n"},
        {"*?\xAC.txt", &utf8, ""},
        {"*\xE2\x82\xAC.txt", &utf8, "\xE2\x82\xAC\xE2\x82\xAC.txt\r\n"},
        {"?", &bytes, ""},
        {"??", &bytes, "ab\r\n\xC3\x9F\r\n\xC3\xA9\r\n"},
        {"????.txt", &bytes, "\xF0\x9F\x98\x80.txt\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + (c.locale == &utf8 ? " under UTF-8" : " under C"));
        ProgramRun run = runInterpreter({"/C", std::string("dir \"") + c.pattern + "\" /b"}, "", *c.locale);
        EXPECT_EQ(run.output, c.listing);
        EXPECT_EQ(run.status, *c.listing ? 0 : 1);
    }
}

// "exit" ends with the status it is given (0 to 255), alone with that of the command before; any
// other word after it is a syntax error, and the session goes on.
TEST_F(InterpreterRules, ExitEndsWithTheStatusItIsGiven)
{
    const struct {
        std::vector<std::string> arguments;
        const char* input;
        int status;
        const char* output;
        const char* errors;
    } cases[] = {
        {{"/C", "exit 5"}, "", 5, "", ""},
        {{"/C", "exit"}, "", 0, "", ""},
        {{"/C", "EXIT 0"}, "", 0, "", ""},
        {{"/C", "exit abc"}, "", 1, "", "Syntaxfehler\r\n"},
        {{}, "exit 3\n", 3, "", ""},
        {{}, "exit 255\r\ndir ok.txt /b\n", 255, "", ""},
        {{}, "copy missing.txt x\nexit\n", 1, "", "Datei nicht gefunden - missing.txt\r\n"},
        {{}, "copy missing.txt x\nexit 0\n", 0, "", "Datei nicht gefunden - missing.txt\r\n"},
        {{}, "exit 256\ndir ok.txt /b\n", 0, "ok.txt\r\n", "Syntaxfehler\r\n"},
        {{}, "exit /b 4\n", 1, "", "Syntaxfehler\r\n"},
        {{}, "exit 3 4\n", 1, "", "Syntaxfehler\r\n"},
        {{}, "exit -1\n", 1, "", "Syntaxfehler\r\n"},
        {{}, "Exit 7", 7, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string(c.input) : c.arguments.back());
        ProgramRun run = runInterpreter(c.arguments, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, c.errors);
    }
}

// A command that is refused for what its line says makes no redirection target; one that runs
// and finds nothing still leaves its target, empty. An unclosed quote is refused.
TEST_F(InterpreterRules, ARefusedCommandLeavesNoTarget)
{
    expectEach({
        {"copy \"ok.txt\" \"y", 1, "", "Syntaxfehler\r\n"},
        {"dir \"ok.txt /b >t1", 1, "", "Syntaxfehler\r\n"},
        {"dir /w >t2", 1, "", "Ung\x81ltiger Schalter - /w\r\n"},
        {"frob >t3", 1, "", "Befehl oder Dateiname nicht gefunden - frob\r\n"},
        {"copy >t4", 1, "", "Ung\x81ltige Anzahl von Parametern\r\n"},
        {"copy a b c >>t5", 1, "", "Ung\x81ltige Anzahl von Parametern\r\n"},
        {"exit abc >t6", 1, "", "Syntaxfehler\r\n"},
        {"dir missing.txt /b >t7", 1, "", "Datei nicht gefunden - missing.txt\r\n"},
    });
    for (const char* name : {"y", "t1", "t2", "t3", "t4", "t5", "t6"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::exists(name));
    }
    EXPECT_EQ(readFile("t7", "(none)"), "");
}

// A redirection that runs into a file-size limit says what a copy says, and takes back what it
// wrote: a new listing is removed, an appended one cut back to what the file held before.
TEST_F(InterpreterRules, ARedirectionOutOfRoomIsTakenBack)
{
    for (int i = 0; i < 40; ++i)
        writeFile("name-of-some-length-" + std::to_string(100 + i) + ".txt", "x");
    writeFile("kept-list", "before\r\n");
    const ProgramSurroundings limited{{"prlimit", "--fsize=200"}, {}};
    expectEach({
        {"dir *.txt /b >list", 1, "", "Zu wenig Speicherplatz auf dem Datentr\x84ger - list\r\n"},
        {"dir *.txt /b >>kept-list", 1, "", "Zu wenig Speicherplatz auf dem Datentr\x84ger - kept-list\r\n"},
        {"copy ok.txt copy.txt >said", 0, "", ""},
    }, limited);
    EXPECT_FALSE(fs::exists("list"));
    EXPECT_EQ(readFile("kept-list"), "before\r\n");
    EXPECT_EQ(readFile("said"), copied);
}

// A line is read in one pass however long it is, and one over 1 MiB is refused once it has been
// read to its end; the lines after it run.
TEST_F(InterpreterRules, AnOverlongLineIsASyntaxError)
{
    const std::string command = "dir ok.txt /b";
    const std::string longest = command + std::string((std::size_t{1} << 20) - command.size(), ' ');
    const struct {
        const char* title;
        std::string input;
        int status;
        const char* output;
        const char* errors;
    } cases[] = {
        {"64 MiB, then a command", std::string(std::size_t{64} << 20, 'a') + "\ndir ok.txt /b\n", 0, "ok.txt\r\n",
         "Syntaxfehler\r\n"},
        {"64 MiB without a line end", std::string(std::size_t{64} << 20, 'a'), 1, "", "Syntaxfehler\r\n"},
        {"exactly 1 MiB", longest + "\n", 0, "ok.txt\r\n", ""},
        {"1 MiB and a CR", longest + "\r\n", 0, "ok.txt\r\n", ""},
        {"one byte more", longest + " \n", 1, "", "Syntaxfehler\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ProgramRun run = runInterpreter({}, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, c.errors);
    }
}

// The umask the interpreter starts with narrows every copy, whatever was at the target before.
TEST_F(InterpreterRules, EveryTargetGetsTheSourcesBitsLessTheUmask)
{
    const ProgramSurroundings private077{{"sh", "-c", "umask 077; exec \"$0\" \"$@\""}, {}};
    const ProgramSurroundings usual022{{"sh", "-c", "umask 022; exec \"$0\" \"$@\""}, {}};
    const struct {
        mode_t source;
        const ProgramSurroundings* umask;
        mode_t expected;
    } cases[] = {
        {0644, &private077, 0600}, {0755, &private077, 0700}, {0640, &usual022, 0640},
        {0600, &usual022, 0600},   {06755, &usual022, 0755},  {0666, &usual022, 0644},
    };
    for (const auto& c : cases) {
        for (const char* before : {"", "other bytes\r\n", "ok\r\n"}) {
            SCOPED_TRACE("source " + std::to_string(c.source) + ", target before: " + before);
            fs::remove("target");
            if (*before) {
                writeFile("target", before);
                ASSERT_EQ(::chmod("target", 0666), 0);
            }
            ASSERT_EQ(::chmod("ok.txt", c.source), 0);
            ProgramRun run = runInterpreter({"/C", "copy ok.txt target"}, "", *c.umask);
            EXPECT_EQ(run.status, 0);
            struct stat found;
            ASSERT_EQ(::stat("target", &found), 0);
            EXPECT_EQ(found.st_mode & 07777, c.expected);
        }
    }
}

// A sparse file costs its data: the copy has the holes the source has, and the same bytes.
TEST_F(InterpreterRules, ACopyKeepsTheSourcesHoles)
{
    constexpr off_t length = off_t{100} << 30;
    constexpr off_t middle = off_t{50} << 30;
    {
        int fd = ::open("sparse.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, length), 0);
        ASSERT_EQ(::pwrite(fd, "start", 5, 0), 5);
        ASSERT_EQ(::pwrite(fd, "middle", 6, middle), 6);
        ::close(fd);
    }
    struct stat source;
    ASSERT_EQ(::stat("sparse.bin", &source), 0);
    if (source.st_blocks * 512 > (off_t{16} << 20))
        GTEST_SKIP() << "this file system keeps no holes";
    for (const char* target : {"copy.bin", "over-data.bin"}) {
        SCOPED_TRACE(target);
        if (std::string(target) == "over-data.bin")
            writeFile(target, std::string(1 << 20, 'x'));
        ProgramRun run = runInterpreter({"/C", std::string("copy sparse.bin ") + target}, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        struct stat copy;
        ASSERT_EQ(::stat(target, &copy), 0);
        EXPECT_EQ(copy.st_size, length);
        EXPECT_LE(copy.st_blocks, source.st_blocks + 2048) << "allocated bytes: " << copy.st_blocks * 512;
        int fd = ::open(target, O_RDONLY);
        ASSERT_GE(fd, 0);
        char bytes[16] = {};
        EXPECT_EQ(::pread(fd, bytes, 8, 0), 8);
        EXPECT_EQ(std::string(bytes, 8), std::string("start\0\0\0", 8));
        EXPECT_EQ(::pread(fd, bytes, 6, middle), 6);
        EXPECT_EQ(std::string(bytes, 6), "middle");
        EXPECT_EQ(::pread(fd, bytes, 4, length - 4), 4);
        EXPECT_EQ(std::string(bytes, 4), std::string(4, '\0'));
        ::close(fd);
    }
}

}  // namespace
}  // namespace topscan::shell
