// The output redirection of a command line: its target made before the command runs, so that a
// command that finds nothing still leaves it (empty), which is what a reader of a listing relies
// on. A symbolic link at the target's name is replaced by a new file, never written through: what
// it points to stays as it was.
#pragma once

#include "shell/command_line.h"
#include "shell/file_descriptor.h"
#include "shell/output.h"

#include <cstdint>
#include <string>

namespace topscan::shell {

class RedirectionTarget {
public:
    // Opens or makes the target; refuses the command when it cannot.
    explicit RedirectionTarget(const Redirection&);

    CommandOutput output() const { return CommandOutput{file_.get(), written_}; }

    // After a command that stopped: what it wrote to a regular file is taken away again, so that
    // no reader finds a listing cut short. A replaced target is removed, an appended one cut back
    // to the length it had.
    void takeBackOutput();

private:
    std::string written_;  // as the command line names it, for messages
    std::string path_;
    Redirection::Mode mode_;
    FileDescriptor file_;
    std::uint64_t lengthBefore_ = 0;
};

}  // namespace topscan::shell
