/*
 * Wraps the Linux system calls so that a failure comes back as a value, the call's name with its
 * errno, instead of -1. Most calls pass through `retried`, which hides interruptions; closing,
 * `ppoll` and a read that asks for it treat EINTR in their own way. Descriptors are plain numbers
 * that the caller closes, while a `Directory` owns its stream and the descriptor under it. Two
 * small state objects belong to the caller and carry what was learnt from one call to the next:
 * `UnnamedFileNaming` for making a file first and naming it later, `KernelCopyWays` for the ways
 * of copying that were refused.
 */
#include "host/system_calls-posix.h"

#include "host/ending_signal-posix.h"
#include "host/reader_write-posix.h"
#include "host/terminal_calls-posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace topscan::host::posix {

namespace {

// The one place where an interrupted call is made again. `call` returns -1 with errno set on
// failure, as the system calls do. A write too is made again: once the process is ending, it
// waits for a reader only a bounded time (reader_write-posix.h).
template <typename Call>
auto retried(Call call)
{
    // errno is left as the last attempt set it, so the caller can read it right after. Repeating a
    // read or write loses nothing: one that had moved some bytes before the signal returns their
    // count, not EINTR.
    while (true) {
        auto answer = call();
        if (answer != -1 || errno != EINTR)
            return answer;
    }
}

// The status of a call that answers 0 or -1 with errno.
template <typename Call>
Outcome statusOf(std::string_view name, Call call)
{
    if (retried(call) != 0)
        return CallError{name, errno};
    return Done{};
}

// To be called before anything else that may change errno, a `::close` on the error path included.
CallError lastError(std::string_view call)
{
    return CallError{call, errno};
}

// Sockets, FIFOs and block devices come out as `other`. A symbolic link shows up just where the
// status was taken without following it, as `lstat` and `lstatAt` do.
FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::regular;
    if (S_ISDIR(mode))
        return FileKind::directory;
    if (S_ISLNK(mode))
        return FileKind::symbolicLink;
    if (S_ISCHR(mode))
        return FileKind::characterDevice;
    return FileKind::other;
}

FileStatus statusFrom(const struct stat& found)
{
    FileStatus status;
    status.device = static_cast<std::uint64_t>(found.st_dev);
    status.inode = static_cast<std::uint64_t>(found.st_ino);
    status.kind = kindOf(found.st_mode);
    // Keeps the set-user-ID, set-group-ID and sticky bits beside the nine access bits and drops
    // the file type: 0100644 becomes 0644.
    status.permissions = static_cast<std::uint32_t>(found.st_mode & 07777);
    status.size = static_cast<std::uint64_t>(found.st_size);
    status.modified = static_cast<std::int64_t>(found.st_mtime);
    status.links = static_cast<std::uint64_t>(found.st_nlink);
    status.owner = static_cast<std::uint32_t>(found.st_uid);
    // st_blocks counts units of 512 bytes whatever the block size of the file system: 8 blocks are
    // 4096 bytes. For a file with holes this can be less than `size`.
    status.allocated = static_cast<std::uint64_t>(found.st_blocks) * 512;
    return status;
}

int flagsFor(OpenMode mode)
{
    // O_CLOEXEC keeps the descriptor out of programs started later; O_NOCTTY keeps an opened
    // terminal from becoming the controlling one.
    constexpr int always = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang. The flag stays on the
    // descriptor and makes later reads answer EAGAIN until `clearStatusFlags` removes it.
    case OpenMode::readWithoutWaiting:
        return always | O_RDONLY | O_NONBLOCK;
    case OpenMode::readWithoutWaitingNotThroughLink:
        return always | O_RDONLY | O_NONBLOCK | O_NOFOLLOW;
    // O_EXCL fails with EEXIST for any existing name, a dangling symbolic link too, so O_NOFOLLOW
    // is not needed here.
    case OpenMode::createNew:
        return always | O_WRONLY | O_CREAT | O_EXCL;
    // O_NOFOLLOW refuses a link as the last part of the path (ELOOP); links in the directories
    // before it are still followed.
    case OpenMode::createOrTruncate:
        return always | O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
    case OpenMode::createOrAppend:
        return always | O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW;
    // There is no O_TRUNC: the old bytes stay until they are written over, and whatever lies
    // beyond the new end has to be cut off separately. With O_NONBLOCK a FIFO without a reader
    // fails with ENXIO instead of waiting.
    case OpenMode::createOrOverwrite:
        return always | O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK;
    case OpenMode::readAndWriteExisting:
        return always | O_RDWR | O_NONBLOCK | O_NOFOLLOW;
    case OpenMode::readDirectory:
        return always | O_RDONLY | O_DIRECTORY;
    case OpenMode::readTerminal:
        return always | O_RDONLY;
    }
    // Reached for a value outside the enumeration.
    return always | O_RDONLY;
}

