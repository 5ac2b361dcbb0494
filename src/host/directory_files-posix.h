// Files reached through their directory's descriptor, on POSIX (openat and its kin).
#pragma once

#include "host/directory_files.h"
#include "host/system_calls-posix.h"

namespace topscan::host {

class PosixDirectoryFiles final : public DirectoryFiles {
public:
    DirectAnswer openDirectory(const std::string& path) override;
    DirectAnswer openForReading(int directory, const std::string& name, LinkAtName) override;
    DirectAnswer openForComparing(int directory, const std::string& name) override;
    DirectAnswer openForWritingOver(int directory, const std::string& name) override;
    FactsAnswer facts(int handle) override;
    FactsAnswer factsAt(int directory, const std::string& name) override;
    DirectAnswer readAt(int handle, std::span<char> buffer, std::uint64_t offset) override;
    DirectAnswer readCachedAt(int handle, std::span<char> buffer, std::uint64_t offset) override;
    void hintReading(int directory, const std::string& name, std::uint64_t length) override;
    DirectAnswer writeAll(int handle, std::string_view bytes) override;
    DirectAnswer cut(int handle, std::uint64_t length) override;
    bool mayWrite(int directory, const std::string& name) override;
    CopyMarks marksOfACopy(const CopyMarks& source, base::CommandTarget) override;
    CopyMarks marksOfFileWrittenNow(const FactsAnswer& found, std::optional<std::uint32_t> permissions) override;
    DirectAnswer giveMarksBeforeBytes(int handle, const FileFacts* current, const CopyMarks& marks) override;
    DirectAnswer giveMarksAfterBytes(int handle, const CopyMarks& marks) override;
    DirectAnswer giveMarksOfKeptCopy(int handle, const FileFacts& current, const CopyMarks& marks) override;
    DirectAnswer makeCopy(int directory, const std::string& name, std::string_view bytes,
                          const CopyMarks& marks) override;
    bool isMissing(const DirectAnswer& refused) const override;
    bool isNameTaken(const DirectAnswer& refused) const override;
    bool reachesDirectoryAsWritten(std::string_view directory) const override;
    DirectAnswer remove(int directory, const std::string& name) override;
    DirectAnswer close(int handle) override;
    // Its calls hold no state but what is made once, with the host. A helper holds a descriptor
    // while it reads: helpers are served only where the descriptor limit leaves plenty beyond
    // what a run itself opens, so that none of the run's own openings is refused for theirs.
    bool servesHelperThreads() const override;
    std::uint64_t fileSizeLimit() override;

private:
    // The bits of a new file: what the umask leaves of 0666.
    std::uint32_t newFilePermissions() const;

    // Compared with a file's owner to fill `ownedByThisUser`, without asking the system again for
    // each file.
    const std::uint32_t user_ = posix::effectiveUser();
    // The process's umask, asked once when the host is made.
    const std::uint32_t fileCreationMask_ = posix::fileCreationMask();
    // How unnamed files are given their names, as learnt.
    posix::UnnamedFileNaming naming_;
};

}  // namespace topscan::host
