#include "shell/copy_command.h"

#include "base/named_message.h"
#include "shell/command_refusal.h"
#include "shell/content_copy.h"
#include "shell/copy_target.h"
#include "shell/directory_entries.h"
#include "shell/file_descriptor.h"
#include "shell/messages.h"
#include "shell/path_parts.h"
#include "shell/session.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace topscan::shell {

namespace {

// One copy's names: as the file system is given them, and how messages show them.
struct CopyNames {
    std::string source;
    std::string target;
    const std::string& writtenSource;
    // Messages show "\\" where the command line separated directories so.
    bool shownWithBackslashes;

    std::string shown(const std::string& path) const
    {
        if (!shownWithBackslashes)
            return path;
        std::string shownPath = path;
        for (char& c : shownPath)
            c = c == '/' ? '\\' : c;
        return shownPath;
    }
};

struct OpenSource {
    FileDescriptor file;
    system::FileStatus status;
};

[[noreturn]] void refuseLookup(PathLookup::Outcome outcome, std::string_view missingText, const std::string& shown)
{
    if (outcome == PathLookup::Outcome::ambiguous)
        refuseCommand(base::namedMessage(texts::ambiguousName, shown));
    if (outcome == PathLookup::Outcome::unreadable)
        refuseCommand(base::namedMessage(texts::accessDenied, shown));
    refuseCommand(base::namedMessage(missingText, shown));
}

// A source that is not there as written is looked for as dir finds names: its directory part and
// then its name without regard to case, the one name that differs in case only. Refuses when there
// is none, or several.
std::string sourceIgnoringCase(const CopyNames& names)
{
    const std::string directoryPart = directoryOf(names.source);
    const std::string name = baseName(names.source);
    PathLookup directory = lookUpDirectory(directoryPart, CaseTwins::refuse);
    if (directory.outcome != PathLookup::Outcome::found)
        refuseLookup(directory.outcome, texts::pathNotFound, names.writtenSource);
    PathLookup entry = name.empty() ? PathLookup{PathLookup::Outcome::missing, {}} : lookUpEntry(directory.path, name);
    if (entry.outcome != PathLookup::Outcome::found)
        refuseLookup(entry.outcome, texts::fileNotFound, names.writtenSource);
    return entry.path;
}

// Opened without waiting (a FIFO would wait for a writer) and without taking a terminal; the
// status of what was opened then tells whether it is a file at all, so the name is looked at only
// when the opening fails, to say why or to find it in other letters.
void openSource(CopyNames& names, OpenSource& source)
{
    auto opened = system::open(names.source, system::OpenMode::readWithoutWaiting);
    if (!opened && (opened.error().code == ENOENT || opened.error().code == ENOTDIR)) {
        names.source = sourceIgnoringCase(names);
        opened = system::open(names.source, system::OpenMode::readWithoutWaiting);
    }
    if (!opened) {
        auto named = system::stat(names.source);
        if (named && named->kind == system::FileKind::directory)
            refuseCommand(base::namedMessage(texts::sourceIsDirectory, names.writtenSource));
        const int error = opened.error().code;
        refuseCommand(base::namedMessage(error == EACCES || error == EPERM ? texts::accessDenied : texts::fileNotFound,
                                    names.writtenSource));
    }
    source.file.reset(opened.value());
    auto status = system::fstat(source.file.get());
    if (status && status->kind == system::FileKind::directory)
        refuseCommand(base::namedMessage(texts::sourceIsDirectory, names.writtenSource));
    if (!status || status->kind != system::FileKind::regular)
        refuseCommand(base::namedMessage(texts::notARegularFile, names.writtenSource));
    source.status = status.value();
}

// A copy from one of the program's own scratch files takes only what the program wrote there: the
// name must hold a regular file of this process's user with one name, and the file opened must be
// the one the name held when it was looked at, so a link put there meanwhile is not followed.
void requireOwnScratchSource(const CopyNames& names, const OpenSource& source)
{
    const auto named = system::lstat(names.source);
    const system::FileStatus& opened = source.status;
    if (!named || named->kind != system::FileKind::regular || !named->isSameFileAs(opened) ||
        opened.links != 1 || opened.owner != system::effectiveUser())
        refuseCommand(base::namedMessage(texts::accessDenied, names.writtenSource));
}

// The target's directory part as it exists on disk, found as the source's is.
void findTargetDirectory(CopyNames& names)
{
    const std::string directoryPart = directoryOf(names.target);
    if (directoryPart.empty())
        return;
    PathLookup directory = lookUpDirectory(directoryPart, CaseTwins::refuse);
    if (directory.outcome != PathLookup::Outcome::found)
        refuseLookup(directory.outcome, texts::pathNotFound, names.shown(names.target));
    if (directory.path != directoryPart)
        names.target = directory.path + baseName(names.target);
}

// The bits a copy gets, as cp gives them: the source's permission bits less the umask, without the
// set-id bits. A copy is never readable by more people than its source.
std::uint32_t copyPermissions(const OpenSource& source, const TargetMemory& targets)
{
    return source.status.permissions & 0777 & ~targets.fileCreationMask;
}

struct TargetPlace {
    std::string path;
    TargetFound found = TargetFound::nothing;
    std::optional<system::FileStatus> existingFile;  // a regular file found at the name
};

// A target that names a directory receives the source's name there, as DOS users expect. The name
// itself is looked at, not what a symbolic link there points to: the link is replaced by the copy,
// never written through (a link to a directory is followed when the target ends in "/").
TargetPlace findTarget(const CopyNames& names, const OpenSource& source)
{
    std::string path = names.target;
    auto status = system::lstat(path);
    if (status && status->kind == system::FileKind::directory) {
        if (path.back() != '/')
            path += '/';
        path += baseName(names.source);
        status = system::lstat(path);
    }
    if (!status) {
        if (status.error().code != ENOENT)
            refuseWrite(status.error().code, names.shown(path));
        return {std::move(path), TargetFound::nothing, std::nullopt};
    }
    if (status->kind == system::FileKind::symbolicLink)
        return {std::move(path), TargetFound::fileToReplace, std::nullopt};
    if (status->isSameFileAs(source.status))
        refuseCommand(base::namedMessage(texts::copyOntoItself, names.writtenSource));
    // Renaming over a device or FIFO would replace the node itself, never what it stands for.
    if (status->kind != system::FileKind::regular)
        refuseCommand(base::namedMessage(texts::notARegularFile, names.shown(path)));
    return {std::move(path), TargetFound::fileToReplace, status.value()};
}

// Compared with the source rather than replaced; larger files are replaced without a look.
constexpr std::size_t largestCompared = std::size_t{64} << 10;

// Whether the whole of `fd` is `bytes`; one byte more is asked for, to see a file that has grown.
bool holdsExactly(int fd, std::string_view bytes, std::span<char> buffer)
{
    auto got = system::readAt(fd, buffer.first(bytes.size() + 1), 0);
    return got && got.value() == bytes.size() && std::string_view(buffer.data(), bytes.size()) == bytes;
}

// A copy made again onto the target of an earlier one, as a rerun makes it, mostly finds the
// source's bytes there already. Such a target is kept and only marked as written now: replacing it
// would cost a new file and the removal of the old one, and on many file systems renaming a file
// over another makes the new one go to the disk at once. Only a plain file that has no other name
// is kept so (a second name would not get a file of its own, as a replaced target does); anything
// that differs or cannot be compared is replaced.
bool holdsTheSourceAlready(CopyMemory& memory, const TargetPlace& target, const OpenSource& source,
                           const CopyNames& names)
{
    const auto& existing = target.existingFile;
    const std::uint64_t size = source.status.size;
    if (!existing || existing->links != 1 || existing->size != size || size == 0 || size > largestCompared)
        return false;
    if (!memory.comparison)
        memory.comparison.reset(new char[2 * (largestCompared + 1)]);
    std::span<char> sourceBytes(memory.comparison.get(), largestCompared + 1);
    std::span<char> targetBytes(memory.comparison.get() + largestCompared + 1, largestCompared + 1);
    auto sourceRead = system::readAt(source.file.get(), sourceBytes.first(size + 1), 0);
    if (!sourceRead || sourceRead.value() != size)
        return false;
    // Opened for writing too, which tells at once whether the user may write it.
    auto opened = system::open(target.path, system::OpenMode::readAndWriteExisting);
    if (!opened) {
        const int error = opened.error().code;
        if (error == EACCES || error == EPERM || error == EROFS)
            refuseCommand(base::namedMessage(texts::accessDenied, names.shown(target.path)));
        return false;
    }
    FileDescriptor file(opened.value());
    auto status = system::fstat(file.get());
    if (!status || !status->isSameFileAs(*existing) ||
        !holdsExactly(file.get(), std::string_view(sourceBytes.data(), size), targetBytes))
        return false;
    // A kept target gets the bits a new copy would get; one that cannot be given them is replaced.
    const std::uint32_t permissions = copyPermissions(source, memory.targets);
    if (status->permissions != permissions && !system::fchmod(file.get(), permissions))
        return false;
    return system::touch(file.get()).ok();
}

CopyEnds copyEnds(const OpenSource& source, const CopyNames& names, int targetFd, const std::string& targetPath,
                  const std::string& targetDirectory)
{
    return CopyEnds{source.file.get(), names.writtenSource, source.status.device, source.status.size,
                    source.status.allocated, targetFd, targetPath, targetDirectory};
}

// A scratch target written over in place. Only a plain file of this user's that has no other name
// is: the bytes of a file with a second name would change under that name too, and another user's
// file would let its owner read the copy. Anything else that took the scratch name (a link, a
// FIFO, a file with more names or of another user, a file whose bits cannot be narrowed to the
// source's) is taken away from it, and the copy then goes the usual way onto a new file, as it
// does when the name cannot be opened at all. A file that may not be written is refused. Returns
// false for the usual way.
bool overwriteInPlace(CopyMemory& memory, const OpenSource& source, const CopyNames& names)
{
    const std::string& targetPath = names.target;
    auto opened = system::open(targetPath, system::OpenMode::createOrOverwrite);
    if (!opened) {
        const int error = opened.error().code;
        if (error == EACCES || error == EPERM || error == EROFS)
            refuseCommand(base::namedMessage(texts::accessDenied, names.shown(targetPath)));
        if (error == ELOOP || error == ENXIO)
            system::unlink(targetPath);
        return false;
    }
    FileDescriptor target(opened.value());
    auto status = system::fstat(target.get());
    if (!status || status->kind != system::FileKind::regular || status->links != 1 ||
        status->owner != system::effectiveUser()) {
        if (status)
            system::unlink(targetPath);
        return false;
    }
    if (status->isSameFileAs(source.status))
        refuseCommand(base::namedMessage(texts::copyOntoItself, names.writtenSource));
    // Narrowed before a byte is written: nobody who may not read the source reads its copy.
    const std::uint32_t permissions = copyPermissions(source, memory.targets);
    if (status->permissions != permissions && !system::fchmod(target.get(), permissions)) {
        system::unlink(targetPath);
        return false;
    }
    const std::string targetDirectory = directoryOf(targetPath);
    const std::uint64_t copied =
        memory.contents.copy(copyEnds(source, names, target.get(), names.shown(targetPath), targetDirectory));
    if (status->size > copied) {
        if (auto cut = system::ftruncate(target.get(), copied); !cut)
            refuseWrite(cut.error().code, names.shown(targetPath));
    }
    if (auto closed = target.close(); !closed)
        refuseWrite(closed.error().code, names.shown(targetPath));
    return true;
}

// Whether `path` names an entry of its directory ("a", "sub/a"), rather than the directory itself
// ("sub/", ".", "sub/..").
bool namesAnEntry(std::string_view path)
{
    const std::string_view last = path.substr(path.find_last_of('/') + 1);
    return !last.empty() && last != "." && last != "..";
}

// A copy onto a name where nothing is expected: an unnamed file, named once complete. False when
// the name turns out to be taken (or no unnamed file can be made there); the source then stands at
// its start again, for the usual way.
bool copyOntoFreeName(CopyMemory& memory, const OpenSource& source, const CopyNames& names)
{
    const std::string shownTarget = names.shown(names.target);
    CopyTarget written(memory.targets, names.target, shownTarget, TargetFound::nothing, copyPermissions(source, memory.targets),
                       TargetCreation::unnamedOnly);
    if (!written.holdsFile())
        return false;
    memory.contents.copy(copyEnds(source, names, written.fd(), shownTarget, written.directory()));
    if (written.commitUnderFreeName())
        return true;
    if (!system::rewind(source.file.get()))
        refuseCommand(base::namedMessage(texts::readFault, names.writtenSource));
    return false;
}

void copyFile(CopyMemory& memory, CopyNames& names, CommandTarget use)
{
    OpenSource source;
    openSource(names, source);
    if (use == CommandTarget::keptWholeFromOwnScratch)
        requireOwnScratchSource(names, source);
    findTargetDirectory(names);
    if (use == CommandTarget::scratch && overwriteInPlace(memory, source, names))
        return;
    // Most copies of a run find at their target what the copy before found: a run over new files
    // finds no file, a rerun the file the run before made. After a copy that found nothing the
    // next one is made onto a new file at once, without a look at the name first; only when
    // naming the new file finds the name taken is the name looked at, and the copy made again.
    if (memory.foundLastTime == TargetFound::nothing && namesAnEntry(names.target) &&
        copyOntoFreeName(memory, source, names))
        return;
    TargetPlace target = findTarget(names, source);
    memory.foundLastTime = target.found;
    if (holdsTheSourceAlready(memory, target, source, names))
        return;
    // As an opening for writing would be, a file the user may not write is refused: replacing it
    // by a new file stands in for writing only where writing is allowed.
    if (target.existingFile && !system::mayWrite(target.path))
        refuseCommand(base::namedMessage(texts::accessDenied, names.shown(target.path)));
    const std::string shownTarget = names.shown(target.path);
    CopyTarget written(memory.targets, target.path, shownTarget, target.found, copyPermissions(source, memory.targets));
    memory.contents.copy(copyEnds(source, names, written.fd(), shownTarget, written.directory()));
    written.commit();
}

// Removes a scratch target unless the copy onto it was completed, however the copy stopped.
class ScratchRemoval {
public:
    // `path`: the scratch target, which outlives this; null when there is none to remove.
    explicit ScratchRemoval(const std::string* path) : path_(path) {}
    ~ScratchRemoval()
    {
        if (!completed_ && path_ && !path_->empty())
            system::unlink(*path_);
    }
    ScratchRemoval(const ScratchRemoval&) = delete;
    ScratchRemoval& operator=(const ScratchRemoval&) = delete;