DIR* asStream(void* stream)
{
    return static_cast<DIR*>(stream);
}

}  // namespace

Result<int> open(const std::string& path, OpenMode mode, std::uint32_t permissions)
{
    return openWithFlags(path, flagsFor(mode), permissions);
}

// Takes the flags as they are, without the O_CLOEXEC and O_NOCTTY that `flagsFor` adds. The
// permissions count when a file is created, and the process's umask is taken off them.
Result<int> openWithFlags(const std::string& path, int flags, std::uint32_t permissions)
{
    int fd = retried([&] { return ::open(path.c_str(), flags, static_cast<mode_t>(permissions)); });
    if (fd < 0)
        return lastError("open");
    return fd;
}

Result<int> openAt(int directory, const std::string& name, OpenMode mode, std::uint32_t permissions)
{
    int fd = retried([&] { return ::openat(directory, name.c_str(), flagsFor(mode), static_cast<mode_t>(permissions)); });
    if (fd < 0)
        return lastError("openat");
    return fd;
}

Outcome close(int fd)
{
    // Not made again after EINTR: on Linux the descriptor is gone either way, and a second close
    // could close a descriptor that another thread has just been given.
    if (::close(fd) != 0 && errno != EINTR)
        return lastError("close");
    return Done{};
}

// An answer of 0 is the end of the file, or an empty buffer. Unless `retry` is asked for, a signal
// ends the wait and the caller gets EINTR as an error.
Result<std::size_t> read(int fd, std::span<char> buffer, WhenInterrupted whenInterrupted)
{
    ssize_t got = whenInterrupted == WhenInterrupted::retry
                      ? retried([&] { return ::read(fd, buffer.data(), buffer.size()); })
                      : ::read(fd, buffer.data(), buffer.size());
    if (got < 0)
        return lastError("read");
    return static_cast<std::size_t>(got);
}

// RWF_NOWAIT hands over what is already in memory and fails with EAGAIN when that is nothing. A
// short count is therefore no sign of the end of the file. The file position does not move.
Result<std::size_t> readAtIfCached(int fd, std::span<char> buffer, std::uint64_t offset)
{
    struct iovec piece {buffer.data(), buffer.size()};
    ssize_t got = retried([&] { return ::preadv2(fd, &piece, 1, static_cast<off_t>(offset), RWF_NOWAIT); });
    if (got < 0)
        return lastError("preadv2");
    return static_cast<std::size_t>(got);
}

Outcome adviseWillNeed(int fd, std::uint64_t length)
{
    // posix_fadvise returns its error number and does not set errno, so neither `statusOf` nor
    // `lastError` would report it rightly. A length of 0 means up to the end of the file.
    const int refused = ::posix_fadvise(fd, 0, static_cast<off_t>(length), POSIX_FADV_WILLNEED);
    if (refused != 0)
        return CallError{"posix_fadvise", refused};
    return Done{};
}

Result<std::size_t> readAt(int fd, std::span<char> buffer, std::uint64_t offset)
{
    ssize_t got = retried([&] { return ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset)); });
    if (got < 0)
        return lastError("pread");
    return static_cast<std::size_t>(got);
}

// May hand over fewer bytes than given, since a pipe gets whole lines at a time; `writeAll` goes
// on with the rest.
Result<std::size_t> write(int fd, std::string_view bytes)
{
    ssize_t written = retried([&] { return writeToAReader(fd, bytes); });
    if (written < 0)
        return lastError("write");
    return static_cast<std::size_t>(written);
}

// After an error some of the bytes may already be out; the answer does not say how many.
Outcome writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto written = write(fd, bytes);
        if (!written)
            return written.error();
        // A write that takes nothing would keep this loop turning for ever, so it is reported as a
        // full disk.
        if (written.value() == 0)
            return CallError{"write", ENOSPC};
        bytes.remove_prefix(written.value());
    }
    return Done{};
}

