#include "files/file_channel.h"

#include <utility>

namespace topscan {

FileChannel::FileChannel(int number, FileMode mode, int handle, std::size_t bufferSize, std::string fullPath)
    : number(number),
      mode(mode),
      handle(handle),
      bufferSize(bufferSize),
      buffer(std::make_unique<char[]>(bufferSize)),
      cutPending(mode == FileMode::output),
      fullPath(std::move(fullPath))
{
}

}  // namespace topscan
