// Files reached through their directory on Windows, for the work of cmd.exe's copies done in
// process: a directory stands for its path as the listing word wrote it, and each name is opened
// under it, as the copy command would name it. A copy's target gets what CopyFileW gives it (the
// source's attributes and last write time), and a missing target is made by its name, through
// Wine's Unix name space where the name is known to be missing (directory_name_index-win32.h).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/directory_files.h"
#include "host/directory_name_index-win32.h"
#include "host/numbered_slots.h"
#include "host/system_calls-win32.h"
#include "host/wide_text-win32.h"

namespace topscan::host {

class Win32DirectoryFiles final : public DirectoryFiles {
public:
    // `names`, where given, tells names known to be missing, which are then neither looked for
    // nor made with a look for them in other cases of letters.
    // Names cross in `codePage`, the code page of names as the run found it at its start.
    explicit Win32DirectoryFiles(DirectoryNameIndex* names = nullptr, CodePage codePage = namesCodePage())
        : names_(names), codePage_(codePage)
    {
    }
    Win32DirectoryFiles(const Win32DirectoryFiles&) = delete;
    Win32DirectoryFiles& operator=(const Win32DirectoryFiles&) = delete;
    ~Win32DirectoryFiles() override;

    DirectAnswer openDirectory(const std::string& path) override;
    DirectAnswer openForReading(int directory, const std::string& name, LinkAtName) override;
    DirectAnswer openForComparing(int directory, const std::string& name) override;
    DirectAnswer openForWritingOver(int directory, const std::string& name) override;
    FactsAnswer facts(int handle) override;
    FactsAnswer factsAt(int directory, const std::string& name) override;
    DirectAnswer readAt(int handle, std::span<char> buffer, std::uint64_t offset) override;
    DirectAnswer writeAll(int handle, std::string_view bytes) override;
    DirectAnswer cut(int handle, std::uint64_t length) override;
    bool mayWrite(int directory, const std::string& name) override;
    CopyMarks marksOfACopy(const CopyMarks& source, base::CommandTarget) override;
    CopyMarks marksOfFileWrittenNow(const FactsAnswer& found, std::optional<std::uint32_t>) override;
    DirectAnswer giveMarksBeforeBytes(int handle, const FileFacts* current, const CopyMarks& marks) override;
    DirectAnswer giveMarksAfterBytes(int handle, const CopyMarks& marks) override;
    DirectAnswer giveMarksOfKeptCopy(int handle, const FileFacts& current, const CopyMarks& marks) override;
    DirectAnswer makeCopy(int directory, const std::string& name, std::string_view bytes,
                          const CopyMarks& marks) override;
    bool isMissing(const DirectAnswer& refused) const override;
    bool isNameTaken(const DirectAnswer& refused) const override;
    bool reachesDirectoryAsWritten(std::string_view) const override { return true; }
    // Its handles are its own, not the file services' channels, and Windows files are not told
    // by their owners here: new files inherit the access rights of their directory.
    bool tellsOwnersOfChannels() const override { return false; }
    // The readers ahead open, look at, read and close sources beside the program's own thread:
    // the handle table and the name index are looked up and changed under one lock, and the
    // files' own calls are made outside it.
    bool servesHelperThreads() const override { return true; }
    bool opensOnlyFilesByName() const override { return true; }
    DirectAnswer remove(int directory, const std::string& name) override;
    DirectAnswer close(int handle) override;
    std::uint64_t fileSizeLimit() override;

private:
    // What one of its handles stands for: an open file, or a directory's path.
    struct Entry {
        win32::Handle file = nullptr;
        std::optional<std::string> directory;  // as written, in the code page of names
    };

    int enter(Entry entry);
    // The open file `handle` stands for; null for none, or for a directory's handle.
    win32::Handle fileOf(int handle);
    // The Windows name of `name` under the directory `directory` stands for; none for a handle
    // that is no directory.
    std::optional<std::wstring> pathOf(int directory, const std::string& name);
    DirectAnswer openFile(int directory, const std::string& name, std::uint32_t access, std::uint32_t sharing,
                          std::uint32_t flags);
    // The name index's answers, each under the lock.
    bool knownMissing(const std::wstring& path);
    std::optional<std::wstring> directNameOf(const std::wstring& path);
    void noteMade(const std::wstring& path);

    // Above the standard handles' numbers, so that none of them is ever taken for one of these.
    static constexpr int firstHandle = 16;
    std::mutex lock_;  // over the two below
    NumberedSlots<Entry> entries_{firstHandle};  // by handle
    DirectoryNameIndex* names_;
    const CodePage codePage_;
};

}  // namespace topscan::host
