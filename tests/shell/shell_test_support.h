// Shared pieces of the interpreter tests: a fresh directory to work in, files in it, and the
// standard handles caught while a command runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace topscan::shell::testing {

// A new directory under the system's temporary directory, made current for the test.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "topscan-shell-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory()
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline void writeFile(const std::filesystem::path& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFile(const std::filesystem::path& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Redirects one standard handle into a file until destroyed or `text()` is asked for.
class CapturedHandle {
public:
    explicit CapturedHandle(int fd) : fd_(fd)
    {
        char name[] = "/tmp/topscan-capture-XXXXXX";
        int file = ::mkstemp(name);
        name_ = name;
        saved_ = ::dup(fd_);
        ::dup2(file, fd_);
        ::close(file);
    }
    ~CapturedHandle()
    {
        release();
        ::unlink(name_.c_str());
    }
    std::string text()
    {
        release();
        return readFile(name_);
    }

private:
    void release()
    {
        if (saved_ >= 0) {
            ::dup2(saved_, fd_);
            ::close(saved_);
            saved_ = -1;
        }
    }

    int fd_;
    int saved_ = -1;
    std::string name_;
};

}  // namespace topscan::shell::testing
