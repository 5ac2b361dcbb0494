#include "shell/copy_command.h"

#include "shell/command_refusal.h"
#include "shell/content_copy.h"
#include "shell/file_descriptor.h"
#include "shell/messages.h"
#include "shell/path_parts.h"
#include "shell/copy_target.h"
#include "shell/session.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace topscan::shell {

namespace {

[[noreturn]] void refuseSource(int error, const std::string& name)
{
    if (error == EACCES || error == EPERM)
        refuseCommand(texts::naming(texts::accessDenied, name));
    refuseCommand(texts::naming(texts::fileNotFound, name));
}

struct OpenSource {
    FileDescriptor file;
    system::FileStatus status;
};

// Opened without waiting (a FIFO would wait for a writer) and without taking a terminal; the
// status of what was opened then tells whether it is a file at all, so the name is looked at only
// when the opening fails, to say why.
void openSource(const std::string& name, OpenSource& source)
{
    auto opened = system::open(name, system::OpenMode::readWithoutWaiting);
    if (!opened) {
        auto named = system::stat(name);
        if (named && named->kind == system::FileKind::directory)
            refuseCommand(texts::naming(texts::sourceIsDirectory, name));
        refuseSource(opened.error().code, name);
    }
    source.file.reset(opened.value());
    auto status = system::fstat(source.file.get());
    if (status && status->kind == system::FileKind::directory)
        refuseCommand(texts::naming(texts::sourceIsDirectory, name));
    if (!status || status->kind != system::FileKind::regular)
        refuseCommand(texts::naming(texts::notARegularFile, name));
    source.status = status.value();
}

struct TargetPlace {
    std::string path;
    TargetFound found = TargetFound::nothing;
    std::optional<std::uint32_t> permissionsToKeep;  // an existing file's
    std::optional<system::FileStatus> existingFile;  // a regular file found at the name
};

// A target that names a directory receives the source's name there, as DOS users expect. The name
// itself is looked at, not what a symbolic link there points to: the link is replaced by the copy,
// never written through (a link to a directory is followed when the target ends in "/").
TargetPlace findTarget(std::string path, const OpenSource& source, const std::string& sourceName)
{
    auto status = system::lstat(path);
    if (status && status->kind == system::FileKind::directory) {
        if (path.back() != '/')
            path += '/';
        path += baseName(sourceName);
        status = system::lstat(path);
    }
    if (!status) {
        if (status.error().code != ENOENT)
            refuseWrite(status.error().code, path);
        return {std::move(path), TargetFound::nothing, std::nullopt, std::nullopt};
    }
    if (status->kind == system::FileKind::symbolicLink)
        return {std::move(path), TargetFound::fileToReplace, std::nullopt, std::nullopt};
    if (status->isSameFileAs(source.status))
        refuseCommand(texts::naming(texts::copyOntoItself, sourceName));
    // Renaming over a device or FIFO would replace the node itself, never what it stands for.
    if (status->kind != system::FileKind::regular)
        refuseCommand(texts::naming(texts::notARegularFile, path));
    return {std::move(path), TargetFound::fileToReplace, status->permissions, status.value()};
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
bool holdsTheSourceAlready(CopyMemory& memory, const TargetPlace& target, const OpenSource& source)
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
    auto opened = system::open(target.path, system::OpenMode::readWithoutWaiting);
    if (!opened)
        return false;
    FileDescriptor file(opened.value());
    auto status = system::fstat(file.get());
    if (!status || !status->isSameFileAs(*existing) ||
        !holdsExactly(file.get(), std::string_view(sourceBytes.data(), size), targetBytes))
        return false;
    return system::touch(file.get()).ok();
}

// A scratch target written over in place. Only a plain file that has no other name is: the bytes
// of a file with a second name would change under that name too. Anything else that took the
// scratch name (a link, a FIFO, a file with more names) is taken away from it, and the copy then
// goes the usual way onto a new file, as it does when the name cannot be opened at all. Returns
// false for the usual way.
bool overwriteInPlace(CopyMemory& memory, const OpenSource& source, const std::string& sourceName, const std::string& targetPath)
{
    auto opened = system::open(targetPath, system::OpenMode::createOrOverwrite);
    if (!opened) {
        const int error = opened.error().code;
        if (error == ELOOP || error == ENXIO)
            system::unlink(targetPath);
        return false;
    }
    FileDescriptor target(opened.value());
    auto status = system::fstat(target.get());
    if (!status || status->kind != system::FileKind::regular || status->links != 1) {
        if (status)
            system::unlink(targetPath);
        return false;
    }
    if (status->isSameFileAs(source.status))
        refuseCommand(texts::naming(texts::copyOntoItself, sourceName));
    const std::string targetDirectory = directoryOf(targetPath);
    const std::uint64_t copied =
        memory.contents.copy(CopyEnds{source.file.get(), sourceName, source.status.device, source.status.size,
                                      target.get(), targetPath, targetDirectory});
    if (status->size > copied) {
        if (auto cut = system::ftruncate(target.get(), copied); !cut)
            refuseWrite(cut.error().code, targetPath);
    }
    if (auto closed = target.close(); !closed)
        refuseWrite(closed.error().code, targetPath);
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
bool copyOntoFreeName(CopyMemory& memory, const OpenSource& source, const std::string& sourceName,
                      const std::string& targetPath)
{
    CopyTarget written(memory.targets, targetPath, TargetFound::nothing, std::nullopt, TargetCreation::unnamedOnly);
    if (!written.holdsFile())
        return false;
    memory.contents.copy(CopyEnds{source.file.get(), sourceName, source.status.device, source.status.size,
                                  written.fd(), targetPath, written.directory()});
    if (written.commitUnderFreeName())
        return true;
    if (!system::rewind(source.file.get()))
        refuseCommand(texts::naming(texts::readFault, sourceName));
    return false;
}

void copyFile(CopyMemory& memory, const std::string& sourceName, const std::string& targetPath, CommandTarget use)
{
    OpenSource source;
    openSource(sourceName, source);
    if (use == CommandTarget::scratch && overwriteInPlace(memory, source, sourceName, targetPath))
        return;
    // Most copies of a run find at their target what the copy before found: a run over new files
    // finds no file, a rerun the file the run before made. After a copy that found nothing the
    // next one is made onto a new file at once, without a look at the name first; only when
    // naming the new file finds the name taken is the name looked at, and the copy made again.
    if (memory.foundLastTime == TargetFound::nothing && namesAnEntry(targetPath) &&
        copyOntoFreeName(memory, source, sourceName, targetPath))
        return;
    TargetPlace target = findTarget(targetPath, source, sourceName);
    memory.foundLastTime = target.found;
    if (holdsTheSourceAlready(memory, target, source))
        return;
    CopyTarget written(memory.targets, target.path, target.found, target.permissionsToKeep);
    memory.contents.copy(CopyEnds{source.file.get(), sourceName, source.status.device, source.status.size,
                                  written.fd(), target.path, written.directory()});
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

int runCopy(Session& session, const CommandOutput& output, CommandTarget use)
{
    const CommandLine& line = session.line;
    const std::string currentDirectory = ".";
    const bool targetNamed = line.arguments.size() == 2;
    std::string convertedTarget;
    const std::string& targetPath = targetNamed ? hostPath(line.arguments[1], convertedTarget) : currentDirectory;
    ScratchRemoval removal(use == CommandTarget::scratch && targetNamed ? &targetPath : nullptr);
    for (const auto& option : line.switches) {
        // Every copy here is binary and nothing asks before overwriting.
        if (option != "b" && option != "y")
            refuseCommand(texts::naming(texts::invalidSwitch, "/" + option));
    }
    if (line.arguments.empty() || line.arguments.size() > 2)
        refuseCommand(std::string(texts::wrongParameterCount));
    std::string convertedSource;
    const std::string& sourceName = hostPath(line.arguments[0], convertedSource);
    copyFile(session.copies, sourceName, targetPath, use);
    removal.copyCompleted();
    session.output.writeTextLine(output.fd, texts::filesCopied);
    return 0;
}

}  // namespace topscan::shell
