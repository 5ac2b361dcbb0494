// Shared pieces of the interpreter tests: a fresh directory to work in, files in it, and the
// standard handles caught while a command runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/temporary_directory.h"

namespace topscan::shell::testing {

// A new directory under the system's temporary directory, made current for the test.
struct ScratchDirectory : topscan::testing::TemporaryDirectory {
    ScratchDirectory() : TemporaryDirectory(topscan::testing::WorkingDirectory::entered) {}
};

inline void writeFile(const std::filesystem::path& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

using topscan::testing::readFile;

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
