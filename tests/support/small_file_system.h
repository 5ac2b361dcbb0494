// A file system of a few KiB in a temp directory, for filling a disk for real. Mounting needs
// privileges; where it is refused, `mounted()` is false and the test skips.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace topscan::testing {

class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "topscan-small-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        directory_ = pattern;
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", directory_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount(directory_.c_str());
        if (!directory_.empty())
            std::filesystem::remove_all(directory_);
    }

    bool mounted() const { return mounted_; }
    const std::string& directory() const { return directory_; }

private:
    std::string directory_;
    bool mounted_ = false;
};

}  // namespace topscan::testing
