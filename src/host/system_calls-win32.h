// The Windows host's door to the system for its files and standard handles: one wrapper per call,
// each answering its value or the call's name with GetLastError's number, so that no caller reads
// the last error itself. Handles are HANDLE values, kept as void* so that this header needs no
// <windows.h>.
#pragma once

#include "host/call_result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace topscan::host::win32 {

using host::CallError;
using host::Done;
using host::Outcome;
using host::Result;

using Handle = void*;

// What Windows reported for the call just made, under the call's name.
CallError lastError(std::string_view call);

// CreateFileW; `access`, `sharing`, `disposition` and `attributes` as <windows.h> spells them.
Result<Handle> createFile(const std::wstring& name, std::uint32_t access, std::uint32_t sharing,
                          std::uint32_t disposition, std::uint32_t attributes);
// CreateFileW with OPEN_ALWAYS: the handle, and whether the file was there already.
struct OpenedAlways {
    Handle handle;
    bool existed;
};
Result<OpenedAlways> openAlways(const std::wstring& name, std::uint32_t access, std::uint32_t sharing);
Outcome closeHandle(Handle);
// GetStdHandle; `which` as <windows.h> spells it (STD_OUTPUT_HANDLE); null where the process has
// no such handle.
Handle standardHandle(std::uint32_t which);
// One ReadFile of at most `buffer.size()` bytes (as many as one call takes); 0 at the end.
Result<std::size_t> readFile(Handle, std::span<char> buffer);
// One WriteFile of as many bytes as one call takes; the bytes it stored.
Result<std::size_t> writeFile(Handle, std::string_view bytes);
// Hands the rest over again after a short write; a write that stores nothing is
// ERROR_HANDLE_DISK_FULL. What was written before a failure stays written.
Outcome writeAll(Handle, std::string_view bytes);
Outcome setEndOfFile(Handle);
enum class SeekFrom { start, current, end };
// SetFilePointerEx: the new position, counted from the file's start.
Result<std::int64_t> setFilePointer(Handle, std::int64_t distance, SeekFrom);
Outcome deleteFile(const std::wstring& name);
// GetFileSizeEx.
Result<std::int64_t> fileSize(Handle);
// GetFileAttributesW and SetFileAttributesW; attributes as <windows.h> spells them.
Result<std::uint32_t> fileAttributes(const std::wstring& name);
Outcome setFileAttributes(const std::wstring& name, std::uint32_t attributes);
// How many names the file at `name` has (a link at the name itself is not followed).
Result<std::uint32_t> numberOfNames(const std::wstring& name);
// The file's number on its volume (the index GetFileInformationByHandle gives), through
// NtQueryInformationFile: without the volume's serial number, which Wine finds only by walking
// the path up to its mount point, hundreds of times as long.
Result<std::uint64_t> fileIndex(Handle);
// The serial number of the volume the file is on (GetFileInformationByHandle).
Result<std::uint32_t> volumeSerialNumber(Handle);

// What GetFileInformationByHandleEx tells of an open file from its FileBasicInfo and
// FileStandardInfo, neither of which looks the path up again. Times are FILETIME values.
struct HandleFacts {
    std::uint32_t attributes = 0;
    std::int64_t lastWriteTime = 0;
    std::int64_t size = 0;
    std::uint32_t names = 1;
};
Result<HandleFacts> handleFacts(Handle);
// GetFileType: FILE_TYPE_DISK for a file on a disk, FILE_TYPE_CHAR, FILE_TYPE_PIPE.
Result<std::uint32_t> fileType(Handle);
// GetSystemTimeAsFileTime: the time now, as a FILETIME value.
std::int64_t systemTimeNow();
// SetFileInformationByHandle with FileBasicInfo: the attributes (FILE_ATTRIBUTE_NORMAL for none)
// and, unless 0, the last write time; the other times stay.
Outcome setAttributesAndWriteTime(Handle, std::uint32_t attributes, std::int64_t lastWriteTime);

}  // namespace topscan::host::win32

namespace topscan::host::win32 {

// One entry of a directory search, as FindFirstFileExW and FindNextFileW give it.
struct FoundEntry {
    std::wstring name;
    std::uint32_t attributes = 0;
};

// FindFirstFileExW with the pattern (its short names matched too) and the entry it found;
// FindNextFileW: the next one, or ERROR_NO_MORE_FILES.
Result<Handle> findFirstFile(const std::wstring& pattern, FoundEntry& first);
Outcome findNextFile(Handle search, FoundEntry& next);
Outcome findClose(Handle search);
// GetSystemDirectoryW.
Result<std::wstring> systemDirectory();

}  // namespace topscan::host::win32

namespace topscan::host::win32 {
// FormatMessageW: the system's own text for an error number, empty when it has none.
std::wstring systemMessage(int code);

// Whether Wine runs the program (its ntdll has wine_get_version).
bool runsUnderWine();
// Under Wine, the Unix name of an existing file or directory (kernel32's wine_get_unix_file_name),
// in the bytes Unix keeps it; none elsewhere or for a name Wine cannot find.
std::optional<std::string> wineUnixName(const std::wstring& name);
// GetFullPathNameW: the full path of `name` as Windows reads it against the current directory.
Result<std::wstring> fullPathName(const std::wstring& name);
// The upper case of each character as the file system compares names (RtlUpcaseUnicodeChar).
std::wstring fileSystemUpperCase(std::wstring_view name);
}  // namespace topscan::host::win32
