/*
 * Wraps the Win32 and ntdll calls that the host makes, turning their differing failure signs
 * (FALSE, null, INVALID_HANDLE_VALUE, a zero length, a negative NTSTATUS) into results that carry
 * a call name and an error number. Nothing is kept between calls: the state they share is the
 * thread's last error, which has to be read before another system call can replace it. Handles go
 * out raw, so whoever receives one closes it, with closeHandle for files and findClose for
 * searches. Reads and writes may move fewer bytes than asked; writeAll is the one that loops.
 */
#include "host/system_calls-win32.h"

#include <windows.h>
#include <winternl.h>

#include <cstring>

// An ntdll export declared by hand; fileSystemUpperCase calls it.
extern "C" WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR);

namespace topscan::host::win32 {

namespace {

// The most one ReadFile or WriteFile takes.
DWORD chunkOf(std::size_t size)
{
    // The calls count in 32 bits, so a plain cast would wrap. A write of 5 GiB is offered as
    // 4,294,967,295 bytes first, and writeAll then hands over the remaining 1,073,741,825.
    return size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
}

// The system call stands in the argument list, so it has finished by the time this runs and its
// last error is still the current one.
Outcome doneOr(BOOL succeeded, std::string_view call)
{
    if (!succeeded)
        return lastError(call);
    return Done{};
}

}  // namespace

CallError lastError(std::string_view call)
{
    return {call, static_cast<int>(::GetLastError())};
}

Result<Handle> createFile(const std::wstring& name, std::uint32_t access, std::uint32_t sharing,
                          std::uint32_t disposition, std::uint32_t attributes)
{
    HANDLE handle = ::CreateFileW(name.c_str(), access, sharing, nullptr, disposition, attributes, nullptr);
    // CreateFileW reports failure with this value and not with null, so a null test would let a
    // failed open through.
    if (handle == INVALID_HANDLE_VALUE)
        return lastError("CreateFileW");
    return Handle{handle};
}

Result<OpenedAlways> openAlways(const std::wstring& name, std::uint32_t access, std::uint32_t sharing)
{
    HANDLE handle = ::CreateFileW(name.c_str(), access, sharing, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError("CreateFileW");
    // On success OPEN_ALWAYS sets the last error to ERROR_ALREADY_EXISTS for a file that was there
    // and to 0 for a new one. It must be read before any other system call.
    return OpenedAlways{handle, ::GetLastError() == ERROR_ALREADY_EXISTS};
}

Outcome closeHandle(Handle handle)
{
    return doneOr(::CloseHandle(handle), "CloseHandle");
}

Handle standardHandle(std::uint32_t which)
{
    const HANDLE handle = ::GetStdHandle(static_cast<DWORD>(which));
    // GetStdHandle has two answers without a usable handle, null when none is set and
    // INVALID_HANDLE_VALUE on failure; callers need to test for null only.
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

Result<std::size_t> readFile(Handle handle, std::span<char> buffer)
{
    DWORD count = 0;
    if (!::ReadFile(handle, buffer.data(), chunkOf(buffer.size()), &count, nullptr))
        return lastError("ReadFile");
    return std::size_t{count};
}

Result<std::size_t> writeFile(Handle handle, std::string_view bytes)
{
    DWORD count = 0;
    if (!::WriteFile(handle, bytes.data(), chunkOf(bytes.size()), &count, nullptr))
        return lastError("WriteFile");
    return std::size_t{count};
}

Outcome writeAll(Handle handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto written = writeFile(handle, bytes);
        if (!written)
            return written.error();
        // Without this check a write that succeeds but stores nothing would repeat forever. After
        // a short write, say 4 of 10 bytes, the view shrinks to the last 6 and the loop goes on.
        if (written.value() == 0)
            return CallError{"WriteFile", ERROR_HANDLE_DISK_FULL};
        bytes.remove_prefix(written.value());
    }
    return Done{};
}

Outcome setEndOfFile(Handle handle)
{
    return doneOr(::SetEndOfFile(handle), "SetEndOfFile");
}

Result<std::int64_t> setFilePointer(Handle handle, std::int64_t distance, SeekFrom from)
{
    const DWORD method = from == SeekFrom::start ? FILE_BEGIN : from == SeekFrom::current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER wanted{};
    wanted.QuadPart = distance;
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(handle, wanted, &position, method))
        return lastError("SetFilePointerEx");
    return std::int64_t{position.QuadPart};
}

Outcome deleteFile(const std::wstring& name)
{
    return doneOr(::DeleteFileW(name.c_str()), "DeleteFileW");
}

Result<std::int64_t> fileSize(Handle handle)
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size))
        return lastError("GetFileSizeEx");
    return std::int64_t{size.QuadPart};
}

