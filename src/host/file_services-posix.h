// File services on this host's real file system. Handles are file descriptors, opened
// close-on-exec so that a command interpreter started later does not inherit them.
#pragma once

#include "host/host.h"

namespace topscan::host {

class PosixFileServices : public FileServices {
public:
    std::string currentDirectory() override;
    SystemAnswer open(const std::string& path, Access) override;
    SystemAnswer create(const std::string& path) override;
    SystemAnswer close(int handle) override;
    SystemAnswer read(int handle, char* buffer, std::size_t size) override;
    SystemAnswer write(int handle, const char* bytes, std::size_t size) override;
    SystemAnswer seek(int handle, std::int64_t offset, SeekOrigin) override;
    SystemAnswer deviceInformation(int handle) override;
    SystemAnswer remove(const std::string& path) override;
    bool sameFile(int handle, int otherHandle) override;
};

}  // namespace topscan::host
