#include "host/file_services-posix.h"

#include "base/path_split.h"
#include "host/system_answers-posix.h"
#include "host/system_calls-posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace topscan::host {

namespace {

// Where the names of a current directory that was removed under the program (a command may do
// that) lead: nowhere, as they do for the system itself, and not into another directory such as
// the root. /dev/null exists everywhere and is never a directory, so every opening under it finds
// its path missing.
constexpr const char* directoryThatHoldsNothing = "/dev/null";

// A directory that was removed while it is current is still found as "." but holds nothing and
// takes no new names (its link count is 0).
bool namesDirectory(const std::string& path)
{
    const auto status = posix::stat(path);
    return status && status->kind == posix::FileKind::directory && status->links > 0;
}

// A name of the current directory itself, without a directory part.
bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string parentOf(const std::string& path)
{
    const std::string_view directory = base::splitAtLastSeparator(path).directoryPart;
    if (directory.empty())
        return ".";
    if (directory == "/")
        return "/";
    return std::string(directory.substr(0, directory.size() - 1));
}

// The answer for a failed call on the file named `path`.
SystemFailure answerForPath(CallError failure, FileOperation operation, const std::string& path)
{
    MissingPart missing = MissingPart::file;
    if (failure.code == ENOENT && !namesDirectory(parentOf(path)))
        missing = MissingPart::directory;
    return answerForSystemError(failure, operation, missing);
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

HandleAnswer PosixFileServices::openDescriptor(const std::string& path, int flags, bool creating)
{
    // Never through a link, never waiting for a FIFO's other end or a device; no terminal becomes
    // the controlling one. Whatever is found at the name that is no regular file is taken away.
    constexpr int safely = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    const FileOperation operation = creating ? FileOperation::creating : FileOperation::opening;
    // One replacement is enough unless someone keeps planting new nodes; then the name is refused.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto opened = posix::openWithFlags(path, flags | safely, 0666);
        if (!opened) {
            // A link at the name (ELOOP under O_NOFOLLOW), or a FIFO without a reader or a socket
            // (ENXIO) met by a writing opening.
            if (opened.error().code != ELOOP && opened.error().code != ENXIO)
                return answerForPath(opened.error(), operation, path);
            const auto named = posix::lstat(path);
            if (!named || named->kind == posix::FileKind::regular || named->kind == posix::FileKind::directory)
                return answerForPath(opened.error(), operation, path);
            // A link elsewhere is not the program's to replace; it is not followed either.
            if (!inCurrentDirectory(path))
                return SystemAnswer::refusal(refusal::accessDenied, 0, opened.error());
            if (const SystemAnswer removed = takeAway(path); !removed.done() || !creating)
                return removed.done() ? SystemAnswer::refusal(refusal::fileNotFound, 0, opened.error()) : *removed.failure();
            continue;
        }
        const int handle = opened.value();
        const auto status = posix::fstat(handle);
        if (!status) {
            posix::close(handle);
            return transferAnswer(status.error(), handle);
        }
        const bool regular = status->kind == posix::FileKind::regular;
        if (status->kind == posix::FileKind::directory) {
            // A directory opens for reading here, but it is no file the program can read.
            posix::close(handle);
            return SystemAnswer::refusal(refusal::accessDenied, 0, CallError{"open", EISDIR});
        }
        // A file with a second name would have the bytes written here show under that one too, and
        // another user's file would let its owner read them: a file the program writes in the
        // current directory gets a name of its own.
        const bool writing = (flags & O_ACCMODE) == O_WRONLY;
        const bool secondName = regular && status->links > 1 && writing;
        const bool someoneElses = regular && status->owner != user_ && writing;
        if ((!regular || secondName || someoneElses) && inCurrentDirectory(path)) {
            posix::close(handle);
            if (const SystemAnswer removed = takeAway(path); !removed.done() || !creating)
                return removed.done() ? SystemAnswer::refusal(refusal::fileNotFound, 0, CallError{"open", ENOENT}) : *removed.failure();
            continue;
        }
        // From here on the file is read and written the ordinary way. Of the flags F_SETFL can
        // change, the opening set O_NONBLOCK alone, which means nothing to a regular file.
        if (!regular)
            posix::clearStatusFlags(handle);
        std::optional<std::uint64_t> sizeAtOpening;
        if (regular)
            sizeAtOpening = status->size;
        remember(handle, OpenedFile{status->device, status->inode, status->kind == posix::FileKind::characterDevice,
                                    sizeAtOpening, 0, std::nullopt});
        return HandleAnswer::of(handle);
    }
    return SystemAnswer::refusal(refusal::accessDenied, 0, CallError{"open", ELOOP});
}

// The program's own files are the names it opens in the current directory; a device or link
// elsewhere (a name given in full) is no scratch file to be replaced.
bool PosixFileServices::inCurrentDirectory(const std::string& path)
{
    const std::string parent = parentOf(path);
    return parent == "." || parent == currentDirectory();
}

SystemAnswer PosixFileServices::takeAway(const std::string& path)
{
    const auto removed = posix::unlink(path);
    if (!removed && removed.error().code != ENOENT)
        return answerForPath(removed.error(), FileOperation::opening, path);
    return SystemAnswer::success();
}

const PosixFileServices::OpenedFile* PosixFileServices::openedFile(int handle) const
{
    if (handle < 0 || static_cast<std::size_t>(handle) >= opened_.size() || !opened_[static_cast<std::size_t>(handle)])
        return nullptr;
    return &*opened_[static_cast<std::size_t>(handle)];
}

PosixFileServices::OpenedFile* PosixFileServices::openedFile(int handle)
{
    const OpenedFile* file = std::as_const(*this).openedFile(handle);
    return file == nullptr ? nullptr : &*opened_[static_cast<std::size_t>(handle)];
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

// A read or a positioning leaves the handle somewhere else than at the end of what it wrote.
void PosixFileServices::positionMoved(int handle)
{
    if (openedFile(handle) != nullptr)
        opened_[static_cast<std::size_t>(handle)]->writtenFromStart.reset();
}

void PosixFileServices::written(int handle, std::size_t count)
{
    if (openedFile(handle) != nullptr) {
        auto& writtenFromStart = opened_[static_cast<std::size_t>(handle)]->writtenFromStart;
        if (writtenFromStart)
            *writtenFromStart += count;
    }
}

bool PosixFileServices::isCharacterDevice(int handle) const
{
    if (const OpenedFile* file = openedFile(handle))
        return file->characterDevice;
    const auto status = posix::fstat(handle);
    return status && status->kind == posix::FileKind::characterDevice;
}

SystemFailure PosixFileServices::transferAnswer(CallError failure, int handle) const
{
    return answerForSystemError(failure, FileOperation::transfer, MissingPart::file,
                              isCharacterDevice(handle) ? DeviceKind::characterDevice : DeviceKind::disk);
}

// Devices and pipes have nothing to cut.
SystemAnswer PosixFileServices::makeDeferredPositioning(int handle)
{
    const OpenedFile* file = openedFile(handle);
    if (file == nullptr || !file->deferredPosition)
        return SystemAnswer::success();
    const auto offset = static_cast<std::int64_t>(*file->deferredPosition);
    opened_[static_cast<std::size_t>(handle)]->deferredPosition.reset();
    const auto position = posix::seek(handle, offset, posix::SeekFrom::start);
    if (!position)
        return answerForSystemError(position.error(), FileOperation::positioning, MissingPart::file, DeviceKind::disk);
    return SystemAnswer::success();
}

// A file emptied by an opening for output and closed with nothing written is as new as one that
// was written: a summary of a listing that named nothing carries the time of its run. An empty
// file is not cut, so the time is set here.
SystemAnswer PosixFileServices::markedEmptyNow(int handle, std::uint64_t size)
{
    if (size != 0)
        return SystemAnswer::success();
    if (const auto touched = posix::touch(handle); !touched)
        return transferAnswer(touched.error(), handle);
    return SystemAnswer::success();
}

SystemAnswer PosixFileServices::cutAtCurrentPosition(int handle)
{
    if (const auto failed = makeDeferredPositioning(handle).failure())
        return *failed;
    // An output file that has only been written since it was opened: what the first flush of every
    // excerpt and of the summary cuts. It ends where the handle stands unless it held more when it
    // was opened, and only then is there anything to cut. Another run cannot write to it meanwhile
    // (the directory is locked).
    if (const OpenedFile* file = openedFile(handle); file != nullptr && file->writtenFromStart && file->sizeAtOpening) {
        const std::uint64_t position = *file->writtenFromStart;
        if (position >= *file->sizeAtOpening)
            return markedEmptyNow(handle, position);
        const auto cut = posix::ftruncate(handle, position);
        if (!cut)
            return transferAnswer(cut.error(), handle);
        opened_[static_cast<std::size_t>(handle)]->sizeAtOpening = position;
        return SystemAnswer::success();
    }
    const auto status = posix::fstat(handle);
    if (!status)
        return transferAnswer(status.error(), handle);
    if (status->kind != posix::FileKind::regular)
        return SystemAnswer::success();
    const auto position = posix::seek(handle, 0, posix::SeekFrom::current);
    if (!position)
        return transferAnswer(position.error(), handle);
    // Nothing to cut at the end of the file. Worth the test: ext4 writes out at its closing any
    // file cut to zero length, and a new output file is cut before its first write.
    if (status->size == static_cast<std::uint64_t>(position.value()))
        return markedEmptyNow(handle, status->size);
    const auto cut = posix::ftruncate(handle, static_cast<std::uint64_t>(position.value()));
    if (!cut)
        return transferAnswer(cut.error(), handle);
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

// A file of the current directory is named without the directory in front: that names it
// uniquely all the same, since the program never changes its current directory, it still reaches
// the file after the directory has been renamed or moved, and the openings of the program's own
// files need not ask for the current directory each time. Every other file is named from the root.
FullPath PosixFileServices::fullPath(std::string_view name)
{
    constexpr std::size_t hostPathLimit = PATH_MAX - 1;  // PATH_MAX counts the terminating NUL
    if (isPlainName(name))
        return plainNameFullPath(name, hostPathLimit);
    const std::string directory = currentDirectory();
    FullPath full = slashedFullPath(name, directory, hostPathLimit);
    if (full.problem == FullPath::Problem::none && parentOf(full.path) == directory)
        full.path.erase(0, directory == "/" ? 1 : directory.size() + 1);
    return full;
}

HandleAnswer PosixFileServices::open(const std::string& path, Access access)
{
    return openDescriptor(path, openFlags(access), false);
}

// One call: a full disk or quota is the only refusal that tells the making of the file from
// the opening, and the only one whose meaning differs between them.
OpeningAnswer PosixFileServices::openCreatingMissing(const std::string& path, Access access)
{
    const HandleAnswer answer = openDescriptor(path, openFlags(access) | O_CREAT, true);
    const bool makingFailed = !answer.done() && (answer.origin.code == ENOSPC || answer.origin.code == EDQUOT);
    return {answer, makingFailed ? OpeningStep::creating : OpeningStep::opening};
}

SystemAnswer PosixFileServices::close(int handle)
{
    const DeviceKind device = isCharacterDevice(handle) ? DeviceKind::characterDevice : DeviceKind::disk;
    forget(handle);
    const auto closed = posix::close(handle);
    if (!closed)
        return answerForSystemError(closed.error(), FileOperation::transfer, MissingPart::file, device);
    return SystemAnswer::success();
}

ByteCountAnswer PosixFileServices::read(int handle, char* buffer, std::size_t size)
{
    if (const auto failed = makeDeferredPositioning(handle).failure())
        return *failed;
    positionMoved(handle);
    const auto count = posix::read(handle, std::span<char>(buffer, size));
    if (!count)
        return transferAnswer(count.error(), handle);
    return ByteCountAnswer::of(count.value());
}

// One write, never repeated for the rest: on a regular file the system stores fewer bytes only
// when the disk or the file-size limit is reached, and the caller reports that as a full disk.
ByteCountAnswer PosixFileServices::write(int handle, const char* bytes, std::size_t size)
{
    if (size == 0)
        return ByteCountAnswer::of(0);
    if (const auto failed = makeDeferredPositioning(handle).failure())
        return *failed;
    const auto count = posix::write(handle, std::string_view(bytes, size));
    if (count) {
        written(handle, count.value());
        return ByteCountAnswer::of(count.value());
    }
    // A full disk or a file at its size limit (EFBIG, SIGXFSZ being ignored) stores nothing.
    if (errorMeansDiskFull(count.error().code))
        return ByteCountAnswer::of(0);
    return transferAnswer(count.error(), handle);
}

PositionAnswer PosixFileServices::seek(int handle, std::int64_t offset, SeekOrigin origin)
{
    // The length of a regular file that nothing has been read from or written to since it was
    // opened is known from its opening: the positioning is answered from that and made only when
    // the handle is next used, which a handle only asked its length and closed never is.
    if (OpenedFile* file = openedFile(handle);
        file != nullptr && origin == SeekOrigin::end && offset == 0 && file->sizeAtOpening && file->writtenFromStart == 0u) {
        file->deferredPosition = *file->sizeAtOpening;
        positionMoved(handle);
        return PositionAnswer::of(static_cast<std::int64_t>(*file->sizeAtOpening));
    }
    posix::SeekFrom from = posix::SeekFrom::start;
    if (origin == SeekOrigin::current) {
        from = posix::SeekFrom::current;
        if (const auto failed = makeDeferredPositioning(handle).failure())
            return *failed;
    } else if (origin == SeekOrigin::end) {
        from = posix::SeekFrom::end;
    }
    // A positioning from the start or the end does not depend on where the handle stands.
    if (OpenedFile* file = openedFile(handle))
        file->deferredPosition.reset();
    positionMoved(handle);
    const auto position = posix::seek(handle, offset, from);
    if (!position)
        return answerForSystemError(position.error(), FileOperation::positioning, MissingPart::file,
                                  isCharacterDevice(handle) ? DeviceKind::characterDevice : DeviceKind::disk);
    return PositionAnswer::of(position.value());
}

DeviceInformationAnswer PosixFileServices::deviceInformation(int handle)
{
    bool characterDevice;
    if (const OpenedFile* file = openedFile(handle)) {
        characterDevice = file->characterDevice;
    } else {
        const auto status = posix::fstat(handle);
        if (!status)
            return transferAnswer(status.error(), handle);
        characterDevice = status->kind == posix::FileKind::characterDevice;
    }
    std::int64_t bits = 0;
    if (characterDevice)
        bits |= device_information::isCharacterDevice;
    if (handle == static_cast<int>(StandardHandle::input) && ::isatty(handle))
        bits |= device_information::isStandardInput;
    if (handle == static_cast<int>(StandardHandle::output) && ::isatty(handle))
        bits |= device_information::isStandardOutput;
    return DeviceInformationAnswer::of({bits});
}

SystemAnswer PosixFileServices::remove(const std::string& path)
{
    const auto removed = posix::unlink(path);
    if (!removed)
        return answerForPath(removed.error(), FileOperation::opening, path);
    return SystemAnswer::success();
}

bool PosixFileServices::isDirectory(const std::string& name)
{
    // A relative name is looked up from the current directory by the system itself.
    std::string path = name.empty() ? std::string(".") : name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return namesDirectory(path);
}

SystemAnswer PosixFileServices::lockCurrentDirectory()
{
    if (directoryLock_ < 0) {
        // Close-on-exec, so that a child left running does not keep the directory locked.
        const auto opened = posix::open(".", posix::OpenMode::readDirectory);
        if (!opened)
            return SystemAnswer::success();  // nothing to lock with: the run goes on
        directoryLock_ = opened.value();
    }
    const auto locked = posix::lockExclusively(directoryLock_);
    if (locked)
        return SystemAnswer::success();
    if (locked.error().code == EWOULDBLOCK)
        return SystemAnswer::refusal(refusal::accessDenied, extended_error::lockViolation, locked.error());
    return SystemAnswer::success();  // ENOLCK, EOPNOTSUPP and the like: no locks here
}

PosixFileServices::~PosixFileServices()
{
    if (directoryLock_ >= 0)
        posix::close(directoryLock_);
}

bool PosixFileServices::sameFile(int handle, int otherHandle)
{
    const OpenedFile* one = openedFile(handle);
    const OpenedFile* other = openedFile(otherHandle);
    if (one != nullptr && other != nullptr)
        return one->device == other->device && one->inode == other->inode;
    const auto oneStatus = posix::fstat(handle);
    const auto otherStatus = posix::fstat(otherHandle);
    return oneStatus && otherStatus && oneStatus->isSameFileAs(otherStatus.value());
}

}  // namespace topscan::host
