// A file system of a few KiB in a temp directory, for filling a disk for real. Mounting needs
// privileges; where it is refused, `mounted()` is false and the test skips.
#pragma once

#include <string>
#include <sys/mount.h>

#include "support/temporary_directory.h"

namespace topscan::testing {

class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes)
    {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", directory_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    // Unmounted here; the mount point itself goes with its member afterwards.
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount(directory_.c_str());
    }

    bool mounted() const { return mounted_; }
    const std::string& directory() const { return directory_; }

private:
    TemporaryDirectory mountPoint_;
    std::string directory_ = mountPoint_.path().string();
    bool mounted_ = false;
};

}  // namespace topscan::testing
