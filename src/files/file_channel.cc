#include "files/file_channel.h"

#include <algorithm>
#include <utility>

namespace topscan {

void FileChannel::start(int fileNumber, FileMode openMode, int openedHandle, std::size_t size, std::string&& path)
{
    ChannelState& state = *this;
    state = ChannelState{};
    state.number = fileNumber;
    state.mode = openMode;
    state.handle = openedHandle;
    state.bufferSize = size;
    state.cutPending = openMode == FileMode::output;
    fullPath = std::move(path);
    heldBytes.reset();
    if (bufferRoom_ < bufferSize) {
        // Room for a stream buffer at least, so that any later opening with the default record
        // length finds the buffer large enough. Nothing reads the bytes before they are written.
        bufferRoom_ = std::max(bufferSize, streamBufferSize);
        buffer.reset(new char[bufferRoom_]);
    }
}

}  // namespace topscan
