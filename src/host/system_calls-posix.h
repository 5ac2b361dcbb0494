// The program's only door to the POSIX system: one wrapper per call, used by the host and by the
// bundled interpreter alike. A call that a signal interrupts is made again in one place, so no
// caller writes that loop; a call that fails gives back the call's name and errno. The calls that
// need the terminal's own types are in terminal_calls-posix.h; nothing here needs a platform
// header, so the bundled interpreter includes none.
#pragma once

#include "host/call_result.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace topscan::host::posix {

using host::CallError;
using host::Done;
using host::Outcome;
using host::Result;

enum class FileKind { regular, directory, symbolicLink, characterDevice, other };

struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileKind kind = FileKind::other;
    std::uint32_t permissions = 0;  // the mode's lower twelve bits
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970
    std::uint64_t links = 1;    // the names the file has
    std::uint32_t owner = 0;    // the user the file belongs to
    std::uint64_t allocated = 0;  // the bytes the file system keeps for it; below `size` with holes

    bool isSameFileAs(const FileStatus& other) const { return device == other.device && inode == other.inode; }
};

// How a file is opened. Every descriptor is close-on-exec and never becomes a controlling terminal.
enum class OpenMode {
    // Read only and without waiting: a FIFO or device that changed places with a file must not block.
    readWithoutWaiting,
    // As readWithoutWaiting, and ELOOP when the name is a symbolic link.
    readWithoutWaitingNotThroughLink,
    createNew,  // write only; fails when anything exists under the name
    // Write only, and ELOOP when the name is a symbolic link: what a link points to is never
    // written through it.
    createOrTruncate,
    createOrAppend,  // as createOrTruncate, every write at the end
    // As createOrTruncate, but what is there stays until it is written over, and a FIFO without a
    // reader refuses (ENXIO) instead of waiting for one.
    createOrOverwrite,
    // Read and write, an existing file only, without waiting and not through a symbolic link
    // (ELOOP): a file to be compared and perhaps kept, which the opening shows writable.
    readAndWriteExisting,
    readDirectory,  // a directory, to hold (a lock) or to read
    readTerminal,   // a terminal such as /dev/tty, read the ordinary (waiting) way
};

Result<int> open(const std::string& path, OpenMode, std::uint32_t permissions = 0666);
// The same call with the flags as <fcntl.h> spells them, for openings that combine their own.
Result<int> openWithFlags(const std::string& path, int flags, std::uint32_t permissions = 0666);
// The name looked up in the open directory `directory` and nowhere else.
Result<int> openAt(int directory, const std::string& name, OpenMode, std::uint32_t permissions = 0666);
// Not made again after EINTR: the descriptor is released whatever close answers, and a second
// close could release a descriptor that another part of the program has been given meanwhile.
// EINTR is no failure.
Outcome close(int fd);
// What a read does when a signal interrupts it before any byte arrived: made again like every other
// call, or given back as EINTR, for a reader that a break should wake (the session's prompt).
enum class WhenInterrupted { retry, giveBack };

// 0 at the end of the input.
Result<std::size_t> read(int fd, std::span<char> buffer, WhenInterrupted = WhenInterrupted::retry);
// From `offset` on, leaving the file's position as it was; 0 at the end of the file.
Result<std::size_t> readAt(int fd, std::span<char> buffer, std::uint64_t offset);
// As readAt, but only what the page cache holds already: EAGAIN when the first bytes would have to
// come from the disk (fewer bytes than asked when only the first part is held). EOPNOTSUPP where
// the system or file system cannot read so.
Result<std::size_t> readAtIfCached(int fd, std::span<char> buffer, std::uint64_t offset);
// Asks the kernel to start reading the file's first `length` bytes into the page cache now, without
// waiting for them: a hint, whose refusal changes nothing.
Outcome adviseWillNeed(int fd, std::uint64_t length);
// To a pipe, a write hands over whole lines of at most PIPE_BUF bytes (it may store fewer bytes
// than asked). Once a signal has asked the process to end (ending_signal-posix.h), a write to
// anything but a regular file waits for room only while the reader takes something, two seconds
// at a time, and then fails with EAGAIN: the end must not wait for a reader that never comes.
Result<std::size_t> write(int fd, std::string_view bytes);
// Hands the rest over again after a short write; a write that stores nothing is ENOSPC. What was
// written before a failure stays written.
Outcome writeAll(int fd, std::string_view bytes);

enum class SeekFrom { start, current, end };
// The new position, counted from the file's start.
Result<std::int64_t> seek(int fd, std::int64_t offset, SeekFrom);
// Puts the file's position back to its start.
Outcome rewind(int fd);

Result<FileStatus> stat(const std::string& path);
// The name itself: a symbolic link is reported as one.
Result<FileStatus> lstat(const std::string& path);
Result<FileStatus> fstat(int fd);
// The name in the open directory `directory` itself: a symbolic link is reported as one.
Result<FileStatus> lstatAt(int directory, const std::string& name);
Outcome unlink(const std::string& path);
Outcome unlinkAt(int directory, const std::string& name);
Outcome rename(const std::string& from, const std::string& to);
Outcome fchmod(int fd, std::uint32_t permissions);
Outcome ftruncate(int fd, std::uint64_t length);
// Marks the file as read and written now.
Outcome touch(int fd);
// Clears the status flags an opening set (O_NONBLOCK among them): from now on the descriptor is
// read and written the ordinary, waiting way.
Outcome clearStatusFlags(int fd);
// An exclusive lock on the open file, taken without waiting: EWOULDBLOCK while another holds it.
Outcome lockExclusively(int fd);
// The child's pid when it changed state, 0 when WNOHANG found none; `options` and `status` as
// <sys/wait.h> spells them.
Result<int> waitpid(int child, int& status, int options);
// Waits until the process `child` has ended, without reaping it: for a child whose end waitpid
// cannot tell.
Outcome waitForProcessEnd(int child);

