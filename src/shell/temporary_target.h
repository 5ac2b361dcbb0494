// The file that a copy writes before it becomes the target: created beside the target (so the
// final rename stays within one file system) under a hidden name that dir does not list, and
// removed again unless the copy was completed.
#pragma once

#include "shell/file_descriptor.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace topscan::shell {

class TemporaryTarget {
public:
    // `modeToKeep`: the permission bits of the target being replaced; a new target gets
    // 0666 less the umask, as any newly created file.
    TemporaryTarget(std::string targetPath, std::optional<mode_t> modeToKeep);
    ~TemporaryTarget();
    TemporaryTarget(const TemporaryTarget&) = delete;
    TemporaryTarget& operator=(const TemporaryTarget&) = delete;

    int fd() const { return file_.get(); }
    // Closes the file and puts it in the target's place.
    void commit();

private:
    std::string targetPath_;
    std::string temporaryPath_;
    FileDescriptor file_;
    bool committed_ = false;
};

// The message for a failed write of `name`, chosen by the system's error number.
[[noreturn]] void refuseWrite(int error, const std::string& name);

}  // namespace topscan::shell
