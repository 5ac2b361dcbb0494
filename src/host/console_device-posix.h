#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/host.h"

namespace topscan::host {

// Standard handles are file descriptors 0 to 2, the printer is descriptor 4. On a terminal whose
// locale uses UTF-8, code page 437 bytes are shown translated; files and pipes get them unchanged.
class PosixConsoleDevice final : public ConsoleDevice {
public:
    explicit PosixConsoleDevice(const std::vector<std::string>& environment);

    bool isTerminal(StandardHandle) override;
    int terminalColumns() override;
    int cursorColumnAtStart() override;
    bool write(StandardHandle, std::string_view bytes) override;
    bool isFileOfStandardOutput(const std::string& name) override;

private:
    bool utf8Locale_;
    bool terminalAnswers_;
    // The regular file standard output went to when first asked: it does not change during a run.
    // Empty when it goes to no regular file, which is asked only once.
    bool standardOutputLookedAt_ = false;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> standardOutputFile_;  // device, inode
};

}  // namespace topscan::host
