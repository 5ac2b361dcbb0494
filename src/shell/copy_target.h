// The file that a copy writes. A target that does not exist yet is created and written in place.
// An existing target is replaced only once the copy is complete: the bytes go to a file beside it
// (so the final rename stays within one file system) under a hidden name that dir does not list.
// Whatever was created is removed again unless the copy was completed.
#pragma once

#include "shell/file_descriptor.h"

#include <optional>
#include <string>
#include <cstdint>

namespace topscan::shell {

class CopyTarget {
public:
    CopyTarget() = default;
    ~CopyTarget();
    CopyTarget(const CopyTarget&) = delete;
    CopyTarget& operator=(const CopyTarget&) = delete;

    // Creates `targetPath` as a new file; false, with nothing refused, when anything stands in the
    // way: then a look at what is there decides, and `createOrReplace` follows.
    bool createNew(const std::string& targetPath);
    // `permissionsToKeep`: set when an existing target is replaced, to its permission bits; a new target
    // gets 0666 less the umask, as any newly created file.
    void createOrReplace(const std::string& targetPath, std::optional<std::uint32_t> permissionsToKeep);

    int fd() const { return file_.get(); }
    // Closes the file and, when it was written beside the target, puts it in the target's place.
    void commit();

private:
    void createBeside(std::optional<std::uint32_t> permissionsToKeep);

    std::string targetPath_;
    std::string writtenPath_;  // the file created here, removed unless committed
    bool replacing_ = false;
    int lastCreateError_ = 0;  // why `createNew` last failed
    FileDescriptor file_;
    bool committed_ = false;
};

// The message for a failed write of `name`, chosen by the system's error number.
[[noreturn]] void refuseWrite(int error, const std::string& name);

}  // namespace topscan::shell
