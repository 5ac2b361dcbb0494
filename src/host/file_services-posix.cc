#include "host/file_services-posix.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace topscan::host {

namespace {
enum class Call { opening, creating, transfer };

// DOS's answer to a positioning it cannot make.
constexpr std::uint16_t invalidFunction = 1;

// Where the names of a current directory that was removed under the program (a command may do
// that) lead: nowhere, as they do for the system itself, and not into another directory such as
// the root. /dev/null exists everywhere and is never a directory, so every opening under it finds
// its path missing.
constexpr const char* directoryThatHoldsNothing = "/dev/null";

bool isDirectory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string parentOf(const std::string& path)
{
    const std::size_t separator = path.find_last_of('/');
    if (separator == std::string::npos)
        return ".";
    if (separator == 0)
        return "/";
    return path.substr(0, separator);
}

// The answer DOS would have given for what the host reports in `error`.
SystemAnswer answerFor(int error, Call call, const std::string& path = {}, bool onCharacterDevice = false)
{
    switch (error) {
    case ENOENT:
        // DOS tells a missing file from a missing directory on the way to it.
        return SystemAnswer::refusal(path.empty() || isDirectory(parentOf(path)) ? refusal::fileNotFound
                                                                                 : refusal::pathNotFound);
    case ENOTDIR:
        return SystemAnswer::refusal(refusal::pathNotFound);
    case EACCES:
    case EPERM:
    case EISDIR:
        return SystemAnswer::refusal(refusal::accessDenied);
    case EAGAIN:
    case ETXTBSY:
        // Someone else holds the file: a lock (EWOULDBLOCK is EAGAIN here), or a program running
        // from it.
        return SystemAnswer::refusal(refusal::accessDenied, extended_error::sharingViolation);
    case EMFILE:
    case ENFILE:
        return SystemAnswer::refusal(refusal::noFreeHandle);
    case ENAMETOOLONG:
        return SystemAnswer::refusal(refusal::nameTooLong);
    case ENOSPC:
    case EDQUOT:
        if (call == Call::creating)
            return SystemAnswer::refusal(refusal::accessDenied, extended_error::noFreeDirectoryEntry);
        break;
    case EROFS:
        return SystemAnswer::deviceFailure(critical_error::writeProtected, onCharacterDevice);
    case ENOMEDIUM:
        return SystemAnswer::deviceFailure(critical_error::notReady, onCharacterDevice);
    case EMEDIUMTYPE:
        return SystemAnswer::deviceFailure(critical_error::unknownMedium, onCharacterDevice);
    case ENXIO:
    case ENODEV:
        return SystemAnswer::deviceFailure(critical_error::unknownUnit, onCharacterDevice);
    default:
        break;
    }
    return SystemAnswer::deviceFailure(critical_error::other, onCharacterDevice);
}

int openFlags(Access access)
{
    switch (access) {
    case Access::readOnly:
        return O_RDONLY;
    case Access::writeOnly:
        return O_WRONLY;
    case Access::readWrite:
        break;
    }
    return O_RDWR;
}

}  // namespace