    void copyCompleted() { completed_ = true; }

private:
    const std::string* path_;
    bool completed_ = false;
};

}  // namespace

void checkCopyLine(const CommandLine& line)
{
    for (const auto& option : line.switches) {
        // Every copy here is binary and nothing asks before overwriting.
        if (option != "b" && option != "y")
            refuseCommand(base::namedMessage(texts::invalidSwitch, "/" + option));
    }
    if (line.arguments.empty() || line.arguments.size() > 2)
        refuseCommand(std::string(texts::wrongParameterCount));
}

int runCopy(Session& session, const CommandOutput& output, CommandTarget use)
{
    const CommandLine& line = session.line;
    const bool targetNamed = line.arguments.size() == 2;
    const std::string currentDirectory = ".";
    const std::string& writtenTarget = targetNamed ? line.arguments[1] : currentDirectory;
    std::string scratchPath = use == CommandTarget::scratch && targetNamed ? hostPath(writtenTarget) : std::string();
    ScratchRemoval removal(&scratchPath);
    checkCopyLine(line);
    const std::string& writtenSource = line.arguments[0];
    CopyNames names{hostPath(writtenSource), hostPath(writtenTarget), writtenSource,
                    writtenSource.find('\\') != std::string::npos || writtenTarget.find('\\') != std::string::npos};
    copyFile(session.copies, names, use);
    removal.copyCompleted();
    if (output.fd == 1) {
        session.output.writeTextLine(1, texts::filesCopied);
    } else {
        // A redirection's target is a file the user asked for: a confirmation that does not
        // reach it is a failed command.
        std::string confirmation(texts::filesCopied);
        confirmation += texts::lineEnd;
        session.output.write(output, confirmation);
    }
    return 0;
}

}  // namespace topscan::shell
