#include "shell/copy_target.h"
#include "shell/interpreter.h"
#include "shell/interruption.h"
#include "shell_test_support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace topscan::shell {
namespace {

using testing::CapturedHandle;
using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;
namespace fs = std::filesystem;

constexpr const char* confirmation = "        1 Datei(en) kopiert\r\n";

std::string randomBytes(std::size_t size)
{
    std::mt19937 generator(26);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

int temporaryFilesIn(const fs::path& directory)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(directory))
        count += entry.path().filename().string().rfind(".topscan-cmd.", 0) == 0;
    return count;
}

mode_t currentUmask()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

class CopyCommand : public ::testing::Test {
protected:
    CopyCommand() { interruptionRequested = false; }
    ~CopyCommand() override { interruptionRequested = false; }

    void copy(const std::string& arguments, CommandTarget use = CommandTarget::keptWhole)
    {
        CapturedHandle output(1);
        CapturedHandle error(2);
        // A copy that waited on a FIFO or read a device endlessly would hang here; the alarm
        // turns that into a failed test run.
        ::alarm(60);
        status_ = runCommandText(session_, "copy " + arguments, use);
        ::alarm(0);
        errors_ = error.text();
        output_ = output.text();
    }

    ScratchDirectory scratch_;
    Session session_;
    int status_ = -1;
    std::string output_;
    std::string errors_;
};

TEST_F(CopyCommand, CopiesByteForByte)
{
    const std::string contents[] = {
        "",
        std::string("line 1\r\n\0\x1a" "after the end mark\x1a\r\n\xff", 32),
        randomBytes(3 << 20),
    };
    for (const auto& content : contents) {
        SCOPED_TRACE(content.size());
        writeFile("source.bin", content);
        for (const char* target : {"new.bin", "old.bin"}) {
            fs::remove("new.bin");
            writeFile("old.bin", std::string(5 << 20, 'o'));
            copy(std::string("source.bin ") + target);
            EXPECT_EQ(status_, 0);
            EXPECT_EQ(output_, confirmation);
            EXPECT_EQ(errors_, "");
            EXPECT_TRUE(readFile(target) == content);
        }
    }
    EXPECT_EQ(temporaryFilesIn("."), 0);
}

TEST_F(CopyCommand, TakesQuotedNamesAsTopScanBuildsThem)
{
    writeFile("MY FILE.TXT", "first\r\nsecond\r\n");
    copy("\"MY FILE.TXT\" topscan.sng");
    EXPECT_EQ(readFile("topscan.sng"), "first\r\nsecond\r\n");
    writeFile("topscan.ous", "first\r\n");
    copy("topscan.ous \"MY FILE.TXT.lns\"");
    EXPECT_EQ(readFile("MY FILE.TXT.lns"), "first\r\n");
    EXPECT_EQ(status_, 0);
}

TEST_F(CopyCommand, CopiesIntoANamedDirectory)
{
    writeFile("a.txt", "a");
    fs::create_directory("sub");
    copy("a.txt sub");
    EXPECT_EQ(readFile("sub/a.txt"), "a");
    copy("a.txt sub/");
    EXPECT_EQ(status_, 0);
}

TEST_F(CopyCommand, SendsTheConfirmationWhereItIsRedirected)
{
    writeFile("a.txt", "a");
    copy("a.txt b.txt >said");
    EXPECT_EQ(output_, "");
    EXPECT_EQ(readFile("said"), confirmation);
}

