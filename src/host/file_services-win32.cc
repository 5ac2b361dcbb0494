#include "host/file_services-win32.h"

#include <windows.h>

#include "base/ascii_case.h"
#include "host/read_only_attribute-win32.h"
#include "host/system_answers-win32.h"
#include "host/system_calls-win32.h"
#include "host/wide_text-win32.h"

namespace topscan::host {

namespace {

// DOS's answer to a positioning it cannot make.
constexpr std::uint16_t invalidFunction = 1;
constexpr std::uint16_t invalidHandle = 6;

// Windows' own limit for a path without the long-path prefix, terminating NUL included.
constexpr std::size_t shortPathLimit = MAX_PATH;

// The program's other runs and the command interpreter may read and write the same files, as
// they could under DOS's compatibility sharing; only a holder that denies sharing makes an
// opening fail, with a sharing violation.
constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The longest full path: Windows takes paths of up to 32,767 UTF-16 units with the long-path
// prefix, less the prefix itself.
constexpr std::size_t longestFullPath = 32767 - 8;

// Full paths arrive as fullPath spelled them: "C:\DIR\NAME" or "\\server\share\NAME".
std::wstring windowsPathOf(const std::string& path, CodePage codePage)
{
    std::wstring wide = toWide(path, codePage);
    // Longer paths go past Windows' old limit only with the prefix that takes them as they stand,
    // which they can be: fullPath has resolved "." and ".." and uses "\" only.
    if (wide.size() < shortPathLimit)
        return wide;
    if (wide.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + wide.substr(2);
    return L"\\\\?\\" + wide;
}

std::string currentDirectoryOfProcess()
{
    std::wstring directory(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
        if (length == 0)
            return "\\";
        if (length < directory.size()) {
            directory.resize(length);
            break;
        }
        directory.resize(length);  // the size needed, NUL included
    }
    return fromWide(directory);
}

// The current directories as Windows keeps them: one for the process, and one per drive that
// cmd.exe and GetFullPathNameW remember.
class WindowsDriveDirectories final : public DriveDirectories {
public:
    std::string currentDirectory() override { return currentDirectoryOfProcess(); }

    std::optional<std::string> currentDirectoryOf(char letter) override
    {
        const std::string current = currentDirectoryOfProcess();
        if (current.size() >= 2 && current[1] == ':' && base::asciiUpperCase(current[0]) == letter)
            return current;
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        if (::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR)
            return std::nullopt;
        const wchar_t drive[] = {static_cast<wchar_t>(letter), L':', L'\0'};
        wchar_t found[MAX_PATH];
        const DWORD length = ::GetFullPathNameW(drive, MAX_PATH, found, nullptr);
        if (length == 0 || length >= MAX_PATH)
            return std::string{letter, ':', '\\'};
        return fromWide(std::wstring_view(found, length));
    }
};

DWORD desiredAccess(Access access)
{
    switch (access) {
    case Access::readOnly:
        return GENERIC_READ;
    case Access::writeOnly:
        return GENERIC_WRITE;
    case Access::readWrite:
        break;
    }
    return GENERIC_READ | GENERIC_WRITE;
}

SystemFailure invalidHandleAnswer()
{
    return SystemAnswer::refusal(invalidHandle, invalidHandle, {"handle table", ERROR_INVALID_HANDLE});
}

// Whether the file ends where it stands: then a cut changes nothing and is not made. Wine makes
// even such a cut by writing a byte, which a full disk refuses; the disk is full just then when
// the run ends after another file filled it, and the summary, still empty, is closed.
bool nothingToCut(void* handle)
{
    const auto position = win32::setFilePointer(handle, 0, win32::SeekFrom::current);
    const auto size = win32::fileSize(handle);
    return position && size && position.value() == size.value();
}

DeviceKind kindOf(bool characterDevice)
{
    return characterDevice ? DeviceKind::characterDevice : DeviceKind::disk;
}
}  // namespace

Win32FileServices::~Win32FileServices()
{
    if (directoryLock_ != nullptr)
        ::CloseHandle(directoryLock_);
    opened_.forEach([](const OpenedFile& file) { ::CloseHandle(file.handle); });
}

const Win32FileServices::OpenedFile* Win32FileServices::openedFile(int handle) const
{
    return opened_.find(handle);
}

SystemFailure Win32FileServices::transferAnswer(CallError error, const OpenedFile& file) const
{
    return answerForSystemError(error, FileOperation::transfer, kindOf(file.characterDevice));
}

HandleAnswer Win32FileServices::openPath(const std::string& path, std::uint32_t access, std::uint32_t disposition,
                                         bool creating)
{
    const std::wstring name = windowsPathOf(path, codePage_);
    // The files these services open and remove are the program's own: one that is read-only
    // loses the attribute, which Windows refuses to write over.
    const bool writing = (access & GENERIC_WRITE) != 0;
    auto opened = win32::createFile(name, access, sharing, disposition, FILE_ATTRIBUTE_NORMAL);
    if (!opened && opened.error().code == ERROR_ACCESS_DENIED && writing && tookOffReadOnly(name))
        opened = win32::createFile(name, access, sharing, disposition, FILE_ATTRIBUTE_NORMAL);
    if (!opened)
        return answerForSystemError(opened.error(), creating ? FileOperation::creating : FileOperation::opening);
    HANDLE handle = opened.value();
    const DWORD type = ::GetFileType(handle);
    // Wine lets a process of the superuser write a read-only file all the same; the attribute
    // goes then too, as it would have gone on Windows. One that keeps it (a file with a second
    // name, someone else's too) is refused, as Windows refuses it, before anything is written.
    if (writing && type == FILE_TYPE_DISK) {
        if (const auto facts = win32::handleFacts(handle);
            facts && !tookOffReadOnly(handle, facts.value()) && (facts.value().attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            static_cast<void>(win32::closeHandle(handle));
            return answerForSystemError({"CreateFileW", ERROR_ACCESS_DENIED},
                                        creating ? FileOperation::creating : FileOperation::opening);
        }
    }
    return HandleAnswer::of(opened_.enter(OpenedFile{handle, type == FILE_TYPE_CHAR, type == FILE_TYPE_DISK}));
}

FullPath Win32FileServices::fullPath(std::string_view name)
{
    WindowsDriveDirectories directories;
    return drivePrefixedFullPath(name, directories, longestFullPath);
}

HandleAnswer Win32FileServices::open(const std::string& path, Access access)
{
    return openPath(path, desiredAccess(access), OPEN_EXISTING, false);
}

// The three calls DOS makes: open, and for a missing file create, close and open again.
OpeningAnswer Win32FileServices::openCreatingMissing(const std::string& path, Access access)
{
    const HandleAnswer first = open(path, access);
    if (first.outcome != SystemAnswer::Outcome::refused || first.code != refusal::fileNotFound)
        return {first, OpeningStep::opening};
    const HandleAnswer created = openPath(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, true);
    if (!created.done())
        return {created, OpeningStep::creating};
    const SystemAnswer closed = close(created.value());
    if (!closed.done())
        return {*closed.failure(), OpeningStep::closingAfterCreating};
    return {open(path, access), OpeningStep::openingAfterCreating};
}

SystemAnswer Win32FileServices::close(int handle)
{
    const OpenedFile* file = openedFile(handle);
    if (file == nullptr)
        return invalidHandleAnswer();
    const OpenedFile closing = *file;
    opened_.takeOut(handle);
    if (const auto closed = win32::closeHandle(closing.handle); !closed)
        return transferAnswer(closed.error(), closing);
    return SystemAnswer::success();
}

ByteCountAnswer Win32FileServices::read(int handle, char* buffer, std::size_t size)
{
    const OpenedFile* file = openedFile(handle);
    if (file == nullptr)
        return invalidHandleAnswer();
    const auto count = win32::readFile(file->handle, std::span<char>(buffer, size));
    if (!count) {
        const CallError error = count.error();
        // The writer of a pipe has gone: that is its end, not a refusal.
        if (error.code == ERROR_BROKEN_PIPE || error.code == ERROR_HANDLE_EOF)
            return ByteCountAnswer::of(0);
        return transferAnswer(error, *file);
    }
    return ByteCountAnswer::of(count.value());
}

// Devices and pipes have nothing to cut.
SystemAnswer Win32FileServices::cutAtCurrentPosition(int handle)
{
    const OpenedFile* file = openedFile(handle);
    if (file == nullptr)
        return invalidHandleAnswer();
    if (!file->disk || nothingToCut(file->handle))
        return SystemAnswer::success();
    if (const auto cut = win32::setEndOfFile(file->handle); !cut)
        return transferAnswer(cut.error(), *file);
    return SystemAnswer::success();
}

ByteCountAnswer Win32FileServices::write(int handle, const char* bytes, std::size_t size)
{
    const OpenedFile* file = openedFile(handle);
    if (file == nullptr)
        return invalidHandleAnswer();
    std::size_t stored = 0;
    while (stored < size) {
        const auto count = win32::writeFile(file->handle, std::string_view(bytes + stored, size - stored));
        if (!count) {
            const CallError error = count.error();
            // A full disk is a short write: what was stored stays stored, and the caller sees how
            // much that was.
            if (error.code == ERROR_DISK_FULL || error.code == ERROR_HANDLE_DISK_FULL)
                break;
            return transferAnswer(error, *file);
        }
        if (count.value() == 0)
            break;
        stored += count.value();
    }
    return ByteCountAnswer::of(stored);
}

PositionAnswer Win32FileServices::seek(int handle, std::int64_t offset, SeekOrigin origin)
{
    const OpenedFile* file = openedFile(handle);
    if (file == nullptr)
        return invalidHandleAnswer();
    // Pipes and devices have no position; Windows leaves the answer for them undefined.
    if (!file->disk)
        return SystemAnswer::refusal(invalidFunction, invalidFunction, {"GetFileType", ERROR_INVALID_FUNCTION});
    win32::SeekFrom from = win32::SeekFrom::start;
    if (origin == SeekOrigin::current)
        from = win32::SeekFrom::current;
    else if (origin == SeekOrigin::end)
        from = win32::SeekFrom::end;
    const auto position = win32::setFilePointer(file->handle, offset, from);
    if (!position)
        return transferAnswer(position.error(), *file);
    return PositionAnswer::of(position.value());
}

DeviceInformationAnswer Win32FileServices::deviceInformation(int handle)
{
    const OpenedFile* file = openedFile(handle);
    if (file == nullptr)
        return invalidHandleAnswer();
    return DeviceInformationAnswer::of({file->characterDevice ? device_information::isCharacterDevice : 0});
}

SystemAnswer Win32FileServices::remove(const std::string& path)
{
    const std::wstring name = windowsPathOf(path, codePage_);
    auto removed = win32::deleteFile(name);
    if (!removed && removed.error().code == ERROR_ACCESS_DENIED && tookOffReadOnly(name))
        removed = win32::deleteFile(name);
    if (!removed)
        return answerForSystemError(removed.error(), FileOperation::opening);
    return SystemAnswer::success();
}

// Windows itself reads a name from the current directory, with either slash.
bool Win32FileServices::isDirectory(const std::string& name)
{
    const std::wstring wide = toWide(name, codePage_);
    if (names_ != nullptr && names_->knownMissing(wide))
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The lock is a handle on the directory that asks to add files to it and lets nobody else ask the
// same: a second run's handle is refused with a sharing violation. Listing the directory, creating
// and removing files in it and other processes' current-directory handles only read or traverse
// it, which the handle shares.
SystemAnswer Win32FileServices::lockCurrentDirectory()
{
    if (directoryLock_ != nullptr)
        return SystemAnswer::success();
    const auto lock = win32::createFile(L".", FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS);
    if (lock) {
        directoryLock_ = lock.value();
        return SystemAnswer::success();
    }
    const CallError error = lock.error();
    if (error.code == ERROR_SHARING_VIOLATION)
        return SystemAnswer::refusal(refusal::accessDenied, extended_error::lockViolation, error);
    return SystemAnswer::success();
}

bool Win32FileServices::sameFile(int handle, int otherHandle)
{
    const OpenedFile* one = openedFile(handle);
    const OpenedFile* other = openedFile(otherHandle);
    if (one == nullptr || other == nullptr || !one->disk || !other->disk)
        return false;
    // Nearly every pair differs in its file numbers; only equal ones need their volumes compared,
    // which costs far more to learn.
    const auto oneIndex = win32::fileIndex(one->handle);
    const auto otherIndex = win32::fileIndex(other->handle);
    if (!oneIndex || !otherIndex || oneIndex.value() != otherIndex.value())
        return false;
    const auto oneVolume = win32::volumeSerialNumber(one->handle);
    const auto otherVolume = win32::volumeSerialNumber(other->handle);
    return oneVolume && otherVolume && oneVolume.value() == otherVolume.value();
}

}  // namespace topscan::host
