// A fresh directory of the Windows tests' own under the temporary directory, removed with its
// contents afterwards; names and contents are bytes, names in the OEM code page as the program
// sees them.
#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace topscan::testing {

// A byte of the OEM code page never gives more than one wide character, so a buffer of as many
// characters as there are bytes is large enough and the size need not be asked for first.
inline std::wstring wideOem(std::string_view bytes)
{
    std::wstring text(bytes.size(), L'\0');
    const int size = static_cast<int>(bytes.size());
    const int converted = ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, text.data(), size);
    // The call returns 0 on failure and also for an empty input, and both end as an empty string.
    text.resize(converted > 0 ? static_cast<std::size_t>(converted) : 0);
    return text;
}

inline std::string oemBytes(std::wstring_view text)
{
    const int size = static_cast<int>(text.size());
    // Asked without a buffer, the call only returns the size; the second call then fills exactly
    // that many bytes. The size can exceed the number of characters where the code page uses two
    // bytes for some.
    const int needed = ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(needed > 0 ? static_cast<std::size_t>(needed) : 0, '\0');
    ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), size, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

// Owns the directory it made. It cannot be copied, since the first copy destroyed would remove the
// directory under the other.
class ScratchDirectory {
public:
    ScratchDirectory() : ScratchDirectory(temporaryDirectory()) {}
    // A directory under `base`, which ends in a backslash.
    explicit ScratchDirectory(const std::wstring& base)
    {
        // Shared by all objects of the process, so two of them never try the same number. The
        // process id keeps programs running side by side apart, and the tick count tells a
        // leftover of an earlier process with the same id.
        static std::atomic<unsigned> made{0};
        for (unsigned attempt = 0; attempt < 1000; ++attempt) {
            std::wstring candidate = base + L"topscan-" + std::to_wstring(::GetCurrentProcessId()) + L"-"
                                   + std::to_wstring(made++) + L"-" + std::to_wstring(::GetTickCount64());
            // Creation fails when the name is already there, so success means that the directory
            // is new and its removal later touches nothing else.
            if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no temporary directory");
    }
    ~ScratchDirectory()
    {
        // With an error code the removal reports a failure there instead of throwing, which out of
        // a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(path_), ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::wstring& path() const { return path_; }
    static std::wstring temporaryDirectory()
    {
        wchar_t temporary[MAX_PATH + 1];
        // The path comes back with a trailing backslash, so callers append a name to it directly.
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
        return std::wstring(temporary, length);
    }

    // A narrow name is converted from OEM bytes; the wide overload takes names which that code
    // page may be unable to express.
    std::wstring pathOf(std::string_view name) const { return path_ + L"\\" + wideOem(name); }
    std::wstring pathOf(std::wstring_view name) const { return path_ + L"\\" + std::wstring(name); }
    std::string oemPath() const { return oemBytes(path_); }

    void makeDirectory(std::string_view name) const { ::CreateDirectoryW(pathOf(name).c_str(), nullptr); }

    void write(std::string_view name, std::string_view bytes) const { writeAt(pathOf(name), bytes); }
    void write(std::wstring_view name, std::string_view bytes) const { writeAt(pathOf(name), bytes); }
    // The long-path prefix takes the name as it stands, so that "aux.txt" is a file, not the device.
    void writeDeviceNamed(std::wstring_view name, std::string_view bytes) const
    {
        writeAt(L"\\\\?\\" + pathOf(name), bytes);
    }

    void writeAt(const std::wstring& path, std::string_view bytes) const
    {
        // An existing file is emptied first. Nothing is shared, so a file that is open elsewhere
        // makes the write throw.
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        if (file == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot write a file of the test");
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
    }

    // The file's bytes, or "<missing>".
    std::string read(std::string_view name) const { return readAt(pathOf(name)); }
    std::string read(std::wstring_view name) const { return readAt(pathOf(name)); }
    std::string readAt(const std::wstring& path) const
    {
        // Sharing for writing lets a test read a file while another handle still has it open for
        // that.
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return "<missing>";
        std::string bytes;
        char buffer[4096];
        DWORD count = 0;
        while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
            bytes.append(buffer, count);
        ::CloseHandle(file);
        return bytes;
    }

    // True for a directory as well as for a file.
    bool exists(std::string_view name) const { return ::GetFileAttributesW(pathOf(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
    bool exists(std::wstring_view name) const { return ::GetFileAttributesW(pathOf(name).c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::wstring path_;
};

// The process works in `directory` while this lives, and in the directory it had before
// afterwards: the current directory is the process's own, and the drive's with it.
class WorkingIn {
public:
    // Declare it after the directory it enters: Windows does not remove a process's current
    // directory, so this object has to be destroyed, and the old directory restored, first.
    explicit WorkingIn(const ScratchDirectory& directory)
    {
        wchar_t found[MAX_PATH];
        ::GetCurrentDirectoryW(MAX_PATH, found);
        previous_ = found;
        ::SetCurrentDirectoryW(directory.path().c_str());
    }
    ~WorkingIn() { ::SetCurrentDirectoryW(previous_.c_str()); }
    WorkingIn(const WorkingIn&) = delete;
    WorkingIn& operator=(const WorkingIn&) = delete;

private:
    std::wstring previous_;
};

}  // namespace topscan::testing