// A new file without a name in `directory` ("" for the current one), write only, that disappears
// with its descriptor unless `giveName` links it into place: a process killed in between leaves
// nothing behind. EOPNOTSUPP when the file system (or the system) cannot make one.
struct UnnamedFileNaming;
Result<int> openUnnamed(const std::string& directory, UnnamedFileNaming&);
// The same in the open directory `directory`.
Result<int> openUnnamedAt(int directory, UnnamedFileNaming&);
// How an unnamed file is given its name, as the naming learns it: by its descriptor where the
// system lets a process link a file it made itself, else through its /proc/self/fd entry. Whoever
// names many files keeps one, so that a way refused once is not asked again.
struct UnnamedFileNaming {
    bool byDescriptor = true;
    // Whether /proc/self/fd is there to name a file through; asked at the first unnamed file.
    std::optional<bool> procMounted;
};

// Gives the unnamed file `fd` the name `path`, in the directory it was made in; EEXIST when
// anything is there.
Outcome giveName(int fd, const std::string& path, UnnamedFileNaming&);
// The same for the name `name` in the open directory `directory`.
Outcome giveNameAt(int fd, int directory, const std::string& name, UnnamedFileNaming&);

// The process's umask, asked anew at each call: whoever needs it keeps what it was told.
std::uint32_t fileCreationMask();
// Whether this process may write the file at `path` (following a link), as an opening for
// writing would decide: its effective user and groups, a read-only file system.
bool mayWrite(const std::string& path);
// The same for the name `name` in the open directory `directory`.
bool mayWriteAt(int directory, const std::string& name);
// The largest file this process may write (RLIMIT_FSIZE), or the largest number when unlimited.
std::uint64_t fileSizeLimit();
// How many descriptors this process may have open at once (RLIMIT_NOFILE), or the largest number.
std::uint64_t descriptorLimit();
int processId();
// The user whose rights this process acts with.
std::uint32_t effectiveUser();
bool isTerminal(int fd);
// The local date and time of a moment in seconds since 1970; nullopt when it cannot be told.
std::optional<std::tm> localTime(std::int64_t when);
// "" when the current directory cannot be named.
std::string currentDirectory();

// Which kind of entry a directory record says it is; `unknown` when it does not tell (or it is a
// link), and a look at the entry itself must decide.
enum class EntryType { regular, directory, unknown, other };

struct DirectoryEntry {
    std::string_view name;  // valid until the next read from the same directory
    EntryType type;
};

// An open directory, read entry by entry.
class Directory {
public:
    static Result<Directory> open(const std::string& path);
    Directory(Directory&&) noexcept;
    Directory& operator=(Directory&&) noexcept;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory();

    // Nullopt at the end of the directory.
    Result<std::optional<DirectoryEntry>> next();
    // The status of an entry of this directory, following a symbolic link.
    Result<FileStatus> statusOf(std::string_view entryName);

private:
    explicit Directory(void* stream) : stream_(stream) {}
    void* stream_;  // DIR*, kept out of this header
};

// Moving a file's bytes with as little work as the kernel allows. `offered` says which kernel ways
// are worth trying between these two places and learns which the file systems turned down.
struct KernelCopyWays {
    bool reflink = true;
    bool rangeCopy = true;
};

enum class CopyMeans { kernelWhereOffered, readAndWriteOnly };

// Which end of a copy failed: the messages for a source that cannot be read and a target that
// cannot be written differ. A failed in-kernel copy counts as the target's.
enum class CopySide { source, target };

struct CopyError : CallError {
    CopySide side;
};

// The bytes that the target received.
using CopyOutcome = Result<std::uint64_t, CopyError>;

// Copies the source's bytes onto the target, which is cut to nothing first, keeping the source's
// holes: only the stretches that hold data are read and written (through `buffer`), and the target
// is given the source's length at the end, so a sparse file costs its data, not its length.
CopyOutcome copyKeepingHoles(int source, int target, std::span<char> buffer, void (*betweenChunks)());

// Copies the source's bytes onto the target from its start: a reflink, else the in-kernel copy, else plain
// reads and writes through `buffer`. A source of size 0 is read to its end (generated files have
// bytes although their size says 0). `betweenChunks` runs after every chunk and may throw to stop.
CopyOutcome copyContents(int source, std::uint64_t sourceSize, int target, std::span<char> buffer, CopyMeans,
                         KernelCopyWays& offered, void (*betweenChunks)());

enum class Signal { interrupt, terminate, hangUp };

// `handler` runs on the signal, without restarting the call that was interrupted (so that a break
// at the prompt gives a fresh one). A signal that was ignored when the process started (nohup, a
// background job) stays ignored.
void installHandler(Signal, void (*handler)(int));

// Called from a signal handler when a signal asks the process to end; the same flag that the
// program's key hook sets for the ending signals it records.
void noteEndingSignal();

// A write beyond the file size limit then fails with EFBIG like a full disk instead of killing the
// process.
void ignoreFileSizeLimitSignal();

}  // namespace topscan::host::posix
