/*
 * Serves file requests relative to an open directory through the POSIX call wrappers, turning each
 * result into a DirectAnswer that holds either a value or the failed call's name and error number.
 * A directory opened first gives the descriptor that the name-based methods take; files opened
 * through it give the descriptors for reading, writing and marks. Permissions are worked out from
 * the umask held by the object, and are set before the bytes are written, so the step after the
 * bytes has nothing to do.
 */
#include "host/directory_files-posix.h"

#include <cerrno>

namespace topscan::host {

namespace {

// The call that failed keeps its own name; the layer names every call with a string literal.
DirectAnswer failureOf(const CallError& error)
{
    // data() drops the view's length, so the name has to end in a NUL, as a literal does.
    return {0, error.call.data(), error.code};
}

DirectAnswer answerOf(const Outcome& outcome)
{
    return outcome ? DirectAnswer::done() : failureOf(outcome.error());
}

DirectAnswer handleOf(const Result<int>& opened)
{
    return opened ? DirectAnswer::done(opened.value()) : failureOf(opened.error());
}

FileKind kindOf(posix::FileKind kind)
{
    // With no default label, a compiler can warn when a kind is added to the enumeration and not
    // handled here.
    switch (kind) {
    case posix::FileKind::regular:
        return FileKind::regular;
    case posix::FileKind::directory:
        return FileKind::directory;
    case posix::FileKind::symbolicLink:
        return FileKind::symbolicLink;
    case posix::FileKind::characterDevice:
    case posix::FileKind::other:
        break;
    }
    return FileKind::other;
}

FactsAnswer factsOf(const Result<posix::FileStatus>& found, std::uint32_t user)
{
    // On a refusal the facts are only default values; the answer has to be checked before they are
    // used.
    if (!found)
        return {{}, failureOf(found.error())};
    const posix::FileStatus& status = found.value();
    FileFacts facts;
    facts.kind = kindOf(status.kind);
    facts.size = status.size;
    facts.links = status.links;
    facts.device = status.device;
    facts.inode = status.inode;
    facts.owner = status.owner;
    facts.permissions = status.permissions;
    facts.ownedByThisUser = status.owner == user;
    return {facts, DirectAnswer::done()};
}

}  // namespace

// The descriptor stays open until it is handed to close, and is the `directory` the other methods
// expect.
DirectAnswer PosixDirectoryFiles::openDirectory(const std::string& path)
{
    return handleOf(posix::open(path, posix::OpenMode::readDirectory));
}

DirectAnswer PosixDirectoryFiles::openForReading(int directory, const std::string& name, LinkAtName link)
{
    const posix::OpenMode mode = link == LinkAtName::notFollowed ? posix::OpenMode::readWithoutWaitingNotThroughLink
                                                                 : posix::OpenMode::readWithoutWaiting;
    return handleOf(posix::openAt(directory, name, mode));
}

DirectAnswer PosixDirectoryFiles::openForComparing(int directory, const std::string& name)
{
    // A missing name is refused, not created.
    return handleOf(posix::openAt(directory, name, posix::OpenMode::readAndWriteExisting));
}

DirectAnswer PosixDirectoryFiles::openForWritingOver(int directory, const std::string& name)
{
    return handleOf(posix::openAt(directory, name, posix::OpenMode::createOrOverwrite));
}

FactsAnswer PosixDirectoryFiles::facts(int handle)
{
    return factsOf(posix::fstat(handle), user_);
}

FactsAnswer PosixDirectoryFiles::factsAt(int directory, const std::string& name)
{
    // Looks at the name itself, so a symbolic link is reported as a link and not as its target.
    return factsOf(posix::lstatAt(directory, name), user_);
}

DirectAnswer PosixDirectoryFiles::readAt(int handle, std::span<char> buffer, std::uint64_t offset)
{
    // With room for 100 bytes and 70 left in the file, the first read gives 70, which is less than
    // asked, and the answer is 70. An empty buffer answers 0 without a call. An error after some
    // bytes answers the error alone, without their count.
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::size_t asked = buffer.size() - done;
        const Result<std::size_t> got = posix::readAt(handle, buffer.subspan(done), offset + done);
        if (!got)
            return failureOf(got.error());
        done += got.value();
        // A read of a file cut short has met its end.
        if (got.value() < asked)
            break;
    }
    return DirectAnswer::done(static_cast<std::int64_t>(done));
}

DirectAnswer PosixDirectoryFiles::readCachedAt(int handle, std::span<char> buffer, std::uint64_t offset)
{
    // One call, not repeated as in readAt: a count below the buffer's size is passed on as it is.
    const Result<std::size_t> got = posix::readAtIfCached(handle, buffer, offset);
    if (!got)
        return failureOf(got.error());
    return DirectAnswer::done(static_cast<std::int64_t>(got.value()));
}

// The name is looked at before it is opened, so that a FIFO (whose writer an opening would
// release) or a device is never opened for a hint; the opening itself follows no link and does not
// wait, should the name change in between.
void PosixDirectoryFiles::hintReading(int directory, const std::string& name, std::uint64_t length)
{
    // Nothing is returned, so each refusal just ends the hint. A symbolic link ends it too, as its
    // own kind is not regular.
    const Result<posix::FileStatus> found = posix::lstatAt(directory, name);
    if (!found || found->kind != posix::FileKind::regular)
        return;
    const Result<int> opened = posix::openAt(directory, name, posix::OpenMode::readWithoutWaitingNotThroughLink);
    if (!opened)
        return;
    posix::adviseWillNeed(opened.value(), length);
    posix::close(opened.value());
}