// As cp gives them: whatever the copy finds at its target (nothing, a file it replaces, one it
// keeps, a scratch file it writes over, and after a copy onto a new name), the target ends up with
// the source's permission bits less the umask and without the set-id bits.
TEST_F(CopyCommand, GivesEveryTargetTheSourcesBitsLessTheUmask)
{
    const struct {
        const char* title;
        const char* before;  // nullptr: nothing at the target
        mode_t beforeMode;
        CommandTarget use;
        bool afterAFreshCopy;
    } targets[] = {
        {"a new target", nullptr, 0, CommandTarget::keptWhole, false},
        {"a replaced target", "other bytes", 0666, CommandTarget::keptWhole, false},
        {"a kept target", "the source\r\n", 0666, CommandTarget::keptWhole, false},
        {"a kept target after a fresh copy", "the source\r\n", 0604, CommandTarget::keptWhole, true},
        {"a scratch target written over", "an earlier copy that was longer\r\n", 0666, CommandTarget::scratch, false},
        {"a new scratch target", nullptr, 0, CommandTarget::scratch, false},
    };
    int fresh = 0;
    for (mode_t sourceMode : {0600u, 0640u, 0644u, 0755u, 04755u, 02770u, 0666u}) {
        for (const auto& t : targets) {
            SCOPED_TRACE(std::string(t.title) + ", source mode " + std::to_string(sourceMode));
            writeFile("source.txt", "the source\r\n");
            ASSERT_EQ(::chmod("source.txt", sourceMode), 0);
            fs::remove("target");
            if (t.before) {
                writeFile("target", t.before);
                ASSERT_EQ(::chmod("target", t.beforeMode), 0);
            }
            if (t.afterAFreshCopy)
                copy("source.txt fresh" + std::to_string(++fresh));
            copy("source.txt target", t.use);
            EXPECT_EQ(status_, 0);
            EXPECT_EQ(readFile("target"), "the source\r\n");
            struct stat after;
            ASSERT_EQ(::stat("target", &after), 0);
            EXPECT_EQ(after.st_mode & 07777, sourceMode & 0777 & ~currentUmask());
        }
    }
}

struct RefusedCopy {
    const char* arguments;
    const char* message;
};

const RefusedCopy refusedCopies[] = {
    {"missing.txt target", "Datei nicht gefunden - missing.txt\r\n"},
    {"folder target", "Quelle ist ein Verzeichnis - folder\r\n"},
    {"fifo target", "Keine gew\x94hnliche Datei (Ger\x84t oder Pipe) - fifo\r\n"},
    {"\"/dev/zero\" target", "Keine gew\x94hnliche Datei (Ger\x84t oder Pipe) - /dev/zero\r\n"},
    {"target target", "Datei kann nicht auf sich selbst kopiert werden - target\r\n"},
    {"target ./target", "Datei kann nicht auf sich selbst kopiert werden - target\r\n"},
    {"hardlink target", "Datei kann nicht auf sich selbst kopiert werden - hardlink\r\n"},
    {"target .", "Datei kann nicht auf sich selbst kopiert werden - target\r\n"},
    {"a.txt fifo", "Keine gew\x94hnliche Datei (Ger\x84t oder Pipe) - fifo\r\n"},
    {"a.txt nodir/target", "Pfad nicht gefunden - nodir/target\r\n"},
    {"a.txt target /v", "Ung\x81ltiger Schalter - /v\r\n"},
    {"", "Ung\x81ltige Anzahl von Parametern\r\n"},
    {"a.txt target more", "Ung\x81ltige Anzahl von Parametern\r\n"},
};

TEST_F(CopyCommand, RefusesWithAMessageAndLeavesTheTargetAlone)
{
    writeFile("a.txt", "new");
    fs::create_directory("folder");
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    for (const auto& c : refusedCopies) {
        SCOPED_TRACE(c.arguments);
        writeFile("target", "old");
        fs::remove("hardlink");
        fs::create_hard_link("target", "hardlink");
        copy(c.arguments);
        EXPECT_NE(status_, 0);
        EXPECT_EQ(errors_, c.message);
        EXPECT_EQ(output_, "");
        EXPECT_EQ(readFile("target"), "old");
        EXPECT_TRUE(fs::is_fifo("fifo"));
        EXPECT_EQ(temporaryFilesIn("."), 0);
    }
}