// Follows symbolic links: the status is the target's, and a dangling link gives ENOENT.
Result<FileStatus> stat(const std::string& path)
{
    struct stat found;
    if (retried([&] { return ::stat(path.c_str(), &found); }) != 0)
        return lastError("stat");
    return statusFrom(found);
}

Result<FileStatus> fstat(int fd)
{
    struct stat found;
    if (retried([&] { return ::fstat(fd, &found); }) != 0)
        return lastError("fstat");
    return statusFrom(found);
}

Result<FileStatus> lstat(const std::string& path)
{
    struct stat found;
    if (retried([&] { return ::lstat(path.c_str(), &found); }) != 0)
        return lastError("lstat");
    return statusFrom(found);
}

Result<FileStatus> lstatAt(int directory, const std::string& name)
{
    struct stat found;
    if (retried([&] { return ::fstatat(directory, name.c_str(), &found, AT_SYMLINK_NOFOLLOW); }) != 0)
        return lastError("fstatat");
    return statusFrom(found);
}

Outcome unlink(const std::string& path)
{
    return statusOf("unlink", [&] { return ::unlink(path.c_str()); });
}

Outcome unlinkAt(int directory, const std::string& name)
{
    // With flags 0 a directory is refused; removing one would take AT_REMOVEDIR.
    return statusOf("unlinkat", [&] { return ::unlinkat(directory, name.c_str(), 0); });
}

// An existing `to` is replaced in one step. Names on different file systems fail with EXDEV.
Outcome rename(const std::string& from, const std::string& to)
{
    return statusOf("rename", [&] { return ::rename(from.c_str(), to.c_str()); });
}

Outcome fchmod(int fd, std::uint32_t permissions)
{
    return statusOf("fchmod", [&] { return ::fchmod(fd, static_cast<mode_t>(permissions)); });
}

Outcome ftruncate(int fd, std::uint64_t length)
{
    return statusOf("ftruncate", [&] { return ::ftruncate(fd, static_cast<off_t>(length)); });
}

// The answer is the new position from the start of the file: -10 from the end of a 100-byte file
// gives 90.
Result<std::int64_t> seek(int fd, std::int64_t offset, SeekFrom from)
{
    const int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
    const off_t position = retried([&] { return ::lseek(fd, static_cast<off_t>(offset), whence); });
    if (position < 0)
        return lastError("lseek");
    return static_cast<std::int64_t>(position);
}

Outcome rewind(int fd)
{
    const auto position = seek(fd, 0, SeekFrom::start);
    if (!position)
        return position.error();
    return Done{};
}

// Clears O_NONBLOCK and also O_APPEND; the access mode and close-on-exec are not status flags and
// stay. The flags belong to the open file, so duplicates of the descriptor see the change too.
Outcome clearStatusFlags(int fd)
{
    return statusOf("fcntl", [&] { return ::fcntl(fd, F_SETFL, 0); });
}

