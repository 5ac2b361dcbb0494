// Files reached through a handle of their directory: a name is looked up there and nowhere else.
// The extraction reads its sources and writes its excerpts through them when it does the work of
// an interpreter's copy itself. On POSIX the handle is a descriptor, opened once, so a directory
// that another process swaps for a link while a run works in it changes nothing; on Windows it
// stands for the directory's path, under which each name is opened. What a copy gives its target
// beside the bytes differs too, and is said here: permission bits on POSIX, attributes and the
// last write time on Windows.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/command_target.h"

namespace topscan::host {

// A call's outcome: its value (a handle, a byte count), or the call that failed and its error
// number (errno on POSIX, GetLastError on Windows).
struct DirectAnswer {
    std::int64_t value = 0;
    const char* call = nullptr;  // null: done
    int error = 0;

    explicit operator bool() const { return call == nullptr; }
    static DirectAnswer done(std::int64_t value = 0) { return {value, nullptr, 0}; }
};

enum class LinkAtName { followed, notFollowed };

enum class FileKind { regular, directory, symbolicLink, other };

struct FileFacts {
    FileKind kind = FileKind::other;
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t owner = 0;
    std::uint32_t permissions = 0;  // the permission bits, set-id and sticky bits included (POSIX)
    std::uint32_t attributes = 0;   // FILE_ATTRIBUTE_* (Windows)
    std::int64_t lastWriteTime = 0;  // a FILETIME value (Windows)
    // Where the host tells no owners (Windows), every file counts as this user's.
    bool ownedByThisUser = false;

    bool isSameFileAs(const FileFacts& other) const { return device == other.device && inode == other.inode; }
};

struct FactsAnswer {
    FileFacts facts;
    DirectAnswer answer;
};

// What a file carries beside its bytes that a copy gives its target: the permission bits on
// POSIX; the attributes and the last write time on Windows. Each host reads only its own.
struct CopyMarks {
    std::uint32_t permissions = 0;
    std::uint32_t attributes = 0;
    std::int64_t lastWriteTime = 0;

    static CopyMarks of(const FileFacts& facts) { return {facts.permissions, facts.attributes, facts.lastWriteTime}; }
};

// Hints for files of one directory, made ahead of their turn while the caller goes on with its
// own work, so that several files wait for the disk at once, their entries and inodes as well as
// their bytes.
class HintsAhead {
public:
    // No hint is made any more once it has returned: the names and the directory may go.
    virtual ~HintsAhead() = default;
    // The files at `names`, after those handed over before, each hinted as
    // DirectoryFiles::hintReading hints one. The names must stay valid while this lives; a hint
    // still to be made when newer ones have pushed it out of the queue is dropped.
    virtual void hint(std::span<const std::string_view> names) = 0;
};

class DirectoryFiles {
public:
    virtual ~DirectoryFiles() = default;

    // A descriptor of the directory at `path` ("." for the current one).
    virtual DirectAnswer openDirectory(const std::string& path) = 0;
    // Opened for reading as the bundled copy opens a source: without waiting for a writer (a
    // FIFO) and without taking a terminal; a link at the name is followed, as there, unless
    // asked otherwise (ELOOP).
    virtual DirectAnswer openForReading(int directory, const std::string& name,
                                        LinkAtName = LinkAtName::followed) = 0;
    // Opened for reading and writing, to be compared and kept: a link at the name is not followed
    // (ELOOP), nor is a FIFO waited for; EACCES for a file this process may not write.
    virtual DirectAnswer openForComparing(int directory, const std::string& name) = 0;
    // Opened for writing over, created when missing; a link at the name is not followed (ELOOP),
    // nor is a FIFO waited for.
    virtual DirectAnswer openForWritingOver(int directory, const std::string& name) = 0;
    virtual FactsAnswer facts(int handle) = 0;
    // What the name itself is (a link is not followed).
    virtual FactsAnswer factsAt(int directory, const std::string& name) = 0;
    // Up to `buffer.size()` bytes from `offset`; a read cut short is taken for the end of the file.
    virtual DirectAnswer readAt(int handle, std::span<char> buffer, std::uint64_t offset) = 0;
    // As readAt, but only what the page cache holds: EAGAIN when the bytes would have to come from
    // the disk (fewer than asked when only a first part is held); EOPNOTSUPP where the system
    // cannot tell.
    virtual DirectAnswer readCachedAt(int, std::span<char>, std::uint64_t) { return {0, "preadv2", EOPNOTSUPP}; }
    // Asks for the first `length` bytes of the regular file at the name to be read into the page
    // cache ahead of their turn, without waiting. Only a regular file is opened for it, never
    // through a link, never waiting; a name that is anything else, or gone, is passed over.
    virtual void hintReading(int, const std::string&, std::uint64_t) {}
    // Hints for the files of `directory`, of their first `length` bytes each, with room for
    // `queued` names not yet hinted. Here each is made at once, by hintReading, in the caller's
    // thread; a host with helper threads has them made there.
    virtual std::unique_ptr<HintsAhead> hintAhead(int directory, std::uint64_t length, std::size_t queued);
    virtual DirectAnswer writeAll(int handle, std::string_view bytes) = 0;
    virtual DirectAnswer cut(int handle, std::uint64_t length) = 0;
    // Whether this process may write the file at the name (a link there is followed).
    virtual bool mayWrite(int directory, const std::string& name) = 0;

