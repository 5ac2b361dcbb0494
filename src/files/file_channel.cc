#include "files/file_channel.h"

#include <algorithm>
#include <utility>

namespace topscan {

void FileChannel::start(int number, FileMode mode, int handle, std::size_t bufferSize, std::string&& fullPath)
{
    FileChannel opened;
    opened.number = number;
    opened.mode = mode;
    opened.handle = handle;
    opened.bufferSize = bufferSize;
    opened.cutPending = mode == FileMode::output;
    opened.fullPath = std::move(fullPath);
    if (bufferRoom_ >= bufferSize) {
        opened.buffer = std::move(buffer);
        opened.bufferRoom_ = bufferRoom_;
    } else {
        // Room for a stream buffer at least, so that any later opening with the default record
        // length finds the buffer large enough. Nothing reads the bytes before they are written.
        opened.bufferRoom_ = std::max(bufferSize, streamBufferSize);
        opened.buffer.reset(new char[opened.bufferRoom_]);
    }
    *this = std::move(opened);
}

}  // namespace topscan