// Does not wait: a lock held through another open of the file gives EWOULDBLOCK. The lock goes
// when the last duplicate of this descriptor is closed.
Outcome lockExclusively(int fd)
{
    return statusOf("flock", [&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
}

static_assert(sizeof(pid_t) == sizeof(int));

// With WNOHANG an answer of 0 means that no child has changed yet, and `status` then says nothing.
Result<int> waitpid(int child, int& status, int options)
{
    const pid_t changed = retried([&] { return ::waitpid(static_cast<pid_t>(child), &status, options); });
    if (changed < 0)
        return lastError("waitpid");
    return static_cast<int>(changed);
}

// Waits without a time limit but does not collect the child: its exit status is still there for
// `waitpid`, and it stays a zombie until that is called.
Outcome waitForProcessEnd(int child)
{
#ifdef SYS_pidfd_open
    const long handle = ::syscall(SYS_pidfd_open, static_cast<pid_t>(child), 0);
    if (handle < 0)
        return lastError("pidfd_open");
    const int fd = static_cast<int>(handle);
    // A process descriptor becomes readable when the process ends.
    pollfd ended{fd, POLLIN, 0};
    const int ready = retried([&] { return ::poll(&ended, 1, -1); });
    // Saved here because the close that follows may change errno.
    const int pollError = errno;
    ::close(fd);
    if (ready < 0)
        return CallError{"poll", pollError};
    return Done{};
#else
    // The same error a kernel without the call gives, so callers have one case to handle.
    return CallError{"pidfd_open", ENOSYS};
#endif
}

Outcome tcsetattr(int descriptor, int when, const termios& settings)
{
    return statusOf("tcsetattr", [&] { return ::tcsetattr(descriptor, when, &settings); });
}

Outcome tcflush(int descriptor, int queue)
{
    return statusOf("tcflush", [&] { return ::tcflush(descriptor, queue); });
}

// Not made again after EINTR: the mask is swapped in for just the length of the wait, and a signal
// it lets through has to bring the caller back. A null mask leaves the current one in force.
Result<int> ppoll(pollfd* descriptors, nfds_t count, const sigset_t* maskWhileWaiting)
{
    const int ready = ::ppoll(descriptors, count, nullptr, maskWhileWaiting);
    if (ready < 0)
        return lastError("ppoll");
    return ready;
}

// Null times set both the access and the modification time to now.
Outcome touch(int fd)
{
    return statusOf("futimens", [&] { return ::futimens(fd, nullptr); });
}

namespace {

// An unnamed file is named by its descriptor where the system lets a process link a file it made
// itself (Linux 6.10 on; before, that needs a privilege and fails with ENOENT), else through its
// /proc/self/fd entry, which costs a walk through /proc for each file. Without /proc the
// descriptor way is not counted on.
std::string procPathOf(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Looks for /proc once per `naming` object and remembers a "no" as well as a "yes".
bool unnamedFilesCanBeNamed(UnnamedFileNaming& naming)
{
    if (!naming.procMounted)
        naming.procMounted = ::access("/proc/self/fd", X_OK) == 0;
    return *naming.procMounted;
}

}  // namespace

namespace {

// `path` in the directory `at` (AT_FDCWD: the current one): the directory an unnamed file is made in.
Result<int> openUnnamedIn(int at, const char* path, UnnamedFileNaming& naming)
{
    // Asked before the file is made, since a file that cannot be named later would be lost with
    // its contents. EOPNOTSUPP is the one answer for "no unnamed files here".
    if (!unnamedFilesCanBeNamed(naming))
        return CallError{"openat", EOPNOTSUPP};
    // Leaving out O_EXCL is what allows the file to be linked later. Until then it has no name and
    // vanishes when its descriptor is closed.
    int fd = retried([&] { return ::openat(at, path, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
    if (fd < 0) {
        // A kernel without O_TMPFILE sees O_DIRECTORY with a write mode: EISDIR.
        if (errno == EISDIR || errno == EINVAL || errno == ENOTSUP)
            return CallError{"openat", EOPNOTSUPP};
        return lastError("openat");
    }
    return fd;
}

// Linking does not replace: an existing `name` gives EEXIST, and the file stays unnamed but open.
Outcome giveNameIn(int fd, int at, const char* name, UnnamedFileNaming& naming)
{
    if (naming.byDescriptor) {
        if (retried([&] { return ::linkat(fd, "", at, name, AT_EMPTY_PATH); }) == 0)
            return Done{};
        // These errors may mean that the descriptor way is not allowed, so /proc is tried next.
        // ENOENT can also come from a missing target directory; then the second link fails as well
        // and `byDescriptor` stays set.
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return lastError("linkat");
    }
    std::string source = procPathOf(fd);
    // The /proc entry is itself a symbolic link; without AT_SYMLINK_FOLLOW the call would try to
    // link that entry and not the file behind it.
    if (retried([&] { return ::linkat(AT_FDCWD, source.c_str(), at, name, AT_SYMLINK_FOLLOW); }) != 0)
        return lastError("linkat");
    // The way through /proc did what the descriptor way refused: it is not asked again.
    naming.byDescriptor = false;
    return Done{};
}

}  // namespace

Result<int> openUnnamed(const std::string& directory, UnnamedFileNaming& naming)
{
    // An empty path would fail with ENOENT, so it is read as the current directory.
    return openUnnamedIn(AT_FDCWD, directory.empty() ? "." : directory.c_str(), naming);
}

Result<int> openUnnamedAt(int directory, UnnamedFileNaming& naming)
{
    return openUnnamedIn(directory, ".", naming);
}

Outcome giveName(int fd, const std::string& path, UnnamedFileNaming& naming)
{
    return giveNameIn(fd, AT_FDCWD, path.c_str(), naming);
}

Outcome giveNameAt(int fd, int directory, const std::string& name, UnnamedFileNaming& naming)
{
    return giveNameIn(fd, directory, name.c_str(), naming);
}

std::uint32_t fileCreationMask()
{
    // umask can only be read by setting it.
    const mode_t found = ::umask(0);
    ::umask(found);
    return static_cast<std::uint32_t>(found);
}

bool mayWrite(const std::string& path)
{
    return mayWriteAt(AT_FDCWD, path);
}

bool mayWriteAt(int directory, const std::string& name)
{
    // AT_EACCESS asks with the effective user and group, as an open would; the default is the real
    // ones. Any failure, a missing file included, reads as no.
    return ::faccessat(directory, name.c_str(), W_OK, AT_EACCESS) == 0;
}

namespace {

// A resource's soft limit, or the largest number when there is none.
std::uint64_t softLimit(int resource)
{
    struct rlimit limit {};
    // A limit that cannot be read counts as no limit.
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace

std::uint64_t fileSizeLimit()
{
    return softLimit(RLIMIT_FSIZE);
}

std::uint64_t descriptorLimit()
{
    return softLimit(RLIMIT_NOFILE);
}

int processId()
{
    return static_cast<int>(::getpid());
}

std::uint32_t effectiveUser()
{
    return static_cast<std::uint32_t>(::geteuid());
}

bool isTerminal(int fd)
{
    return ::isatty(fd) == 1;
}

std::optional<std::tm> localTime(std::int64_t when)
{
    std::time_t moment = static_cast<std::time_t>(when);
    std::tm local{};
    // Fails when the year does not fit the `tm` field.
    if (!::localtime_r(&moment, &local))
        return std::nullopt;
    return local;
}

// Empty when the directory has been removed or its path does not fit the buffer.
std::string currentDirectory()
{
    char directory[PATH_MAX];
    return ::getcwd(directory, sizeof directory) ? std::string(directory) : std::string();
}

Result<Directory> Directory::open(const std::string& path)
{
    const auto opened = posix::open(path, OpenMode::readDirectory);
    if (!opened)
        return opened.error();
    const int fd = opened.value();
    // fdopendir asks fstat about the descriptor, which a signal may interrupt too.
    DIR* stream = nullptr;
    // Turns the returned pointer into the 0 or -1 that `retried` understands. On success the
    // stream owns `fd`, and closedir closes both.
    if (retried([&] { return (stream = ::fdopendir(fd)) ? 0 : -1; }) != 0) {
        // The error is taken before the close, which may overwrite errno. The descriptor is still
        // ours to close, since no stream took it.
        CallError error = lastError("fdopendir");
        ::close(fd);
        return error;
    }
    return Directory(stream);
}

// The source is left with no stream, so it closes nothing; `next` and `statusOf` may not be called
// on it.
Directory::Directory(Directory&& other) noexcept : stream_(other.stream_)
{
    other.stream_ = nullptr;
}

Directory& Directory::operator=(Directory&& other) noexcept
{
    // Without this test, assigning an object to itself would close the stream it goes on using.
    if (this != &other) {
        if (stream_)
            ::closedir(asStream(stream_));
        stream_ = other.stream_;
        other.stream_ = nullptr;
    }
    return *this;
}

Directory::~Directory()
{
    if (stream_)
        ::closedir(asStream(stream_));
}

// The name points into the stream's own buffer: copy it before the next call or the end of the
// `Directory`. The entries "." and ".." are delivered too, and an empty optional marks the end.
Result<std::optional<DirectoryEntry>> Directory::next()
{
    while (true) {
        // readdir tells the end from an error only through errno.
        errno = 0;
        dirent* entry = ::readdir(asStream(stream_));
        if (!entry) {
            if (errno == EINTR)
                continue;
            if (errno != 0)
                return lastError("readdir");
            return std::optional<DirectoryEntry>();
        }
        EntryType type = EntryType::other;
        // A link is `unknown`, like an entry whose file system gives no type: its target may be a
        // file or a directory, which `statusOf` finds out.
        if (entry->d_type == DT_REG)
            type = EntryType::regular;
        else if (entry->d_type == DT_DIR)
            type = EntryType::directory;
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            type = EntryType::unknown;
        return std::optional<DirectoryEntry>(DirectoryEntry{std::string_view(entry->d_name), type});
    }
}

// Looks the entry up relative to the open directory and follows links. The copy gives the name the
// terminating zero that a view need not have.
Result<FileStatus> Directory::statusOf(std::string_view entryName)
{
    std::string name(entryName);
    struct stat found;
    int fd = ::dirfd(asStream(stream_));
    if (retried([&] { return ::fstatat(fd, name.c_str(), &found, 0); }) != 0)
        return lastError("fstatat");
    return statusFrom(found);
}

namespace {

// Large enough that a big file costs few calls, small enough that the break key is seen soon.
constexpr std::uint64_t rangeCopyChunk = std::uint64_t{64} << 20;

// The error numbers with which a file system says it does not do this kind of copy at all.
bool meansNotOffered(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == EXDEV || error == EINVAL || error == ENOSYS ||
           error == ETXTBSY || error == EPERM;
}

// Clears `offered` when the file systems do not do the copy at all; nothing was moved then.
Result<std::uint64_t, CopyError> copyInKernel(int source, std::uint64_t size, int target, void (*betweenChunks)(),
                                              bool& offered)
{
    std::uint64_t copied = 0;
    while (copied < size) {
        // 150 MiB go in requests of 64, 64 and 22 MiB if the kernel moves all it is asked for; a
        // shorter move just leads to more rounds.
        std::uint64_t chunk = size - copied < rangeCopyChunk ? size - copied : rangeCopyChunk;
        // Null offsets use and advance the two file positions. A refusal at the first call leaves
        // them where they were, so `copyByReading` can start from the same place.
        ssize_t moved = retried([&] { return ::copy_file_range(source, nullptr, target, nullptr, chunk, 0); });
        if (moved < 0) {
            // Once bytes have moved, the same error numbers count as a real failure.
            if (copied == 0 && meansNotOffered(errno)) {
                offered = false;
                return copied;
            }
            // The call does not tell which file failed; the target is named.
            return CopyError{lastError("copy_file_range"), CopySide::target};
        }
        if (moved == 0)
            break;  // the source became shorter since it was opened
        copied += static_cast<std::uint64_t>(moved);
        betweenChunks();
    }
    return copied;
}

// Reads until the end and not up to a known size. The buffer must not be empty, or the first read
// would look like the end.
CopyOutcome copyByReading(int source, int target, std::span<char> buffer, void (*betweenChunks)())
{
    std::uint64_t copied = 0;
    while (true) {
        auto got = read(source, buffer);
        if (!got)
            return CopyError{got.error(), CopySide::source};
        if (got.value() == 0)
            return copied;
        auto written = writeAll(target, std::string_view(buffer.data(), got.value()));
        if (!written)
            return CopyError{written.error(), CopySide::target};
        copied += got.value();
        betweenChunks();
    }
}

// Writes all of `bytes` at `offset`.
Outcome writeAllAt(int fd, std::string_view bytes, std::uint64_t offset)
{
    while (!bytes.empty()) {
        ssize_t written = retried([&] { return ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
        if (written < 0)
            return lastError("pwrite");
        if (written == 0)
            return CallError{"pwrite", ENOSPC};
        bytes.remove_prefix(static_cast<std::size_t>(written));
        // Moves on together with the view, so that after a short write the rest lands right behind
        // it.
        offset += static_cast<std::uint64_t>(written);
    }
    return Done{};
}

}  // namespace

// Copies just the stretches with data and lets the length make the holes. For 1 MiB with data at 0
// to 4 KiB and 512 to 516 KiB, two stretches are written, the third search finds no data, and the
// last ftruncate sets 1 MiB.
CopyOutcome copyKeepingHoles(int source, int target, std::span<char> buffer, void (*betweenChunks)())
{
    // Emptied first, so that the ranges skipped below read as zeros and not as old contents.
    if (retried([&] { return ::ftruncate(target, 0); }) != 0)
        return CopyError{lastError("ftruncate"), CopySide::target};
    std::uint64_t at = 0;
    while (true) {
        // Moves the source's file position, which does not matter here because `readAt` goes by
        // offset. A file system that does not track holes reports the whole file as data.
        const off_t data = ::lseek(source, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno != ENXIO)
            return CopyError{lastError("lseek"), CopySide::source};
        if (data < 0)
            break;  // nothing but a hole up to the end
        const off_t hole = ::lseek(source, data, SEEK_HOLE);
        if (hole < 0)
            return CopyError{lastError("lseek"), CopySide::source};
        at = static_cast<std::uint64_t>(data);
        while (at < static_cast<std::uint64_t>(hole)) {
            const std::size_t wanted = static_cast<std::size_t>(
                std::min<std::uint64_t>(buffer.size(), static_cast<std::uint64_t>(hole) - at));
            auto got = readAt(source, buffer.first(wanted), at);
            if (!got)
                return CopyError{got.error(), CopySide::source};
            if (got.value() == 0)
                break;  // the source became shorter since its stretches were asked for
            if (auto written = writeAllAt(target, std::string_view(buffer.data(), got.value()), at); !written)
                return CopyError{written.error(), CopySide::target};
            at += got.value();
            betweenChunks();
        }
        // The stretch ended early, so there is nothing further to look for.
        if (at < static_cast<std::uint64_t>(hole))
            break;
    }
    // The length as it is now, holes at the end included.
    auto found = fstat(source);
    if (!found)
        return CopyError{found.error(), CopySide::source};
    // If the source has shrunk meanwhile, what was copied is kept: 8192 bytes written and a size
    // of now 4096 give 8192.
    const std::uint64_t length = std::max(found->size, at);
    if (retried([&] { return ::ftruncate(target, static_cast<off_t>(length)); }) != 0)
        return CopyError{lastError("ftruncate"), CopySide::target};
    return length;
}

// Tries the cheapest way first: sharing the blocks, then copying inside the kernel, then reading
// and writing. `betweenChunks` is called without a null check, and not at all after a clone.
CopyOutcome copyContents(int source, std::uint64_t sourceSize, int target, std::span<char> buffer, CopyMeans means,
                     KernelCopyWays& offered, void (*betweenChunks)())
{
    // A size of 0 is not believed: files under /proc report it and still have contents, which only
    // reading brings out.
    if (sourceSize == 0 || means == CopyMeans::readAndWriteOnly)
        return copyByReading(source, target, buffer, betweenChunks);
    if (offered.reflink) {
        if (retried([&] { return ::ioctl(target, FICLONE, source); }) == 0) {
            // The clone took the source as it is now, which may differ from the size it was opened with.
            auto cloned = fstat(source);
            if (!cloned)
                return CopyError{cloned.error(), CopySide::source};
            return cloned->size;
        }
        // Other errors leave the flag set, so the next file tries a clone again; this one goes on
        // to the next way in both cases.
        if (meansNotOffered(errno))
            offered.reflink = false;
    }
    if (offered.rangeCopy) {
        auto copied = copyInKernel(source, sourceSize, target, betweenChunks, offered.rangeCopy);
        // Goes on to reading only if the kernel copy was refused outright, which clears the flag;
        // any other failure is returned.
        if (!copied || offered.rangeCopy)
            return copied;
    }
    return copyByReading(source, target, buffer, betweenChunks);
}

void installHandler(Signal signal, void (*handler)(int))
{
    int number = signal == Signal::interrupt ? SIGINT : signal == Signal::terminate ? SIGTERM : SIGHUP;
    struct sigaction found {};
    ::sigaction(number, nullptr, &found);
    // A signal ignored before, as under nohup, stays ignored.
    if (found.sa_handler == SIG_IGN)
        return;
    // SA_RESTART is left out, so a signal breaks off a waiting call with EINTR; a `read` without
    // `retry` relies on that.
    struct sigaction caught {};
    caught.sa_handler = handler;
    sigemptyset(&caught.sa_mask);
    ::sigaction(number, &caught, nullptr);
}

void noteEndingSignal()
{
    ending_signal::note();
}

// With the signal ignored, a write beyond the file size limit fails with EFBIG instead of ending
// the process.
void ignoreFileSizeLimitSignal()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace topscan::host::posix
