// The open files, addressed by number (1 to 255), and the buffered byte traffic between a
// number and the operating system. Every operation either succeeds or raises a failure; the
// state it leaves behind is put in order before the failure is raised.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_channel.h"
#include "files/line_rules.h"
#include "host/host.h"
#include "text/text.h"

namespace topscan {

class FileTable {
public:
    static constexpr int lowestNumber = 1;
    static constexpr int highestNumber = 255;
    static constexpr int defaultRecordLength = -1;

    FileTable(host::FileServices&, host::MachineServices&);
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;
    // Whatever is still open at this point is closed by the end of the run, not here: a
    // destructor cannot report a failed close.
    ~FileTable();

    void openFile(const Text& mode, int number, const Text& name, int recordLength = defaultRecordLength);
    // Opens `number` for input as openFile does with "I", but over `bytes` held in memory, the
    // bytes the file `name` was written with: nothing of the file is opened or read, and no handle
    // is taken. The name stands for the file as it would in an opening (its full path, the
    // failures its checks raise before the system is asked); reading, the end test, the length
    // and closing work on the bytes as they would on the file.
    void openHeldInput(int number, const Text& name, std::shared_ptr<const std::string> bytes);
    // Closes the listed numbers that are open and skips the others; an empty list closes every
    // open file. A failed close has already taken its channel out of the table, and it stops the
    // loop: the caller's end sequence reports it and closes the rest with another call.
    void closeFiles(std::initializer_list<int> numbers);
    int endOfFile(int number);  // -1 when an input file has no more data, else 0
    std::int32_t fileLength(int number);
    bool isOpen(int number) const;
    // Removes the named file when it exists; a file that is not there is no failure.
    void removeFile(const Text& name);
    // Whether `name`, read as a command interpreter reads names (either slash separates
    // directories), names a directory. Nothing is opened and nothing fails: a name that leads
    // nowhere is no directory.
    bool namesDirectory(const Text& name);
    host::DirectoryNaming directoryNaming() const { return files_.directoryNaming(); }
    host::NameRules nameRules() const { return files_.nameRules(); }
    // Whether two names lead to one full path ("sub/../a.txt" and "a.txt"); nothing fails, and a
    // name no opening would take leads nowhere.
    bool namesSamePath(std::string_view name, std::string_view other);
    // Keeps every other run out of the current directory for as long as this one lasts, so that
    // two runs never mix their scratch files. Failure 70 while another run works there (the
    // access denied rule); where the file system keeps no locks, the run goes on without one.
    void lockCurrentDirectory();
    std::size_t openCount() const { return openCount_; }
    // The memory every line read is collected in, one line at a time, kept from line to line.
    std::string& lineArea() { return lineArea_; }
    FileChannel& channel(int number)  // failure 52 when not open
    {
        if (FileChannel* open = openChannel(number))
            return *open;
        raiseNotOpen();
    }

    // How the lines of every text file of the run end; chosen once, before any file is opened.
    LineRules lineRules() const { return lineRules_; }
    void useLineRules(LineRules rules) { lineRules_ = rules; }

    // The byte traffic the line format is built on.
    std::optional<unsigned char> nextByte(FileChannel& channel)  // empty: the end of the data
    {
        if (!channel.moreData)
            return std::nullopt;
        if (channel.position == channel.count && !refill(channel))
            return std::nullopt;
        const auto byte = static_cast<unsigned char>(channel.buffer[channel.position]);
        if (byte == endMark) {
            // The end mark stays unread, and nothing behind it is ever read.
            channel.moreData = false;
            return std::nullopt;
        }
        ++channel.position;
        return byte;
    }
    void stepBack(FileChannel& channel) { --channel.position; }  // only right after a byte was handed out
    void putByte(FileChannel&, unsigned char byte);

