// A directory of the test's own and the whole-file reader the tests compare files with.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace topscan::testing {

// The bytes of a file, all of them; `whenMissing` when it cannot be opened, so that a test can
// tell a missing file from an empty one where that matters.
inline std::string readFile(const std::filesystem::path& path, std::string_view whenMissing = "")
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string(whenMissing);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the test runs inside the directory while it exists.
enum class WorkingDirectory { unchanged, entered };

// A new directory under the system's temporary directory, with a name no other test run uses,
// removed with everything in it at the end, also when a test took its permissions away.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(WorkingDirectory working = WorkingDirectory::unchanged)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "topscan-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        if (working == WorkingDirectory::entered) {
            previous_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        if (!previous_.empty())
            std::filesystem::current_path(previous_, ignored);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    void write(const std::string& name, const std::string& bytes) const
    {
        auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return readFile(path_ / name, "<missing>"); }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace topscan::testing
