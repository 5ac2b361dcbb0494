// Who may read a file the program writes from another: never more people than may read the file
// it came from. A POSIX host keeps permission bits per file; a host that keeps none of its own
// (Windows, whose new files inherit the access rights of their directory) leaves every file as it
// is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace topscan::host {

class FilePermissions {
public:
    virtual ~FilePermissions() = default;

    // Whether the host keeps permission bits at all; false: every other call does nothing.
    virtual bool keepsPermissionBits() const = 0;
    // The permission bits of the file a copy of `name` reads, read as the interpreter reads names
    // ("\" separating, a link followed); none when there is no regular file there.
    virtual std::optional<std::uint32_t> bitsOf(const std::string& name) = 0;
    // Takes from the regular file `name` in the current directory (never reached through a link)
    // the bits of its group and of others that `allowed` does not hold; its owner's stay. False
    // when the system refused to change them.
    virtual bool narrowTo(const std::string& name, std::uint32_t allowed) = 0;
    // Gives the regular file `name` the bits a copy of a file with `sourceBits` gets: the source's
    // less the umask, without set-id bits, and its owner may read and write it still (the program
    // writes its scratch files again). False when the system refused.
    virtual bool setAsCopyOf(const std::string& name, std::uint32_t sourceBits) = 0;
    // The bits `setAsCopyOf` gives; none on a host that keeps no bits.
    virtual std::optional<std::uint32_t> bitsOfACopyOf(std::uint32_t) const { return std::nullopt; }
};

// The host that keeps no bits.
class NoFilePermissions final : public FilePermissions {
public:
    bool keepsPermissionBits() const override { return false; }
    std::optional<std::uint32_t> bitsOf(const std::string&) override { return std::nullopt; }
    bool narrowTo(const std::string&, std::uint32_t) override { return true; }
    bool setAsCopyOf(const std::string&, std::uint32_t) override { return true; }
};

}  // namespace topscan::host