    // The same traffic a run of bytes at a time, so that a line costs no call per byte. The bytes
    // an input channel holds from the next one to hand out, after one read of the buffer size
    // when the buffer is used up; empty at the end of the data. What they hold is handed out only
    // by `consume`; an end mark among them must be left to `nextByte`, which ends the data there.
    std::string_view bufferedInput(FileChannel& channel)
    {
        if (!channel.moreData)
            return {};
        if (channel.position == channel.count && !refill(channel))
            return {};
        return {channel.buffer.get() + channel.position, channel.count - channel.position};
    }
    // At most the size of `bufferedInput`.
    void consume(FileChannel& channel, std::size_t count) { channel.position += count; }
    // `putByte` for each of the bytes: the buffer goes out whenever it is full and a byte follows.
    void putBytes(FileChannel&, std::string_view bytes);
    // `putBytes` of the text and then of the line end, the column worked out once for both.
    void putLine(FileChannel&, std::string_view text, std::string_view lineEnd);
    // The same traffic for many bytes at once, for copying a long run of lines from one file to
    // another with no call per line. What an input channel still holds from the next byte on,
    // then, once that is used up, the bytes of one read of `area`'s size straight into `area`;
    // empty at the end of the data. The bytes handed out are taken from the channel whether or
    // not the caller uses them; an end mark among them is the caller's to find, and the channel
    // is to be read no further after one. Only for a channel over a file: one over held bytes has
    // no handle to read from.
    std::string_view takeInputInBulk(FileChannel&, std::span<char> area);
    // `putBytes` of many bytes: every full buffer goes out when a byte follows it, as with
    // `putByte`, but the buffers' worth in the middle go out together, from `bytes` themselves.
    // The file and the buffer are left as `putBytes` leaves them, after a failure too. Only for a
    // channel written out when full.
    void putBytesInBulk(FileChannel&, std::string_view bytes);
    // From now on the output file `number` is written out at line ends only: the bytes waiting go
    // out before a line that does not fit behind them, a line longer than the buffer goes out in
    // one write of its own, and a write that stores part of a line takes that part back. The file
    // then holds whole lines, also after the program was killed or met a file-size limit.
    void writeOutAtLineEnds(int number);

private:
    static constexpr unsigned char endMark = 26;

    FileChannel* openChannel(int number) const
    {
        return number >= lowestNumber && number <= highestNumber ? channels_[static_cast<std::size_t>(number)].get()
                                                                 : nullptr;
    }
    [[noreturn]] static void raiseNotOpen();

    // Why waiting bytes go out: to go on with the channel, or because it is being closed.
    enum class FlushPurpose { keepOpen, closing };

    // The checks of an opening before the system is asked, in their order: the name's full path,
    // the number, the record length; answers the full path and the buffer size.
    struct CheckedOpening {
        std::string fullPath;
        std::size_t bufferSize = 0;
    };
    CheckedOpening checkOpening(FileMode, int number, std::string_view name, int recordLength);
    host::OpeningAnswer openWithEveryAccess(FileMode, const std::string& fullPath);
    int openHandle(FileMode, const std::string& fullPath);
    // The full path that the host makes of the name ("." and ".." resolved): failure 64 for a
    // name it refuses, 68 for a drive it does not know.
    std::string fullPathFor(std::string_view name);
    bool reachesOpenFile(int handle);
    void enterChannel(int number, FileMode, int handle, std::size_t bufferSize, std::string&& fullPath,
                      std::shared_ptr<const std::string> heldBytes = {});
    void closeChannel(FileChannel&);
    void forgetChannel(FileChannel&);
    void flush(FileChannel&, FlushPurpose);
    // One write of `bytes` at the channel's position; the pending cut comes with it.
    void writeOut(FileChannel&, std::string_view bytes, FlushPurpose);
    void putWholeLine(FileChannel&, std::string_view text, std::string_view lineEnd);
    void copyOut(FileChannel&, std::string_view bytes);  // into the buffer, flushing it when full
    // Writes of whole buffers' worth, as that many flushes would make them.
    void writeWholeBuffers(FileChannel&, std::string_view bytes);
    bool refill(FileChannel&);           // false at the end of the data
    bool refillFromHeldBytes(FileChannel&);
    void restorePosition(FileChannel&);  // back where the channel's reads and writes go on
    [[noreturn]] void dropChannelAndRaise(FileChannel&, FailureCode);
    host::OperatingSystemVersion version();

    host::FileServices& files_;
    host::MachineServices& machine_;
    // The open channels by number; the highest open number bounds every walk over them, which
    // goes in the order of the numbers.
    std::array<std::unique_ptr<FileChannel>, highestNumber + 1> channels_;
    int highestOpen_ = 0;
    std::size_t openCount_ = 0;
    // Channels closed before, kept with their buffers for the next openings.
    std::vector<std::unique_ptr<FileChannel>> spareChannels_;
    LineRules lineRules_ = LineRules::dosText;
    std::string lineArea_;
};

}  // namespace topscan
