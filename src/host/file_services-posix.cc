#include "host/file_services-posix.h"

#include "host/path_split.h"
#include "host/refusal_table-posix.h"
#include "host/system_calls-posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace topscan::host {

namespace {

// Where the names of a current directory that was removed under the program (a command may do
// that) lead: nowhere, as they do for the system itself, and not into another directory such as
// the root. /dev/null exists everywhere and is never a directory, so every opening under it finds
// its path missing.
constexpr const char* directoryThatHoldsNothing = "/dev/null";

bool namesDirectory(const std::string& path)
{
    const auto status = posix::stat(path.c_str());
    return status.ok() && S_ISDIR(status.value.st_mode);
}

std::string parentOf(const std::string& path)
{
    const std::string_view directory = splitAtLastSeparator(path).directoryPart;
    if (directory.empty())
        return ".";
    if (directory == "/")
        return "/";
    return std::string(directory.substr(0, directory.size() - 1));
}

// The answer for a failed call on the file named `path`.
SystemAnswer answerForPath(HostError failure, FileOperation operation, const std::string& path)
{
    MissingPart missing = MissingPart::file;
    if (failure.error == ENOENT && !namesDirectory(parentOf(path)))
        missing = MissingPart::directory;
    return answerForHostError(failure, operation, missing);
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
    const auto opened = posix::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (!opened.ok())
        return answerForPath(opened.failure, creating ? FileOperation::creating : FileOperation::opening, path);
    const int handle = opened.value;
    const auto status = posix::fstat(handle);
    if (!status.ok() || S_ISDIR(status.value.st_mode)) {
        // A directory opens for reading here, but it is no file the program can read.
        posix::close(handle);
        return SystemAnswer::refusal(refusal::accessDenied, 0,
                                     status.ok() ? HostError{"open", EISDIR} : status.failure);
    }
    remember(handle, OpenedFile{status.value.st_dev, status.value.st_ino, S_ISCHR(status.value.st_mode)});
    return SystemAnswer::openedAs(handle);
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
    const auto status = posix::fstat(handle);
    return status.ok() && S_ISCHR(status.value.st_mode);
}

SystemAnswer PosixFileServices::transferAnswer(HostError failure, int handle) const
{
    return answerForHostError(failure, FileOperation::transfer, MissingPart::file,
                              isCharacterDevice(handle) ? DeviceKind::characterDevice : DeviceKind::disk);
}

// Devices and pipes have nothing to cut.
SystemAnswer PosixFileServices::cutAtCurrentPosition(int handle)
{
    const auto status = posix::fstat(handle);
    if (!status.ok())
        return transferAnswer(status.failure, handle);
    if (!S_ISREG(status.value.st_mode))
        return SystemAnswer::success();
    const auto position = posix::lseek(handle, 0, SEEK_CUR);
    if (!position.ok())
        return transferAnswer(position.failure, handle);
    // Nothing to cut at the end of the file. Worth the test: ext4 writes out at its closing any
    // file cut to zero length, and a new output file is cut before its first write.
    if (status.value.st_size == position.value)
        return SystemAnswer::success();
    const auto cut = posix::ftruncate(handle, position.value);
    if (!cut.ok())
        return transferAnswer(cut.failure, handle);
    return SystemAnswer::success();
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

FullPath PosixFileServices::fullPath(std::string_view name)
{
    constexpr std::size_t hostPathLimit = PATH_MAX - 1;  // PATH_MAX counts the terminating NUL
    return slashedFullPath(name, name.starts_with('/') ? std::string() : currentDirectory(), hostPathLimit);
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
    const DeviceKind device = isCharacterDevice(handle) ? DeviceKind::characterDevice : DeviceKind::disk;
    forget(handle);
    const auto closed = posix::close(handle);
    if (!closed.ok())
        return answerForHostError(closed.failure, FileOperation::transfer, MissingPart::file, device);
    return SystemAnswer::success();
}

SystemAnswer PosixFileServices::read(int handle, char* buffer, std::size_t size)
{
    const auto count = posix::read(handle, buffer, size);
    if (!count.ok())
        return transferAnswer(count.failure, handle);
    return SystemAnswer::transferred(count.value);
}

SystemAnswer PosixFileServices::write(int handle, const char* bytes, std::size_t size)
{
    std::size_t stored = 0;
    while (stored < size) {
        const auto count = posix::write(handle, bytes + stored, size - stored);
        if (count.ok() && count.value > 0) {
            stored += count.value;
            continue;
        }
        // A full disk is a short write: what was stored stays stored, and the caller sees how
        // much that was.
        if (count.ok() || errorMeansDiskFull(count.error()))
            break;
        return transferAnswer(count.failure, handle);
    }
    return SystemAnswer::transferred(stored);
}

SystemAnswer PosixFileServices::seek(int handle, std::int64_t offset, SeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == SeekOrigin::current)
        whence = SEEK_CUR;
    else if (origin == SeekOrigin::end)
        whence = SEEK_END;
    const auto position = posix::lseek(handle, static_cast<off_t>(offset), whence);
    if (!position.ok())
        return answerForHostError(position.failure, FileOperation::positioning, MissingPart::file,
                                  isCharacterDevice(handle) ? DeviceKind::characterDevice : DeviceKind::disk);
    return SystemAnswer::positionedAt(position.value);
}

SystemAnswer PosixFileServices::deviceInformation(int handle)
{
    bool characterDevice;
    if (const OpenedFile* file = openedFile(handle)) {
        characterDevice = file->characterDevice;
    } else {
        const auto status = posix::fstat(handle);
        if (!status.ok())
            return transferAnswer(status.failure, handle);
        characterDevice = S_ISCHR(status.value.st_mode);
    }
    std::int64_t bits = 0;
    if (characterDevice)
        bits |= device_information::isCharacterDevice;
    if (handle == static_cast<int>(StandardHandle::input) && ::isatty(handle))
        bits |= device_information::isStandardInput;
    if (handle == static_cast<int>(StandardHandle::output) && ::isatty(handle))
        bits |= device_information::isStandardOutput;
    return SystemAnswer::deviceInformation(bits);
}

SystemAnswer PosixFileServices::remove(const std::string& path)
{
    const auto removed = posix::unlink(path.c_str());
    if (!removed.ok())
        return answerForPath(removed.failure, FileOperation::opening, path);
    return SystemAnswer::success();
}

bool PosixFileServices::isDirectory(const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.starts_with('/'))
        path = currentDirectory() + "/" + path;
    return namesDirectory(path);
}

bool PosixFileServices::sameFile(int handle, int otherHandle)
{
    const OpenedFile* one = openedFile(handle);
    const OpenedFile* other = openedFile(otherHandle);
    if (one != nullptr && other != nullptr)
        return one->device == other->device && one->inode == other->inode;
    const auto oneStatus = posix::fstat(handle);
    const auto otherStatus = posix::fstat(otherHandle);
    return oneStatus.ok() && otherStatus.ok() && oneStatus.value.st_dev == otherStatus.value.st_dev
        && oneStatus.value.st_ino == otherStatus.value.st_ino;
}

}  // namespace topscan::host