bool PosixDirectoryFiles::servesHelperThreads() const
{
    constexpr std::uint64_t descriptorsForHelpers = 256;
    return posix::descriptorLimit() >= descriptorsForHelpers;
}

DirectAnswer PosixDirectoryFiles::writeAll(int handle, std::string_view bytes)
{
    return answerOf(posix::writeAll(handle, bytes));
}

DirectAnswer PosixDirectoryFiles::cut(int handle, std::uint64_t length)
{
    // The descriptor's position does not move with the cut; a later write goes on from where it
    // stood.
    return answerOf(posix::ftruncate(handle, length));
}

bool PosixDirectoryFiles::mayWrite(int directory, const std::string& name)
{
    return posix::mayWriteAt(directory, name);
}

std::uint32_t PosixDirectoryFiles::newFilePermissions() const
{
    // A umask of 022 gives 0644, one of 077 gives 0600.
    return 0666 & ~fileCreationMask_;
}

// As cp gives them: the source's bits less the umask, without the set-id bits; the same for
// every kind of target.
CopyMarks PosixDirectoryFiles::marksOfACopy(const CopyMarks& source, base::CommandTarget)
{
    // Source bits 06775 under umask 022 become 0775 and then 0755. The two zeros are the
    // attributes and the write time, which no method here reads.
    return {source.permissions & 0777 & ~fileCreationMask_, 0, 0};
}

CopyMarks PosixDirectoryFiles::marksOfFileWrittenNow(const FactsAnswer&, std::optional<std::uint32_t> permissions)
{
    // Permissions passed in are taken as they are, without the umask.
    return {permissions.value_or(newFilePermissions()), 0, 0};
}

DirectAnswer PosixDirectoryFiles::giveMarksBeforeBytes(int handle, const FileFacts* current, const CopyMarks& marks)
{
    // A null `current` means a file just created, taken to carry 0666 less the umask. Under umask
    // 022, marks of 0644 then need no call, while 0755 does. fchmod does not apply the umask, so
    // the marks must already be final.
    const std::uint32_t now = current != nullptr ? current->permissions : newFilePermissions();
    if (now == marks.permissions)
        return DirectAnswer::done();
    return answerOf(posix::fchmod(handle, marks.permissions));
}

DirectAnswer PosixDirectoryFiles::giveMarksAfterBytes(int, const CopyMarks&)
{
    return DirectAnswer::done();
}

DirectAnswer PosixDirectoryFiles::giveMarksOfKeptCopy(int handle, const FileFacts& current, const CopyMarks& marks)
{
    // Keeping a copy writes no bytes that would renew its time, hence the touch. If the
    // permissions are refused, the time is left alone.
    if (const DirectAnswer given = giveMarksBeforeBytes(handle, &current, marks); !given)
        return given;
    return answerOf(posix::touch(handle));
}

// Named only once complete, as the bundled copy's target is.
DirectAnswer PosixDirectoryFiles::makeCopy(int directory, const std::string& name, std::string_view bytes,
                                           const CopyMarks& marks)
{
    const Result<int> created = posix::openUnnamedAt(directory, naming_);
    if (!created)
        return failureOf(created.error());
    const int file = created.value();
    // Each step runs only if the one before it worked, so `made` keeps the first failure.
    DirectAnswer made = giveMarksBeforeBytes(file, nullptr, marks);
    if (made)
        made = answerOf(posix::writeAll(file, bytes));
    if (made)
        made = answerOf(posix::giveNameAt(file, directory, name, naming_));
    if (!made) {
        // The result of this close is dropped, so that the caller learns of the failure that came
        // first.
        posix::close(file);
        return made;
    }
    // Closing can still report a failed write. The file has its name by then, so the name is
    // removed again, and the close's error is what the caller gets.
    if (const DirectAnswer closed = answerOf(posix::close(file)); !closed) {
        posix::unlinkAt(directory, name);
        return closed;
    }
    return DirectAnswer::done();
}

bool PosixDirectoryFiles::isMissing(const DirectAnswer& refused) const
{
    // Only ENOENT counts; a path that runs through a non-directory (ENOTDIR) is not "missing".
    return refused.error == ENOENT;
}

bool PosixDirectoryFiles::isNameTaken(const DirectAnswer& refused) const
{
    return refused.error == EEXIST;
}

// The bundled interpreter reads "\" as "/", which a descriptor's path does not.
bool PosixDirectoryFiles::reachesDirectoryAsWritten(std::string_view directory) const
{
    return directory.find('\\') == std::string_view::npos;
}

DirectAnswer PosixDirectoryFiles::remove(int directory, const std::string& name)
{
    // Only the name goes at once: a descriptor still open on the file can use its bytes until it
    // is closed.
    return answerOf(posix::unlinkAt(directory, name));
}

DirectAnswer PosixDirectoryFiles::close(int handle)
{
    return answerOf(posix::close(handle));
}

std::uint64_t PosixDirectoryFiles::fileSizeLimit()
{
    return posix::fileSizeLimit();
}

}  // namespace topscan::host