Result<std::uint32_t> fileAttributes(const std::wstring& name)
{
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    // The failure value has every bit set, so it would pass any attribute test if it were handed
    // on as attributes.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError("GetFileAttributesW");
    return std::uint32_t{attributes};
}

Outcome setFileAttributes(const std::wstring& name, std::uint32_t attributes)
{
    return doneOr(::SetFileAttributesW(name.c_str(), attributes), "SetFileAttributesW");
}

Result<std::uint32_t> numberOfNames(const std::wstring& name)
{
    // Asking for attributes alone and sharing everything lets the open succeed beside other users
    // of the file. The reparse flag opens a link itself and not its target.
    HANDLE file = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastError("CreateFileW");
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL known = ::GetFileInformationByHandle(file, &information);
    // Taken before CloseHandle, which may change the last error; it is used only when the query
    // failed.
    const CallError error = lastError("GetFileInformationByHandle");
    ::CloseHandle(file);
    if (!known)
        return error;
    return std::uint32_t{information.nNumberOfLinks};
}

Result<std::uint64_t> fileIndex(Handle handle)
{
    IO_STATUS_BLOCK status{};
    LARGE_INTEGER index{};
    // The information class fills a structure whose one member is a LARGE_INTEGER, so `index`
    // serves as the whole buffer.
    const NTSTATUS answer = ::NtQueryInformationFile(handle, &status, &index, sizeof index, FileInternalInformation);
    // Native calls answer with a status and do not report through GetLastError, hence the
    // translation to a Win32 number. Negative values are the failures.
    if (answer < 0)
        return CallError{"NtQueryInformationFile", static_cast<int>(::RtlNtStatusToDosError(answer))};
    return static_cast<std::uint64_t>(index.QuadPart);
}

Result<std::uint32_t> volumeSerialNumber(Handle handle)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information))
        return lastError("GetFileInformationByHandle");
    return std::uint32_t{information.dwVolumeSerialNumber};
}

Result<HandleFacts> handleFacts(Handle handle)
{
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return lastError("GetFileInformationByHandleEx");
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        return lastError("GetFileInformationByHandleEx");
    // The size is EndOfFile, the file's length in bytes, and not the space allocated for it.
    return HandleFacts{static_cast<std::uint32_t>(basic.FileAttributes), basic.LastWriteTime.QuadPart,
                       standard.EndOfFile.QuadPart, static_cast<std::uint32_t>(standard.NumberOfLinks)};
}

Result<std::uint32_t> fileType(Handle handle)
{
    ::SetLastError(NO_ERROR);
    // The last error was cleared just before, since a number left by an earlier call would make an
    // unknown type look like a failure.
    const DWORD type = ::GetFileType(handle);
    // FILE_TYPE_UNKNOWN is also the answer for a handle of no known kind, with NO_ERROR.
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
        return lastError("GetFileType");
    return std::uint32_t{type};
}

std::int64_t systemTimeNow()
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    // Joins the two 32-bit halves; the high one is widened before the shift so that no bits are
    // lost. High 1 and low 5 give 4,294,967,301.
    return static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
}

