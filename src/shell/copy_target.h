// The file that a copy writes. The target's name appears only once the whole copy has been made:
// until then the bytes go to a file without a name in the target's directory, which vanishes with
// the process however it ends, even when it is killed. Where the file system cannot make such a
// file, they go to a hidden name beside the target (which dir does not list) that is removed again
// unless the copy was completed. Either way an existing target stays as it was until then, and the
// final step stays within one file system.
#pragma once

#include "shell/command_refusal.h"
#include "shell/file_descriptor.h"

#include <cstdint>
#include <optional>
#include <string>

namespace topscan::shell {

// What the copy finds at its target's name.
enum class TargetFound { nothing, fileToReplace };

enum class TargetCreation {
    unnamedWhereOffered,
    hiddenName,
    // An unnamed file or none at all: where the file system cannot make one, the target holds no
    // file (holdsFile).
    unnamedOnly,
};

// What making targets remembers from one copy to the next; a session owns it.
struct TargetMemory {
    // TopScan copies thousands of files into the same directory; a directory whose file system
    // cannot make an unnamed file is asked once, not for every file.
    std::optional<std::string> directoryWithoutUnnamedFiles;
    // Counts the hidden names made, so that each one is new.
    unsigned hiddenNamesMade = 0;
    // How the unnamed files are given their names here.
    system::UnnamedFileNaming naming;
    // The process's umask, asked when the session begins: a new file gets 0666 less it.
    std::uint32_t fileCreationMask = system::fileCreationMask();
};

class CopyTarget {
public:
    // `permissions`: the bits the target gets (0666 less the umask is what a new file gets
    // anyway). `shownPath` names the target in messages. Refuses the command when nothing can be
    // created beside the target.
    CopyTarget(TargetMemory&, const std::string& targetPath, const std::string& shownPath, TargetFound,
               std::uint32_t permissions, TargetCreation = TargetCreation::unnamedWhereOffered);
    ~CopyTarget();
    CopyTarget(const CopyTarget&) = delete;
    CopyTarget& operator=(const CopyTarget&) = delete;

    int fd() const { return file_.get(); }
    bool holdsFile() const { return file_.isOpen(); }
    // The target's directory: "" or ending in "/".
    const std::string& directory() const { return directory_; }
    // Puts the written file in the target's place and closes it.
    void commit();
    // For an unnamed file: gives it the target's name and closes it; false, with nothing at the
    // name changed, when the name is taken.
    bool commitUnderFreeName();

private:
    void createHidden();
    void nameHidden();
    void forgetHidden();
    std::string hiddenCandidate();

    TargetMemory& memory_;
    std::string targetPath_;
    std::string shownPath_;
    std::string directory_;
    TargetFound found_;
    std::string hiddenPath_;  // the hidden name while one exists, removed unless committed
    bool unnamed_ = false;
    FileDescriptor file_;
};

}  // namespace topscan::shell
