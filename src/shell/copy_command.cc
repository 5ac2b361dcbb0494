#include "shell/copy_command.h"

#include "shell/command_refusal.h"
#include "shell/content_copy.h"
#include "shell/file_descriptor.h"
#include "shell/messages.h"
#include "shell/path_parts.h"
#include "shell/copy_target.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace topscan::shell {

namespace {

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void refuseSource(int error, const std::string& name)
{
    if (error == EACCES || error == EPERM)
        refuseCommand(message::naming(message::accessDenied, name));
    refuseCommand(message::naming(message::fileNotFound, name));
}

struct OpenSource {
    FileDescriptor file;
    struct stat status {};
};

// Looked at before it is opened: opening a device can have effects of its own, and a FIFO would
// wait for a writer. O_NONBLOCK covers a name that changes in between; fstat confirms the file.
void openSource(const std::string& name, OpenSource& source)
{
    struct stat named;
    if (::stat(name.c_str(), &named) != 0)
        refuseSource(errno, name);
    if (S_ISDIR(named.st_mode))
        refuseCommand(message::naming(message::sourceIsDirectory, name));
    if (!S_ISREG(named.st_mode))
        refuseCommand(message::naming(message::notARegularFile, name));
    source.file.reset(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!source.file.isOpen())
        refuseSource(errno, name);
    if (::fstat(source.file.get(), &source.status) != 0 || !S_ISREG(source.status.st_mode) ||
        !isSameFile(named, source.status))
        refuseCommand(message::naming(message::notARegularFile, name));
}

struct TargetPlace {
    std::string path;
    std::optional<mode_t> modeToKeep;  // set when an existing file is replaced
};

// A target that names a directory receives the source's name there, as DOS users expect.
TargetPlace findTarget(std::string path, const OpenSource& source, const std::string& sourceName)
{
    struct stat status;
    bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        if (path.back() != '/')
            path += '/';
        path += baseName(sourceName);
        exists = ::stat(path.c_str(), &status) == 0;
    }
    if (!exists) {
        if (errno != ENOENT)
            refuseWrite(errno, path);
        return {std::move(path), std::nullopt};
    }
    if (isSameFile(status, source.status))
        refuseCommand(message::naming(message::copyOntoItself, sourceName));
    // Renaming over a device or FIFO would replace the node itself, never what it stands for.
    if (!S_ISREG(status.st_mode))
        refuseCommand(message::naming(message::notARegularFile, path));
    return {std::move(path), status.st_mode};
}

}  // namespace

int runCopy(const CommandLine& line, const CommandOutput& output)
{
    for (const auto& option : line.switches) {
        // Every copy here is binary and nothing asks before overwriting.
        if (option != "b" && option != "y")
            refuseCommand(message::naming(message::invalidSwitch, "/" + option));
    }
    if (line.arguments.empty() || line.arguments.size() > 2)
        refuseCommand(std::string(message::wrongParameterCount));
    const std::string& sourceName = line.arguments[0];
    OpenSource source;
    openSource(sourceName, source);
    std::string targetPath = line.arguments.size() == 2 ? line.arguments[1] : ".";
    CopyTarget written;
    if (!written.createNew(targetPath)) {
        TargetPlace target = findTarget(targetPath, source, sourceName);
        targetPath = target.path;
        written.createOrReplace(targetPath, target.modeToKeep);
    }
    std::string targetDirectory = directoryOf(targetPath);
    copyContents(CopyEnds{source.file.get(), sourceName, source.status.st_dev,
                          static_cast<std::uint64_t>(source.status.st_size), written.fd(), targetPath,
                          targetDirectory});
    written.commit();
    writeTextLine(output.fd, message::filesCopied);
    return 0;
}

}  // namespace topscan::shell
