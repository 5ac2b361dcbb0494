// An open file descriptor that closes itself, so that a refused command cannot leak one.
#pragma once

#include "shell/system_calls-posix.h"

namespace topscan::shell {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            system::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    void reset(int fd)
    {
        if (fd_ >= 0)
            system::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Closes now; the error when the system reports that written data could not be kept.
    system::Outcome close()
    {
        int fd = fd_;
        fd_ = -1;
        return system::close(fd);
    }

private:
    int fd_;
};

}  // namespace topscan::shell