    // What a copy onto a target of `kind` gives it from a source that carries `source`: on POSIX
    // the source's permission bits less the umask, without the set-id bits; on Windows the
    // source's attributes and last write time, as CopyFileW gives them, except that a scratch
    // file of the program's own never keeps the read-only attribute.
    virtual CopyMarks marksOfACopy(const CopyMarks& source, base::CommandTarget kind) = 0;
    // What a file of the program's own carries once the program has written it now through an
    // output channel, `found` being what the name held before: on POSIX `permissions`, or a new
    // file's bits where none are given; on Windows the attributes found less read-only (an
    // output channel takes that attribute off), or a new file's, and the time now.
    virtual CopyMarks marksOfFileWrittenNow(const FactsAnswer& found, std::optional<std::uint32_t> permissions) = 0;
    // Gives an open file `marks`, around the writing of its bytes: the part given before them
    // (POSIX: the bits, so that no one reads the new bytes under the old ones), `current` being
    // what the file carries (none for a file just made), and the part given after them
    // (Windows: the last write time, which a write would move, with the attributes).
    virtual DirectAnswer giveMarksBeforeBytes(int handle, const FileFacts* current, const CopyMarks& marks) = 0;
    virtual DirectAnswer giveMarksAfterBytes(int handle, const CopyMarks& marks) = 0;
    // Gives a copy's target that already held the copy's bytes what the copy gives it: the marks,
    // and on POSIX the time now as its modification time, as the writing would have.
    virtual DirectAnswer giveMarksOfKeptCopy(int handle, const FileFacts& current, const CopyMarks& marks) = 0;
    // Makes the missing target `name` of a copy, holding `bytes` and carrying `marks`, as the
    // copy makes it: on POSIX a file without a name, named once complete; on Windows a new file
    // by that name, as CopyFileW makes one, removed again when it cannot be completed. Whatever
    // fails leaves no file at the name.
    virtual DirectAnswer makeCopy(int directory, const std::string& name, std::string_view bytes,
                                  const CopyMarks& marks) = 0;
    // Whether a refusal says that no file is at the name, or that one was made there meanwhile.
    virtual bool isMissing(const DirectAnswer& refused) const = 0;
    virtual bool isNameTaken(const DirectAnswer& refused) const = 0;
    // Whether a directory as the interpreter's commands write it before a name reaches the same
    // directory through openDirectory: on POSIX not one written with "\", which the bundled
    // interpreter reads as "/".
    virtual bool reachesDirectoryAsWritten(std::string_view directory) const = 0;
    // Whether facts() takes the handles of the file services' channels too and tells their
    // owners (POSIX, where both are descriptors); false where it does not (Windows).
    virtual bool tellsOwnersOfChannels() const { return true; }
    // Whether other threads may open, look at, read and close files through it while the
    // program's own thread works with it.
    virtual bool servesHelperThreads() const { return false; }
    // Whether a name may be opened for reading ahead of its turn without being looked at first:
    // where nothing but a file or a directory can stand at a name (Windows, whose device names
    // the listing's check refuses before any is opened), such an opening cannot be noticed.
    // Elsewhere a FIFO or a device could stand there, and it is looked at first.
    virtual bool opensOnlyFilesByName() const { return false; }
    virtual DirectAnswer remove(int directory, const std::string& name) = 0;
    virtual DirectAnswer close(int handle) = 0;
    // The largest file this process may write (a file-size limit), or the largest number.
    virtual std::uint64_t fileSizeLimit() = 0;
};

// The hints of DirectoryFiles::hintAhead made at once, in the caller's thread.
class HintsMadeAtOnce final : public HintsAhead {
public:
    HintsMadeAtOnce(DirectoryFiles& files, int directory, std::uint64_t length)
        : files_(files), directory_(directory), length_(length)
    {
    }
    void hint(std::span<const std::string_view> names) override
    {
        for (const std::string_view name : names)
            files_.hintReading(directory_, std::string(name), length_);
    }

private:
    DirectoryFiles& files_;
    int directory_;
    std::uint64_t length_;
};

inline std::unique_ptr<HintsAhead> DirectoryFiles::hintAhead(int directory, std::uint64_t length, std::size_t)
{
    return std::make_unique<HintsMadeAtOnce>(*this, directory, length);
}

}  // namespace topscan::host