// Ways to make the target's file system give out part way through a large copy.
struct HalfwayFailure {
    const char* name;
    // Prepares the failure for a target in `directory`; returns a reason when it cannot.
    std::function<std::string(const fs::path& directory)> setUp;
    std::function<void(const fs::path& directory)> tearDown;
};

void PrintTo(const HalfwayFailure* failure, std::ostream* out)
{
    *out << failure->name;
}

rlimit savedFileSizeLimit;

const HalfwayFailure halfwayFailures[] = {
    {"full file system",
     [](const fs::path& directory) -> std::string {
         return ::mount("topscan-test", directory.c_str(), "tmpfs", 0, "size=256k") == 0
                    ? std::string()
                    : std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
     },
     [](const fs::path& directory) { ::umount2(directory.c_str(), MNT_DETACH); }},
    {"file size limit",
     [](const fs::path&) -> std::string {
         std::signal(SIGXFSZ, SIG_IGN);
         ::getrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
         rlimit small = savedFileSizeLimit;
         small.rlim_cur = 256 << 10;
         return ::setrlimit(RLIMIT_FSIZE, &small) == 0 ? std::string() : std::string("setrlimit refused");
     },
     [](const fs::path&) {
         ::setrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
         std::signal(SIGXFSZ, SIG_DFL);
     }},
};

class CopyFailingHalfway : public CopyCommand, public ::testing::WithParamInterface<const HalfwayFailure*> {
protected:
    // A source too large for the failing directory, which is returned; skips when the failure
    // cannot be set up here.
    fs::path prepare()
    {
        writeFile("big.bin", randomBytes(1 << 20));
        fs::path directory = scratch_.path() / "failing";
        fs::create_directory(directory);
        if (std::string reason = GetParam()->setUp(directory); !reason.empty())
            skip(reason);
        return directory;
    }
    void skip(const std::string& reason) { GTEST_SKIP() << reason; }
};

TEST_P(CopyFailingHalfway, LeavesTheTargetUntouched)
{
    const HalfwayFailure& failure = *GetParam();
    fs::path directory = prepare();
    if (IsSkipped())
        return;
    writeFile(directory / "target", "old");
    std::string target = (directory / "target").string();
    copy("big.bin \"" + target + "\"");
    std::string left = readFile(directory / "target");
    int temporaries = temporaryFilesIn(directory);
    failure.tearDown(directory);
    EXPECT_EQ(left, "old");
    EXPECT_EQ(temporaries, 0);
    EXPECT_NE(status_, 0);
    EXPECT_EQ(errors_, "Zu wenig Speicherplatz auf dem Datentr\x84ger - " + target + "\r\n");
}

TEST_P(CopyFailingHalfway, LeavesNoNewTargetBehind)
{
    const HalfwayFailure& failure = *GetParam();
    fs::path directory = prepare();
    if (IsSkipped())
        return;
    std::string target = (directory / "fresh").string();
    copy("big.bin \"" + target + "\"");
    bool left = fs::exists(target);
    int temporaries = temporaryFilesIn(directory);
    failure.tearDown(directory);
    EXPECT_FALSE(left);
    EXPECT_EQ(temporaries, 0);
    EXPECT_NE(status_, 0);
    EXPECT_EQ(errors_, "Zu wenig Speicherplatz auf dem Datentr\x84ger - " + target + "\r\n");
}

