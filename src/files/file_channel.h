// One open file number: its handle, its buffer and the state of the byte traffic through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "report/system_refusals.h"

namespace topscan {

enum class FileMode { input, output, random };

// When the bytes waiting in an output channel's buffer go out: when it is full and a byte follows,
// or at line ends, so that the file on disk always ends with a whole line, whenever the program
// is stopped.
enum class WriteOut { whenFull, atLineEnds };

// What an opening sets afresh; the rest of a channel is memory kept from one opening to the next.
struct ChannelState {
    static constexpr std::uint8_t noWidthLimit = 255;

    int number = 0;
    FileMode mode = FileMode::input;
    int handle = -1;
    std::size_t bufferSize = 0;
    std::size_t count = 0;     // valid bytes in the buffer, for reading
    std::size_t position = 0;  // reading: next byte to hand out; writing: bytes waiting
    // Where the system's file position stands after the bytes read or written so far. Asking the
    // length moves it to the end; it is set back only before the channel reads or writes again.
    std::int64_t filePosition = 0;
    bool repositionPending = false;
    bool moreData = true;
    bool cutPending = false;
    std::uint8_t column = 0;
    std::uint8_t width = noWidthLimit;
    DeviceKind device = DeviceKind::disk;
    WriteOut writeOut = WriteOut::whenFull;
};

struct FileChannel : ChannelState {
    static constexpr std::size_t streamBufferSize = 512;  // "I" and "O"
    static constexpr std::size_t recordBufferSize = 128;  // "R", the default record length
    // What a channel costs beyond its buffer and its full path: the bookkeeping the program keeps
    // per open file. It counts against the memory shared with the texts.
    static constexpr std::size_t fixedPartSize = 48;

    FileChannel() = default;
    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;

    // Sets the channel up for a new opening, every field as an opening leaves it. The buffer of an
    // earlier opening is kept when it is large enough: a file is opened and closed several times
    // per listed file. What it still holds is never handed out, since reading hands out only the
    // bytes it read into it and writing only the bytes put into it. `size` is the buffer size the
    // opening asks for.
    void start(int fileNumber, FileMode openMode, int openedHandle, std::size_t size, std::string&& path);

    std::size_t memorySize() const { return bufferSize + fullPath.size() + fixedPartSize; }
    bool isOutput() const { return mode == FileMode::output; }

    // An input channel over bytes in memory instead of a file: it has no handle, and a refill
    // takes the next bytes from these as a read would take them from the file.
    bool isHeld() const { return heldBytes != nullptr; }

    std::unique_ptr<char[]> buffer;
    std::string fullPath;
    std::shared_ptr<const std::string> heldBytes;  // none for a channel over a file

private:
    std::size_t bufferRoom_ = 0;  // bytes the buffer holds room for, at least `bufferSize`
};

}  // namespace topscan
