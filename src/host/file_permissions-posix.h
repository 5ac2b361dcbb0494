// Permission bits on POSIX: the mode's lower nine bits, set through a descriptor of the file
// itself so that a link at the name is never followed.
#pragma once

#include "host/file_permissions.h"
#include "host/system_calls-posix.h"

namespace topscan::host {

class PosixFilePermissions final : public FilePermissions {
public:
    bool keepsPermissionBits() const override { return true; }
    std::optional<std::uint32_t> bitsOf(const std::string& name) override;
    bool narrowTo(const std::string& name, std::uint32_t allowed) override;
    bool setAsCopyOf(const std::string& name, std::uint32_t sourceBits) override;
    std::optional<std::uint32_t> bitsOfACopyOf(std::uint32_t sourceBits) const override;

private:
    // Opens the regular file `name` and hands its descriptor and bits to `change`, which answers
    // the bits it is to have; false when they could not be given.
    template <typename Change>
    bool changeBits(const std::string& name, Change change);

    // The process's umask, asked once when the host is made.
    const std::uint32_t fileCreationMask_ = posix::fileCreationMask();
};

}  // namespace topscan::host