// A scratch target is written over in place, so a failure part way leaves part of the new bytes
// in it: the copy removes it rather than leave it to be read.
TEST_P(CopyFailingHalfway, LeavesNoScratchTarget)
{
    const HalfwayFailure& failure = *GetParam();
    fs::path directory = prepare();
    if (IsSkipped())
        return;
    writeFile(directory / "scratch", "an earlier copy");
    std::string target = (directory / "scratch").string();
    copy("big.bin \"" + target + "\"", CommandTarget::scratch);
    bool left = fs::exists(target);
    failure.tearDown(directory);
    EXPECT_FALSE(left);
    EXPECT_NE(status_, 0);
    EXPECT_EQ(errors_, "Zu wenig Speicherplatz auf dem Datentr\x84ger - " + target + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, CopyFailingHalfway, ::testing::Values(&halfwayFailures[0], &halfwayFailures[1]),
                         [](const auto& tested) { return tested.index == 0 ? "FullFileSystem" : "FileSizeLimit"; });

// A copy from the program's own scratch file takes only a plain file of this user with one name:
// whatever else another user put at that name never reaches the target, which is left alone.
TEST_F(CopyCommand, FromOwnScratchTakesOnlyAPlainFileOfThisUser)
{
    const struct {
        const char* title;
        std::function<void()> plant;
        bool taken;
    } cases[] = {
        {"a file of this user", [] { writeFile("scratch", "own\r\n"); }, true},
        {"a file with a second name",
         [] {
             writeFile("scratch", "planted\r\n");
             ASSERT_EQ(::link("scratch", "second"), 0);
         },
         false},
        {"a link to a file of this user",
         [] {
             writeFile("elsewhere", "planted\r\n");
             ASSERT_EQ(::symlink("elsewhere", "scratch"), 0);
         },
         false},
        {"a file of another user",
         [] {
             writeFile("scratch", "planted\r\n");
             ASSERT_EQ(::chown("scratch", 65534, 65534), 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        for (const char* name : {"scratch", "second", "elsewhere", "target"})
            fs::remove(name);
        writeFile("target", "before\r\n");
        c.plant();
        if (::geteuid() != 0 && std::string(c.title) == "a file of another user")
            continue;  // only root can give a file away
        copy("scratch target", CommandTarget::keptWholeFromOwnScratch);
        if (c.taken) {
            EXPECT_EQ(status_, 0);
            EXPECT_EQ(readFile("target"), "own\r\n");
        } else {
            EXPECT_EQ(status_, 1);
            EXPECT_EQ(errors_, "Zugriff verweigert - scratch\r\n");
            EXPECT_EQ(readFile("target"), "before\r\n");
        }
    }
}

// A symbolic link planted at a target's name is replaced by a file of its own; what it points to,
// or would point to, stays as it was. A target ending in "/" still goes into a linked directory.
TEST_F(CopyCommand, ReplacesALinkAtTheTargetInsteadOfWritingThroughIt)
{
    writeFile("a.txt", "new\r\n");
    fs::create_directory("elsewhere");
    ASSERT_EQ(::mkfifo("elsewhere/fifo", 0644), 0);
    const struct {
        const char* pointsTo;
        const char* command;
        const char* contents;
    } cases[] = {
        {"elsewhere/victim", "copy a.txt link", "new\r\n"},
        {"elsewhere/missing", "copy a.txt link", "new\r\n"},
        {"elsewhere", "copy a.txt link", "new\r\n"},
        {"elsewhere/fifo", "copy a.txt link", "new\r\n"},
        {"a.txt", "copy a.txt link", "new\r\n"},
        {"elsewhere/victim", "copy a.txt link >said", "new\r\n"},
        {"elsewhere/victim", "dir a.txt /b >link", "a.txt\r\n"},
        {"elsewhere/victim", "dir a.txt /b >>link", "a.txt\r\n"},
        {"elsewhere/missing", "dir a.txt /b >link", "a.txt\r\n"},
        {"elsewhere/fifo", "dir a.txt /b >>link", "a.txt\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " with link to " + c.pointsTo);
        writeFile("elsewhere/victim", "victim\r\n");
        fs::remove("link");
        fs::create_symlink(fs::absolute(c.pointsTo), "link");
        CapturedHandle output(1);
        CapturedHandle error(2);
        ::alarm(60);  // a FIFO opened by mistake would wait here for ever
        EXPECT_EQ(runCommandText(session_, c.command), 0);
        ::alarm(0);
        EXPECT_EQ(error.text(), "");
        EXPECT_FALSE(fs::is_symlink("link"));
        EXPECT_EQ(readFile("link"), c.contents);
        EXPECT_EQ(readFile("elsewhere/victim"), "victim\r\n");
        EXPECT_FALSE(fs::exists("elsewhere/missing"));
        EXPECT_TRUE(fs::is_fifo("elsewhere/fifo"));
        EXPECT_EQ(readFile("a.txt"), "new\r\n");
    }
    fs::remove("link");
    fs::create_directory_symlink(fs::absolute("elsewhere"), "linkdir");
    copy("a.txt linkdir/");
    EXPECT_EQ(readFile("elsewhere/a.txt"), "new\r\n");
    EXPECT_TRUE(fs::is_symlink("linkdir"));
    EXPECT_EQ(temporaryFilesIn("."), 0);
    EXPECT_EQ(temporaryFilesIn("elsewhere"), 0);
}

// The file at a scratch target's name is written over, not replaced: it keeps its inode and mode,
// and holds exactly the source's bytes whether it was longer or shorter before.
TEST_F(CopyCommand, WritesOverAScratchTargetInPlace)
{
    const struct {
        const char* before;  // nullptr: no file yet
        std::string source;
    } cases[] = {
        {nullptr, "first\r\n"},
        {"a much longer earlier copy\r\nwith two lines\r\n", "short\r\n"},
        {"short\r\n", "a longer copy than the one before\r\n"},
        {"something\r\n", ""},
        {"small", randomBytes(300 << 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "no file yet");
        fs::remove("scratch");
        ino_t inodeBefore = 0;
        if (c.before) {
            writeFile("scratch", c.before);
            fs::permissions("scratch", fs::perms(0640));
            struct stat found;
            ASSERT_EQ(::stat("scratch", &found), 0);
            inodeBefore = found.st_ino;
        }
        writeFile("a.txt", c.source);
        copy("a.txt scratch", CommandTarget::scratch);
        EXPECT_EQ(status_, 0);
        EXPECT_EQ(output_, confirmation);
        EXPECT_EQ(readFile("scratch"), c.source);
        struct stat after;
        ASSERT_EQ(::stat("scratch", &after), 0);
        if (c.before) {
            EXPECT_EQ(after.st_ino, inodeBefore);
        }
        EXPECT_EQ(after.st_mode & 07777, 0666u & ~currentUmask());
    }
}

// What took a scratch target's name is never written through: a second name of the file keeps its
// bytes, a link's file stays as it was, a FIFO neither blocks the copy nor receives it.
TEST_F(CopyCommand, ReplacesWhatTookAScratchTargetsName)
{
    writeFile("a.txt", "new\r\n");
    fs::create_directory("elsewhere");
    ASSERT_EQ(::mkfifo("elsewhere/fifo", 0644), 0);
    const struct {
        const char* title;
        std::function<void()> plant;
    } cases[] = {
        {"a file with a second name", [] { writeFile("elsewhere/victim", "victim\r\n");
                                           fs::create_hard_link("elsewhere/victim", "scratch"); }},
        {"a link to a file", [] { fs::create_symlink(fs::absolute("elsewhere/victim"), "scratch"); }},
        {"a link to a FIFO", [] { fs::create_symlink(fs::absolute("elsewhere/fifo"), "scratch"); }},
        {"a FIFO", [] { ASSERT_EQ(::mkfifo("scratch", 0644), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        writeFile("elsewhere/victim", "victim\r\n");
        fs::remove("scratch");
        c.plant();
        copy("a.txt scratch", CommandTarget::scratch);
        EXPECT_EQ(status_, 0);
        EXPECT_EQ(errors_, "");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("scratch")));
        EXPECT_EQ(readFile("scratch"), "new\r\n");
        EXPECT_EQ(readFile("elsewhere/victim"), "victim\r\n");
        EXPECT_TRUE(fs::is_fifo("elsewhere/fifo"));
        EXPECT_EQ(temporaryFilesIn("."), 0);
    }
}

// An earlier copy at a scratch target's name must not pass for this one: a copy that is refused
// leaves nothing there, whatever stopped it. An ordinary target stays as it was.
TEST_F(CopyCommand, ARefusedCopyLeavesNoScratchTarget)
{
    writeFile("a.txt", "new\r\n");
    fs::create_directory("folder");
    const char* refused[] = {"missing.txt scratch", "folder scratch", "a.txt scratch /v"};
    for (const char* arguments : refused) {
        SCOPED_TRACE(arguments);
        writeFile("scratch", "an earlier copy");
        copy(arguments, CommandTarget::scratch);
        EXPECT_NE(status_, 0);
        EXPECT_NE(errors_, "");
        EXPECT_FALSE(fs::exists("scratch"));
        writeFile("scratch", "an earlier copy");
        copy(arguments);
        EXPECT_NE(status_, 0);
        EXPECT_EQ(readFile("scratch"), "an earlier copy");
    }
}

// A copy made again onto a target that holds the source's bytes already keeps that file and only
// marks it as written now; a target that differs, or whose file has a second name, is replaced.
TEST_F(CopyCommand, KeepsATargetThatHoldsTheSourceAlready)
{
    const std::string source = "line one\r\nline two\r\n";
    const struct {
        const char* title;
        std::string before;
        bool secondName;
        bool kept;
    } cases[] = {
        {"the same bytes", source, false, true},
        {"the same length, other bytes", "line one\r\nline 2!!\r\n", false, false},
        {"the same bytes under two names", source, true, false},
        {"a longer file that begins with them", source + "more\r\n", false, false},
    };
    writeFile("a.txt", source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove("target");
        fs::remove("second");
        writeFile("target", c.before);
        fs::permissions("target", fs::perms(0604));
        if (c.secondName)
            fs::create_hard_link("target", "second");
        const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
        fs::last_write_time("target", longAgo);
        struct stat before;
        ASSERT_EQ(::stat("target", &before), 0);
        copy("a.txt target");
        EXPECT_EQ(status_, 0);
        EXPECT_EQ(output_, confirmation);
        EXPECT_EQ(readFile("target"), source);
        struct stat after;
        ASSERT_EQ(::stat("target", &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
        EXPECT_EQ(after.st_mode & 07777, 0666u & ~currentUmask());
        EXPECT_GT(fs::last_write_time("target"), longAgo + std::chrono::hours(24 * 364));
        if (c.secondName) {
            EXPECT_EQ(readFile("second"), c.before);
        }
        EXPECT_EQ(temporaryFilesIn("."), 0);
    }
}

// A copy right after one that found no target makes its new file before it looks at the name;
// whatever it then finds there is treated as any copy treats it.
TEST_F(CopyCommand, ACopyAfterOneOntoANewNameStillSeesWhatIsAtItsTarget)
{
    writeFile("a.txt", "new\r\n");
    fs::create_directory("folder");
    writeFile("elsewhere", "victim\r\n");
    const unsigned newFileMode = 0666u & ~currentUmask();
    const struct {
        const char* title;
        std::function<void()> plant;
        const char* arguments;
        const char* errors;  // nullptr: the copy succeeds
        const char* copied;  // where the copy's bytes are then
        unsigned mode;       // of that file
    } cases[] = {
        {"a file to replace", [] { writeFile("target", "old"); fs::permissions("target", fs::perms(0600)); },
         "a.txt target", nullptr, "target", newFileMode},
        {"a link", [] { fs::create_symlink("elsewhere", "target"); }, "a.txt target", nullptr, "target", newFileMode},
        {"a directory", [] {}, "a.txt folder", nullptr, "folder/a.txt", newFileMode},
        {"the source itself", [] {}, "a.txt a.txt", "Datei kann nicht auf sich selbst kopiert werden - a.txt\r\n",
         "a.txt", 0},
    };
    int fresh = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove("target");
        fs::remove("folder/a.txt");
        c.plant();
        copy("a.txt fresh" + std::to_string(++fresh));
        ASSERT_EQ(status_, 0) << "the copy before finds no target";
        copy(c.arguments);
        EXPECT_EQ(status_ == 0, c.errors == nullptr);
        EXPECT_EQ(errors_, c.errors ? c.errors : "");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.copied)));
        EXPECT_EQ(readFile(c.copied), "new\r\n");
        EXPECT_EQ(readFile("elsewhere"), "victim\r\n");
        EXPECT_EQ(temporaryFilesIn("."), 0);
        struct stat copied;
        ASSERT_EQ(::stat(c.copied, &copied), 0);
        if (c.mode != 0) {
            EXPECT_EQ(copied.st_mode & 07777, c.mode);
        }
    }
}

// Where the file system cannot make an unnamed file, the copy goes to a hidden name beside the
// target, which only a completed copy puts in the target's place.
TEST_F(CopyCommand, AHiddenNameStandsInWhereNoUnnamedFileCanBeMade)
{
    for (TargetFound found : {TargetFound::nothing, TargetFound::fileToReplace}) {
        SCOPED_TRACE(found == TargetFound::nothing ? "new target" : "replacing a file");
        fs::remove("target");
        if (found == TargetFound::fileToReplace)
            writeFile("target", "old");
        {
            CopyTarget abandoned(session_.copies.targets, "target", "target", found, 0666 & ~currentUmask(), TargetCreation::hiddenName);
            ASSERT_TRUE(system::writeAll(abandoned.fd(), "partial"));
            EXPECT_EQ(temporaryFilesIn("."), 1);
        }
        EXPECT_EQ(temporaryFilesIn("."), 0);
        EXPECT_EQ(fs::exists("target"), found == TargetFound::fileToReplace);
        CopyTarget completed(session_.copies.targets, "target", "target", found, 0666 & ~currentUmask(), TargetCreation::hiddenName);
        ASSERT_TRUE(system::writeAll(completed.fd(), "whole"));
        completed.commit();
        EXPECT_EQ(readFile("target"), "whole");
        EXPECT_EQ(temporaryFilesIn("."), 0);
    }
}

TEST_F(CopyCommand, BreakKeyStopsWithoutAPartialTarget)
{
    writeFile("big.bin", randomBytes(1 << 20));
    writeFile("target", "old");
    interruptionRequested = true;
    copy("big.bin target");
    copy("big.bin fresh");
    EXPECT_NE(status_, 0);
    EXPECT_EQ(errors_, "Befehl abgebrochen\r\n");
    EXPECT_EQ(readFile("target"), "old");
    EXPECT_FALSE(fs::exists("fresh"));
    EXPECT_EQ(temporaryFilesIn("."), 0);
}

// TopScan's scratch copy is written over in place: a sparse source leaves no earlier byte behind
// in its holes, and the holes stay holes.
TEST_F(CopyCommand, AScratchTargetWrittenOverKeepsTheSourcesHoles)
{
    constexpr off_t length = off_t{100} << 30;
    {
        int fd = ::open("sparse.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, length), 0);
        ASSERT_EQ(::pwrite(fd, "end", 3, length - 3), 3);
        ::close(fd);
    }
    struct stat source;
    ASSERT_EQ(::stat("sparse.bin", &source), 0);
    if (source.st_blocks * 512 > (off_t{16} << 20))
        GTEST_SKIP() << "this file system keeps no holes";
    writeFile("scratch", std::string(1 << 20, 'x'));
    copy("sparse.bin scratch", CommandTarget::scratch);
    EXPECT_EQ(status_, 0);
    struct stat copy;
    ASSERT_EQ(::stat("scratch", &copy), 0);
    EXPECT_EQ(copy.st_size, length);
    EXPECT_LE(copy.st_blocks, source.st_blocks + 2048);
    std::ifstream in("scratch", std::ios::binary);
    std::string start(16, '?');
    in.read(start.data(), 16);
    EXPECT_EQ(start, std::string(16, '\0'));
}

}  // namespace
}  // namespace topscan::shell