Outcome setAttributesAndWriteTime(Handle handle, std::uint32_t attributes, std::int64_t lastWriteTime)
{
    FILE_BASIC_INFO basic{};
    basic.LastWriteTime.QuadPart = lastWriteTime;
    // A zero in this structure means "leave as it is", for the attributes as for the times.
    // Clearing them all therefore has to be asked for as FILE_ATTRIBUTE_NORMAL.
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return doneOr(::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic), "SetFileInformationByHandle");
}

}  // namespace topscan::host::win32

namespace topscan::host::win32 {

namespace {
void takeEntry(const WIN32_FIND_DATAW& data, FoundEntry& entry)
{
    entry.name = data.cFileName;
    entry.attributes = data.dwFileAttributes;
}
}  // namespace

Result<Handle> findFirstFile(const std::wstring& pattern, FoundEntry& first)
{
    WIN32_FIND_DATAW data{};
    // FindExInfoBasic leaves the short name out of the returned data, and the large fetch reads
    // more entries per query. The first entry arrives with the handle, so a caller must use it
    // before asking for the next.
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return lastError("FindFirstFileExW");
    takeEntry(data, first);
    return Handle{search};
}

Outcome findNextFile(Handle search, FoundEntry& next)
{
    WIN32_FIND_DATAW data{};
    // The end of the directory also arrives here as a failure, and `next` then keeps the previous
    // entry.
    if (!::FindNextFileW(search, &data))
        return lastError("FindNextFileW");
    takeEntry(data, next);
    return Done{};
}

Outcome findClose(Handle search)
{
    return doneOr(::FindClose(search), "FindClose");
}

Result<std::wstring> systemDirectory()
{
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    // On success the length leaves out the NUL, so up to MAX_PATH characters fit the buffer; a
    // larger number is the size needed, with no path stored.
    if (length == 0 || length > MAX_PATH)
        return lastError("GetSystemDirectoryW");
    return std::wstring(buffer, length);
}

}  // namespace topscan::host::win32

namespace topscan::host::win32 {

bool runsUnderWine()
{
    // Looks up a module already loaded without adding a reference, so there is nothing to release.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::optional<std::string> wineUnixName(const std::wstring& name)
{
    const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel32 == nullptr)
        return std::nullopt;
    using UnixNameOf = char*(__cdecl*)(const wchar_t*);
    const FARPROC found = ::GetProcAddress(kernel32, "wine_get_unix_file_name");
    if (found == nullptr)
        return std::nullopt;
    UnixNameOf unixNameOf;
    static_assert(sizeof unixNameOf == sizeof found);
    // Copies the pointer's bytes instead of casting between unrelated function types; the
    // assertion above ensures that the sizes agree.
    std::memcpy(&unixNameOf, &found, sizeof unixNameOf);
    char* unixName = unixNameOf(name.c_str());
    if (unixName == nullptr)
        return std::nullopt;
    // Copied first because the name lives on the process heap and is freed next.
    std::string kept(unixName);
    ::HeapFree(::GetProcessHeap(), 0, unixName);
    return kept;
}

Result<std::wstring> fullPathName(const std::wstring& name)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return lastError("GetFullPathNameW");
        // Success gives the length without the NUL, always below the buffer size; too small a
        // buffer gives the size with it. For a 300-character path the first answer is 301 against
        // 260, the second 300 against 301. It loops because the current directory may change in
        // between.
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the size needed, NUL included
    }
}

std::wstring fileSystemUpperCase(std::wstring_view name)
{
    std::wstring upper(name);
    // Works on single UTF-16 units, so the length never changes and surrogate pairs are not
    // combined.
    for (wchar_t& character : upper)
        character = ::RtlUpcaseUnicodeChar(character);
    return upper;
}

std::wstring systemMessage(int code)
{
    wchar_t buffer[512];
    // Ignoring inserts keeps placeholders such as %1 as text, since no arguments are passed. A
    // failure gives length 0 and so an empty string; a line break at the message's end is kept.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(code), 0, buffer, 512, nullptr);
    return std::wstring(buffer, length);
}

}  // namespace topscan::host::win32
