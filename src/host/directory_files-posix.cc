#include "host/directory_files-posix.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/system_calls-posix.h"
#include <vector>

namespace topscan::host {

namespace {

template <typename Call>
auto retried(Call call)
{
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

DirectAnswer failed(const char* call)
{
    return {0, call, errno};
}

DirectAnswer answerOf(const Outcome& outcome, const char* call)
{
    return outcome ? DirectAnswer::done() : DirectAnswer{0, call, outcome.error().code};
}

DirectAnswer handleOrError(int fd, const char* call)
{
    return fd < 0 ? failed(call) : DirectAnswer::done(fd);
}

FileFacts factsOf(const struct stat& status, std::uint32_t user)
{
    FileFacts facts;
    if (S_ISREG(status.st_mode))
        facts.kind = FileKind::regular;
    else if (S_ISDIR(status.st_mode))
        facts.kind = FileKind::directory;
    else if (S_ISLNK(status.st_mode))
        facts.kind = FileKind::symbolicLink;
    facts.size = static_cast<std::uint64_t>(status.st_size);
    facts.links = static_cast<std::uint64_t>(status.st_nlink);
    facts.device = static_cast<std::uint64_t>(status.st_dev);
    facts.inode = static_cast<std::uint64_t>(status.st_ino);
    facts.owner = status.st_uid;
    facts.permissions = static_cast<std::uint32_t>(status.st_mode) & 07777;
    facts.ownedByThisUser = status.st_uid == user;
    return facts;
}

}  // namespace

DirectAnswer PosixDirectoryFiles::openDirectory(const std::string& path)
{
    return handleOrError(retried([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }), "open");
}

std::uint32_t PosixDirectoryFiles::currentUser()
{
    return ::geteuid();
}

DirectAnswer PosixDirectoryFiles::openForReading(int directory, const std::string& name, LinkAtName link)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (link == LinkAtName::notFollowed ? O_NOFOLLOW : 0);
    return handleOrError(retried([&] { return ::openat(directory, name.c_str(), flags); }), "openat");
}

DirectAnswer PosixDirectoryFiles::openForComparing(int directory, const std::string& name)
{
    return handleOrError(retried([&] {
                             return ::openat(directory, name.c_str(),
                                             O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                         }),
                         "openat");
}

DirectAnswer PosixDirectoryFiles::openForWritingOver(int directory, const std::string& name)
{
    return handleOrError(retried([&] {
                             return ::openat(directory, name.c_str(),
                                             O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                             0666);
                         }),
                         "openat");
}

DirectAnswer PosixDirectoryFiles::createUnnamed(int directory)
{
    int fd = retried([&] { return ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
    if (fd < 0 && (errno == EISDIR || errno == EINVAL || errno == ENOTSUP))
        return {0, "openat", EOPNOTSUPP};  // a kernel or file system without unnamed files
    return handleOrError(fd, "openat");
}

DirectAnswer PosixDirectoryFiles::giveName(int handle, int directory, const std::string& name)
{
    if (namesByDescriptor_) {
        if (retried([&] { return ::linkat(handle, "", directory, name.c_str(), AT_EMPTY_PATH); }) == 0)
            return DirectAnswer::done();
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return failed("linkat");
    }
    const std::string source = "/proc/self/fd/" + std::to_string(handle);
    if (retried([&] { return ::linkat(AT_FDCWD, source.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW); }) != 0)
        return failed("linkat");
    namesByDescriptor_ = false;
    return DirectAnswer::done();
}

FactsAnswer PosixDirectoryFiles::facts(int handle)
{
    struct stat status {};
    if (retried([&] { return ::fstat(handle, &status); }) != 0)
        return {{}, failed("fstat")};
    return {factsOf(status, user_), DirectAnswer::done()};
}

FactsAnswer PosixDirectoryFiles::factsAt(int directory, const std::string& name)
{
    struct stat status {};
    if (retried([&] { return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW); }) != 0)
        return {{}, failed("fstatat")};
    return {factsOf(status, user_), DirectAnswer::done()};
}

DirectAnswer PosixDirectoryFiles::readAt(int handle, std::span<char> buffer, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::size_t asked = buffer.size() - done;
        ssize_t got = retried(
            [&] { return ::pread(handle, buffer.data() + done, asked, static_cast<off_t>(offset + done)); });
        if (got < 0)
            return failed("pread");
        done += static_cast<std::size_t>(got);
        // A read of a file cut short has met its end.
        if (static_cast<std::size_t>(got) < asked)
            break;
    }
    return DirectAnswer::done(static_cast<std::int64_t>(done));
}

DirectAnswer PosixDirectoryFiles::readCachedAt(int handle, std::span<char> buffer, std::uint64_t offset)
{
    const Result<std::size_t> got = posix::readAtIfCached(handle, buffer, offset);
    if (!got)
        return {0, "preadv2", got.error().code};
    return DirectAnswer::done(static_cast<std::int64_t>(got.value()));
}

// The name is looked at before it is opened, so that a FIFO (whose writer an opening would
// release) or a device is never opened for a hint; the opening itself follows no link and does not
// wait, should the name change in between.
void PosixDirectoryFiles::hintReading(int directory, const std::string& name, std::uint64_t length)
{
    struct stat status {};
    if (retried([&] { return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW); }) != 0 ||
        !S_ISREG(status.st_mode))
        return;
    const int fd = retried([&] {
        return ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (fd < 0)
        return;
    posix::adviseWillNeed(fd, length);
    ::close(fd);
}

DirectAnswer PosixDirectoryFiles::writeAll(int handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = retried([&] { return ::write(handle, bytes.data(), bytes.size()); });
        if (written < 0)
            return failed("write");
        if (written == 0)
            return {0, "write", ENOSPC};
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return DirectAnswer::done();
}

DirectAnswer PosixDirectoryFiles::copyAll(int source, int target)
{
    std::int64_t total = 0;
    off_t from = 0;
    for (;;) {
        ssize_t moved = retried([&] { return ::copy_file_range(source, &from, target, nullptr, std::size_t{1} << 30, 0); });
        if (moved == 0)
            return DirectAnswer::done(total);
        if (moved < 0)
            break;
        total += moved;
    }
    if (errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS)
        return failed("copy_file_range");
    std::vector<char> buffer(std::size_t{128} << 10);
    for (;;) {
        DirectAnswer got = readAt(source, buffer, static_cast<std::uint64_t>(from));
        if (!got)
            return got;
        if (got.value == 0)
            return DirectAnswer::done(total);
        DirectAnswer written = writeAll(target, std::string_view(buffer.data(), static_cast<std::size_t>(got.value)));
        if (!written)
            return written;
        from += static_cast<off_t>(got.value);
        total += got.value;
    }
}

DirectAnswer PosixDirectoryFiles::cut(int handle, std::uint64_t length)
{
    return answerOf(posix::ftruncate(handle, length), "ftruncate");
}

DirectAnswer PosixDirectoryFiles::markWrittenNow(int handle)
{
    return answerOf(posix::touch(handle), "futimens");
}

DirectAnswer PosixDirectoryFiles::changePermissions(int handle, std::uint32_t permissions)
{
    return answerOf(posix::fchmod(handle, permissions), "fchmod");
}

bool PosixDirectoryFiles::mayWrite(int directory, const std::string& name)
{
    return ::faccessat(directory, name.c_str(), W_OK, AT_EACCESS) == 0;
}

std::uint32_t PosixDirectoryFiles::fileCreationMask()
{
    return fileCreationMask_;
}

DirectAnswer PosixDirectoryFiles::remove(int directory, const std::string& name)
{
    if (retried([&] { return ::unlinkat(directory, name.c_str(), 0); }) != 0)
        return failed("unlinkat");
    return DirectAnswer::done();
}

DirectAnswer PosixDirectoryFiles::close(int handle)
{
    return answerOf(posix::close(handle), "close");
}

std::uint64_t PosixDirectoryFiles::fileSizeLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace topscan::host
