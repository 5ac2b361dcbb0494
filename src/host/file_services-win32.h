// File services on Windows: CreateFileW and its companions, with names converted from the code
// page of names (wide_text-win32.h). Handles are small numbers from 5 on, as DOS gave them after
// its five standard devices; each stands for one Windows handle, opened not inheritable so that a
// command interpreter started later does not hold the program's files.
#pragma once

#include "host/directory_name_index-win32.h"
#include "host/host.h"
#include "host/numbered_slots.h"
#include "host/wide_text-win32.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace topscan::host {

class Win32FileServices final : public FileServices {
public:
    // `names`, where given, answers for names known to be missing without asking Windows. Names
    // cross in `codePage`, the code page of names as the run found it at its start.
    explicit Win32FileServices(DirectoryNameIndex* names = nullptr, CodePage codePage = namesCodePage())
        : names_(names), codePage_(codePage)
    {
    }
    Win32FileServices(const Win32FileServices&) = delete;
    Win32FileServices& operator=(const Win32FileServices&) = delete;
    ~Win32FileServices() override;

    FullPath fullPath(std::string_view name) override;
    HandleAnswer open(const std::string& path, Access) override;
    OpeningAnswer openCreatingMissing(const std::string& path, Access) override;
    SystemAnswer close(int handle) override;
    ByteCountAnswer read(int handle, char* buffer, std::size_t size) override;
    ByteCountAnswer write(int handle, const char* bytes, std::size_t size) override;
    SystemAnswer cutAtCurrentPosition(int handle) override;
    PositionAnswer seek(int handle, std::int64_t offset, SeekOrigin) override;
    DeviceInformationAnswer deviceInformation(int handle) override;
    SystemAnswer remove(const std::string& path) override;
    bool isDirectory(const std::string& name) override;
    DirectoryNaming directoryNaming() const override { return windowsDirectoryNaming; }
    NameRules nameRules() const override { return windowsNameRules; }
    bool sameFile(int handle, int otherHandle) override;
    // Held until the file services end. Where Windows cannot give one (a directory the user may
    // not add files to, a file system without sharing) the answer is done and the run goes on.
    SystemAnswer lockCurrentDirectory() override;

private:
    // What an opening learnt of its file, so that later questions about the handle take no
    // further system call.
    struct OpenedFile {
        void* handle;
        bool characterDevice;
        bool disk;
    };

    HandleAnswer openPath(const std::string& path, std::uint32_t access, std::uint32_t disposition, bool creating);
    const OpenedFile* openedFile(int handle) const;
    SystemFailure transferAnswer(CallError error, const OpenedFile&) const;

    // DOS's numbers: the five standard handles come first.
    static constexpr int firstHandle = 5;
    NumberedSlots<OpenedFile> opened_{firstHandle};  // by handle
    void* directoryLock_ = nullptr;
    DirectoryNameIndex* names_;
    const CodePage codePage_;
};

}  // namespace topscan::host
