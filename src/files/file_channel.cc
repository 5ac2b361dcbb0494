#include "files/file_channel.h"

#include <algorithm>
#include <utility>

namespace topscan {

void FileChannel::start(int number, FileMode mode, int handle, std::size_t bufferSize, std::string&& fullPath)
{
    ChannelState& state = *this;
    state = ChannelState{};
    state.number = number;
    state.mode = mode;
    state.handle = handle;
    state.bufferSize = bufferSize;
    state.cutPending = mode == FileMode::output;
    this->fullPath = std::move(fullPath);
    if (bufferRoom_ < bufferSize) {
        // Room for a stream buffer at least, so that any later opening with the default record
        // length finds the buffer large enough. Nothing reads the bytes before they are written.
        bufferRoom_ = std::max(bufferSize, streamBufferSize);
        buffer.reset(new char[bufferRoom_]);
    }
}

}  // namespace topscan
