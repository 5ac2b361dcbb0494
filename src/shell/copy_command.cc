#include "shell/copy_command.h"

#include "shell/command_refusal.h"
#include "shell/content_copy.h"
#include "shell/file_descriptor.h"
#include "shell/messages.h"
#include "shell/path_parts.h"
#include "shell/copy_target.h"

#include <cerrno>
#include <optional>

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
        return {std::move(path), TargetFound::nothing, std::nullopt};
    }
    if (status->kind == system::FileKind::symbolicLink)
        return {std::move(path), TargetFound::fileToReplace, std::nullopt};
    if (status->isSameFileAs(source.status))
        refuseCommand(texts::naming(texts::copyOntoItself, sourceName));
    // Renaming over a device or FIFO would replace the node itself, never what it stands for.
    if (status->kind != system::FileKind::regular)
        refuseCommand(texts::naming(texts::notARegularFile, path));
    return {std::move(path), TargetFound::fileToReplace, status->permissions};
}

}  // namespace

int runCopy(const CommandLine& line, const CommandOutput& output)
{
    for (const auto& option : line.switches) {
        // Every copy here is binary and nothing asks before overwriting.
        if (option != "b" && option != "y")
            refuseCommand(texts::naming(texts::invalidSwitch, "/" + option));
    }
    if (line.arguments.empty() || line.arguments.size() > 2)
        refuseCommand(std::string(texts::wrongParameterCount));
    const std::string sourceName = hostPath(line.arguments[0]);
    OpenSource source;
    openSource(sourceName, source);
    std::string targetPath = line.arguments.size() == 2 ? hostPath(line.arguments[1]) : ".";
    TargetPlace target = findTarget(targetPath, source, sourceName);
    targetPath = target.path;
    CopyTarget written(targetPath, target.found, target.permissionsToKeep);
    std::string targetDirectory = directoryOf(targetPath);
    copyContents(CopyEnds{source.file.get(), sourceName, source.status.device, source.status.size, written.fd(),
                          targetPath, targetDirectory});
    written.commit();
    writeTextLine(output.fd, texts::filesCopied);
    return 0;
}

}  // namespace topscan::shell