SystemAnswer PosixFileServices::openDescriptor(const std::string& path, int flags, bool creating)
{
    int handle;
    do {
        handle = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return answerFor(errno, creating ? Call::creating : Call::opening, path);
    struct stat status {};
    if (::fstat(handle, &status) != 0 || S_ISDIR(status.st_mode)) {
        // A directory opens for reading here, but it is no file the program can read.
        ::close(handle);
        return SystemAnswer::refusal(refusal::accessDenied);
    }
    remember(handle, OpenedFile{status.st_dev, status.st_ino, S_ISCHR(status.st_mode)});
    return SystemAnswer::success(handle);
}

const PosixFileServices::OpenedFile* PosixFileServices::openedFile(int handle) const
{
    if (handle < 0 || static_cast<std::size_t>(handle) >= opened_.size() || !opened_[static_cast<std::size_t>(handle)])
        return nullptr;
    return &*opened_[static_cast<std::size_t>(handle)];
}

void PosixFileServices::remember(int handle, const OpenedFile& file)
{
    const auto slot = static_cast<std::size_t>(handle);
    if (opened_.size() <= slot)
        opened_.resize(slot + 1);
    opened_[slot] = file;
}

void PosixFileServices::forget(int handle)
{
    if (openedFile(handle) != nullptr)
        opened_[static_cast<std::size_t>(handle)].reset();
}

bool PosixFileServices::isCharacterDevice(int handle) const
{
    if (const OpenedFile* file = openedFile(handle))
        return file->characterDevice;
    struct stat status {};
    return ::fstat(handle, &status) == 0 && S_ISCHR(status.st_mode);
}

SystemAnswer PosixFileServices::transferAnswer(int error, int handle) const
{
    return answerFor(error, Call::transfer, {}, isCharacterDevice(handle));
}

// Cuts the file at the current position. Devices and pipes have nothing to cut.
SystemAnswer PosixFileServices::cutAtCurrentPosition(int handle)
{
    struct stat status {};
    if (::fstat(handle, &status) != 0)
        return transferAnswer(errno, handle);
    if (!S_ISREG(status.st_mode))
        return SystemAnswer::success(0);
    const off_t position = ::lseek(handle, 0, SEEK_CUR);
    if (position < 0)
        return transferAnswer(errno, handle);
    // Nothing to cut at the end of the file. Worth the test: ext4 writes out at its closing any
    // file cut to zero length, and a new output file is cut before its first write.
    if (status.st_size == position)
        return SystemAnswer::success(0);
    int result;
    do {
        result = ::ftruncate(handle, position);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return transferAnswer(errno, handle);
    return SystemAnswer::success(0);
}

std::string PosixFileServices::currentDirectory()
{
    std::string directory(PATH_MAX, '\0');
    while (::getcwd(directory.data(), directory.size()) == nullptr) {
        if (errno != ERANGE)
            return directoryThatHoldsNothing;
        directory.resize(directory.size() * 2);
    }
    directory.resize(directory.find('\0'));
    return directory;
}

SystemAnswer PosixFileServices::open(const std::string& path, Access access)
{
    return openDescriptor(path, openFlags(access), false);
}

SystemAnswer PosixFileServices::create(const std::string& path)
{
    return openDescriptor(path, O_RDWR | O_CREAT | O_TRUNC, true);
}

SystemAnswer PosixFileServices::close(int handle)
{
    const bool onCharacterDevice = isCharacterDevice(handle);
    forget(handle);
    // No retry on EINTR: the descriptor is released whatever close answers.
    if (::close(handle) != 0 && errno != EINTR)
        return answerFor(errno, Call::transfer, {}, onCharacterDevice);
    return SystemAnswer::success();
}

SystemAnswer PosixFileServices::read(int handle, char* buffer, std::size_t size)
{
    ssize_t count;
    do {
        count = ::read(handle, buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        return transferAnswer(errno, handle);
    return SystemAnswer::success(count);
}

SystemAnswer PosixFileServices::write(int handle, const char* bytes, std::size_t size)
{
    if (size == 0)
        return cutAtCurrentPosition(handle);
    std::size_t stored = 0;
    while (stored < size) {
        const ssize_t count = ::write(handle, bytes + stored, size - stored);
        if (count > 0) {
            stored += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // A full disk is a short write: what was stored stays stored, and the caller sees how
        // much that was.
        if (count == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
            break;
        return transferAnswer(errno, handle);
    }
    return SystemAnswer::success(static_cast<std::int64_t>(stored));
}

SystemAnswer PosixFileServices::seek(int handle, std::int64_t offset, SeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == SeekOrigin::current)
        whence = SEEK_CUR;
    else if (origin == SeekOrigin::end)
        whence = SEEK_END;
    const off_t position = ::lseek(handle, static_cast<off_t>(offset), whence);
    if (position >= 0)
        return SystemAnswer::success(position);
    // Pipes and bad offsets are refused positionings, as DOS refuses an invalid function.
    if (errno == ESPIPE || errno == EINVAL)
        return SystemAnswer::refusal(invalidFunction);
    return transferAnswer(errno, handle);
}

SystemAnswer PosixFileServices::deviceInformation(int handle)
{
    bool characterDevice;
    if (const OpenedFile* file = openedFile(handle)) {
        characterDevice = file->characterDevice;
    } else {
        struct stat status {};
        if (::fstat(handle, &status) != 0)
            return transferAnswer(errno, handle);
        characterDevice = S_ISCHR(status.st_mode);
    }
    std::int64_t bits = 0;
    if (characterDevice)
        bits |= device_information::isCharacterDevice;
    if (handle == static_cast<int>(StandardHandle::input) && ::isatty(handle))
        bits |= device_information::isStandardInput;
    if (handle == static_cast<int>(StandardHandle::output) && ::isatty(handle))
        bits |= device_information::isStandardOutput;
    return SystemAnswer::success(bits);
}

SystemAnswer PosixFileServices::remove(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        return answerFor(errno, Call::opening, path);
    return SystemAnswer::success();
}

bool PosixFileServices::sameFile(int handle, int otherHandle)
{
    const OpenedFile* one = openedFile(handle);
    const OpenedFile* other = openedFile(otherHandle);
    if (one != nullptr && other != nullptr)
        return one->device == other->device && one->inode == other->inode;
    struct stat oneStatus {}, otherStatus {};
    return ::fstat(handle, &oneStatus) == 0 && ::fstat(otherHandle, &otherStatus) == 0
        && oneStatus.st_dev == otherStatus.st_dev && oneStatus.st_ino == otherStatus.st_ino;
}

bool PosixFileServices::isDirectory(const std::string& path)
{
    return host::isDirectory(path);
}

}  // namespace topscan::host
