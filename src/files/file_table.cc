#include "files/file_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "files/file_name.h"
#include "report/failure.h"
#include "text/string_space.h"

namespace topscan {

namespace {
constexpr unsigned char carriageReturn = 13;

// Random files are tried with every access in turn, so that a file that may only be read or
// only be written can still be asked for its length.
std::span<const host::Access> accessesFor(FileMode mode)
{
    static constexpr std::array<host::Access, 1> input = {host::Access::readOnly};
    static constexpr std::array<host::Access, 1> output = {host::Access::writeOnly};
    static constexpr std::array<host::Access, 3> random = {
        host::Access::readWrite, host::Access::writeOnly, host::Access::readOnly};
    switch (mode) {
    case FileMode::input:
        return input;
    case FileMode::output:
        return output;
    case FileMode::random:
        break;
    }
    return random;
}

FileMode modeOf(const Text& mode)
{
    if (mode.empty())
        raiseFailure(failure::badFileMode);
    switch (mode.at(0)) {
    case 'I':
    case 'i':
        return FileMode::input;
    case 'O':
    case 'o':
        return FileMode::output;
    case 'R':
    case 'r':
        return FileMode::random;
    default:
        raiseFailure(failure::badFileMode);
    }
}

bool isRefusal(const host::SystemAnswer& answer, std::uint16_t code)
{
    return answer.outcome == host::SystemAnswer::Outcome::refused && answer.code == code;
}

// The refusal table of an opening.
FailureCode openingFailure(FileMode mode, host::OpeningStep stage, const host::SystemAnswer& answer,
                           host::OperatingSystemVersion version)
{
    if (answer.outcome == host::SystemAnswer::Outcome::deviceFailure)
        return criticalErrorFailure(answer, version);
    switch (answer.code) {
    case host::refusal::nameTooLong:
        return failure::badFileName;
    case host::refusal::fileNotFound:
        return failure::fileNotFound;
    case host::refusal::pathNotFound:
        return failure::pathNotFound;
    case host::refusal::accessDenied:
        if (stage != host::OpeningStep::creating)
            return accessDeniedFailure(answer, version);
        // Old systems cannot tell a full directory from other refusals; a full directory was by
        // far the likeliest reason there.
        if (answer.extendedError == host::extended_error::noFreeDirectoryEntry || version.major < 3)
            return failure::tooManyFiles;
        return failure::pathFileAccessError;
    default:
        switch (mode) {
        case FileMode::input:
            return failure::fileNotFound;
        case FileMode::output:
            return failure::tooManyFiles;
        case FileMode::random:
            break;
        }
        return failure::pathFileAccessError;
    }
}
}  // namespace

FileTable::FileTable(host::FileServices& files, host::MachineServices& machine) : files_(files), machine_(machine)
{
}

FileTable::~FileTable()
{
    for (int number = lowestNumber; number <= highestOpen_; ++number) {
        if (const FileChannel* open = openChannel(number)) {
            if (!open->isHeld())
                files_.close(open->handle);
            StringSpace::release(open->memorySize());
        }
    }
}

host::OperatingSystemVersion FileTable::version()
{
    return machine_.operatingSystemVersion();
}

bool FileTable::isOpen(int number) const
{
    return openChannel(number) != nullptr;
}

void FileTable::raiseNotOpen()
{
    raiseFailure(failure::badFileNameOrNumber);
}

std::string FileTable::fullPathFor(std::string_view name)
{
    host::FullPath full = files_.fullPath(name);
    switch (full.problem) {
    case host::FullPath::Problem::none:
        break;
    case host::FullPath::Problem::badName:
        raiseFailure(failure::badFileName);
    case host::FullPath::Problem::unusableDrive:
        raiseFailure(failure::deviceUnavailable);
    }
    return std::move(full.path);
}

void FileTable::removeFile(const Text& nameText)
{
    const std::string_view name = nameText.bytes();
    if (name.empty())
        raiseFailure(failure::badFileNameOrNumber);
    const std::string fullPath = fullPathFor(name);
    const host::SystemAnswer answer = files_.remove(fullPath);
    if (answer.done())
        return;
    if (answer.outcome == host::SystemAnswer::Outcome::deviceFailure)
        raiseFailure(criticalErrorFailure(answer, version()));
    if (answer.code != host::refusal::fileNotFound && answer.code != host::refusal::pathNotFound)
        raiseFailure(accessDeniedFailure(answer, version()));
}

bool FileTable::namesDirectory(const Text& nameText)
{
    return !nameText.empty() && files_.isDirectory(std::string(nameText.bytes()));
}

bool FileTable::namesSamePath(std::string_view name, std::string_view other)
{
    const host::FullPath one = files_.fullPath(name);
    const host::FullPath two = files_.fullPath(other);
    return one.problem == host::FullPath::Problem::none && two.problem == host::FullPath::Problem::none &&
           one.path == two.path;
}

void FileTable::lockCurrentDirectory()
{
    const host::SystemAnswer answer = files_.lockCurrentDirectory();
    if (answer.done())
        return;
    if (answer.outcome == host::SystemAnswer::Outcome::deviceFailure)
        raiseFailure(criticalErrorFailure(answer, version()));
    raiseFailure(accessDeniedFailure(answer, version()));
}

FileTable::CheckedOpening FileTable::checkOpening(FileMode mode, int number, std::string_view name, int recordLength)
{
    if (name.empty())
        raiseFailure(failure::badFileNameOrNumber);
    const bool missingDevice = namesMissingDevice(name);
    CheckedOpening checked;
    if (!missingDevice)
        checked.fullPath = fullPathFor(name);

    if (number < lowestNumber || number > highestNumber)
        raiseFailure(failure::badFileNameOrNumber);
    if (isOpen(number))
        raiseFailure(failure::fileAlreadyOpen);

    if (recordLength != defaultRecordLength && recordLength <= 0)
        raiseFailure(failure::illegalFunctionCall);
    checked.bufferSize = mode == FileMode::random ? FileChannel::recordBufferSize : FileChannel::streamBufferSize;
    if (recordLength > 0)
        checked.bufferSize = static_cast<std::size_t>(recordLength);

    if (missingDevice)
        raiseFailure(failure::deviceUnavailable);
    return checked;
}

void FileTable::openFile(const Text& modeText, int number, const Text& nameText, int recordLength)
{
    const FileMode mode = modeOf(modeText);
    CheckedOpening checked = checkOpening(mode, number, nameText.bytes(), recordLength);

    // Two channels writing one file would each cut it and overwrite the other's bytes.
    if (mode == FileMode::output) {
        for (int openNumber = lowestNumber; openNumber <= highestOpen_; ++openNumber) {
            const FileChannel* open = openChannel(openNumber);
            if (open && open->fullPath == checked.fullPath)
                raiseFailure(failure::fileAlreadyOpen);
        }
    }

    const int handle = openHandle(mode, checked.fullPath);
    // A name can reach an open file under another path on this host (a link); opening does not
    // touch the file, so it is left as it was.
    if (mode == FileMode::output && reachesOpenFile(handle)) {
        files_.close(handle);
        raiseFailure(failure::fileAlreadyOpen);
    }
    enterChannel(number, mode, handle, checked.bufferSize, std::move(checked.fullPath));
}

void FileTable::openHeldInput(int number, const Text& name, std::shared_ptr<const std::string> bytes)
{
    CheckedOpening checked = checkOpening(FileMode::input, number, name.bytes(), defaultRecordLength);
    enterChannel(number, FileMode::input, -1, checked.bufferSize, std::move(checked.fullPath), std::move(bytes));
}

bool FileTable::reachesOpenFile(int handle)
{
    for (int openNumber = lowestNumber; openNumber <= highestOpen_; ++openNumber) {
        const FileChannel* open = openChannel(openNumber);
        if (open && !open->isHeld() && files_.sameFile(handle, open->handle))
            return true;
    }
    return false;
}

host::OpeningAnswer FileTable::openWithEveryAccess(FileMode mode, const std::string& fullPath)
{
    // Refused until an access has been tried.
    host::OpeningAnswer opening{host::SystemAnswer::refusal(host::refusal::accessDenied)};
    for (const host::Access access : accessesFor(mode)) {
        // "O" and "R" make a missing file; refused on the way there, no other access is tried.
        if (mode == FileMode::input)
            opening = {files_.open(fullPath, access), host::OpeningStep::opening};
        else
            opening = files_.openCreatingMissing(fullPath, access);
        if (!isRefusal(opening.answer, host::refusal::accessDenied) || opening.step == host::OpeningStep::creating
            || opening.step == host::OpeningStep::closingAfterCreating)
            break;
    }
    return opening;
}

int FileTable::openHandle(FileMode mode, const std::string& fullPath)
{
    const host::OpeningAnswer opening = openWithEveryAccess(mode, fullPath);
    if (opening.answer.done())
        return opening.answer.value();
    if (opening.step == host::OpeningStep::closingAfterCreating)
        raiseFailure(transferFailure(opening.answer, DeviceKind::disk, version()));
    raiseFailure(openingFailure(mode, opening.step, opening.answer, version()));
}

void FileTable::enterChannel(int number, FileMode mode, int handle, std::size_t bufferSize, std::string&& fullPath,
                             std::shared_ptr<const std::string> heldBytes)
{
    std::unique_ptr<FileChannel> channel;
    if (spareChannels_.empty()) {
        channel = std::make_unique<FileChannel>();
    } else {
        channel = std::move(spareChannels_.back());
        spareChannels_.pop_back();
    }
    channel->start(number, mode, handle, bufferSize, std::move(fullPath));
    if (!StringSpace::tryClaim(channel->memorySize())) {
        spareChannels_.push_back(std::move(channel));
        if (heldBytes == nullptr)
            files_.close(handle);
        raiseFailure(failure::outOfMemory);
    }
    channel->heldBytes = std::move(heldBytes);
    if (!channel->isHeld()) {
        const host::DeviceInformationAnswer information = files_.deviceInformation(handle);
        if (information.done() && (information.value().bits & host::device_information::isCharacterDevice) != 0)
            channel->device = DeviceKind::characterDevice;
    }
    channels_[static_cast<std::size_t>(number)] = std::move(channel);
    highestOpen_ = std::max(highestOpen_, number);
    ++openCount_;
}

void FileTable::forgetChannel(FileChannel& channel)
{
    StringSpace::release(channel.memorySize());
    // A spare channel keeps its buffer for the next opening, not the bytes it was reading.
    channel.heldBytes.reset();
    std::unique_ptr<FileChannel>& slot = channels_[static_cast<std::size_t>(channel.number)];
    spareChannels_.push_back(std::move(slot));
    --openCount_;
    while (highestOpen_ >= lowestNumber && !channels_[static_cast<std::size_t>(highestOpen_)])
        --highestOpen_;
}

void FileTable::dropChannelAndRaise(FileChannel& channel, FailureCode code)
{
    // The failure being raised is the one to report; a refused close on top of it adds nothing.
    files_.close(channel.handle);
    forgetChannel(channel);
    raiseFailure(code);
}

void FileTable::closeChannel(FileChannel& channel)
{
    if (channel.isOutput())
        flush(channel, FlushPurpose::closing);
    if (channel.isHeld()) {
        forgetChannel(channel);
        return;
    }
    const host::SystemAnswer answer = files_.close(channel.handle);
    const DeviceKind device = channel.device;
    // A refused close leaves nothing to close again: the channel goes whatever the answer.
    forgetChannel(channel);
    if (!answer.done())
        raiseFailure(transferFailure(answer, device, version()));
}

void FileTable::closeFiles(std::initializer_list<int> numbers)
{
    if (numbers.size() == 0) {
        for (int number = lowestNumber; number <= highestOpen_; ++number) {
            if (FileChannel* open = openChannel(number))
                closeChannel(*open);
        }
        return;
    }
    for (const int number : numbers) {
        if (FileChannel* open = openChannel(number))
            closeChannel(*open);
    }
}

int FileTable::endOfFile(int number)
{
    FileChannel& open = channel(number);
    if (open.mode == FileMode::output)
        raiseFailure(failure::badFileMode);
    if (!open.moreData)
        return -1;
    if (open.mode == FileMode::random)
        return 0;
    if (!nextByte(open))
        return -1;
    stepBack(open);
    return 0;
}

std::int32_t FileTable::fileLength(int number)
{
    FileChannel& open = channel(number);
    if (open.isOutput())
        flush(open, FlushPurpose::keepOpen);
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    if (open.isHeld()) {
        const auto length = static_cast<std::int64_t>(open.heldBytes->size());
        return static_cast<std::int32_t>(length > largest ? largest : length);
    }
    // The channel knows its position, so one positioning gives the length. The position is set
    // back when the channel next reads or writes: a channel that is only asked its length and
    // closed, as the scratch copy is, is not positioned again.
    const host::PositionAnswer end = files_.seek(open.handle, 0, host::SeekOrigin::end);
    if (!end.done())
        raiseFailure(positioningFailure(end, version()));
    open.repositionPending = end.value() != open.filePosition;
    // A file beyond the 32-bit range still reads as not empty rather than wrapping round.
    return static_cast<std::int32_t>(end.value() > largest ? largest : end.value());
}

void FileTable::restorePosition(FileChannel& channel)
{
    if (!channel.repositionPending)
        return;
    const host::SystemAnswer back = files_.seek(channel.handle, channel.filePosition, host::SeekOrigin::start);
    if (!back.done())
        raiseFailure(positioningFailure(back, version()));
    channel.repositionPending = false;
}

bool FileTable::refill(FileChannel& channel)
{
    if (channel.isHeld())
        return refillFromHeldBytes(channel);
    restorePosition(channel);
    const host::ByteCountAnswer answer = files_.read(channel.handle, channel.buffer.get(), channel.bufferSize);
    if (!answer.done())
        raiseFailure(transferFailure(answer, channel.device, version()));
    channel.filePosition += static_cast<std::int64_t>(answer.value());
    if (answer.value() == 0) {
        channel.moreData = false;
        return false;
    }
    channel.count = answer.value();
    channel.position = 0;
    return true;
}

bool FileTable::refillFromHeldBytes(FileChannel& channel)
{
    const std::string& held = *channel.heldBytes;
    const auto taken = static_cast<std::size_t>(channel.filePosition);
    const std::size_t count = std::min(channel.bufferSize, held.size() - taken);
    if (count == 0) {
        channel.moreData = false;
        return false;
    }
    std::memcpy(channel.buffer.get(), held.data() + taken, count);
    channel.filePosition += static_cast<std::int64_t>(count);
    channel.count = count;
    channel.position = 0;
    return true;
}

void FileTable::copyOut(FileChannel& channel, std::string_view bytes)
{
    if (bytes.size() <= channel.bufferSize - channel.position) {
        if (!bytes.empty())
            std::memcpy(channel.buffer.get() + channel.position, bytes.data(), bytes.size());
        channel.position += bytes.size();
        return;
    }
    for (std::string_view rest = bytes; !rest.empty();) {
        if (channel.position == channel.bufferSize)
            flush(channel, FlushPurpose::keepOpen);
        const std::size_t part = std::min(rest.size(), channel.bufferSize - channel.position);
        std::memcpy(channel.buffer.get() + channel.position, rest.data(), part);
        channel.position += part;
        rest.remove_prefix(part);
    }
}

namespace {
// The column as putByte leaves it after the bytes: the printable bytes after the last CR, or
// added to the column so far when there is no CR. A line holds no CR as a rule, so the search for
// one and the count are each a single pass the compiler can vectorise.
std::uint8_t columnAfter(std::uint8_t column, std::string_view bytes)
{
    std::size_t afterLastReturn = 0;
    bool sawCarriageReturn = false;
    while (afterLastReturn < bytes.size()) {
        const void* found = std::memchr(bytes.data() + afterLastReturn, carriageReturn, bytes.size() - afterLastReturn);
        if (found == nullptr)
            break;
        afterLastReturn = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1;
        sawCarriageReturn = true;
    }
    std::size_t printable = 0;
    for (std::size_t i = afterLastReturn; i < bytes.size(); ++i)
        printable += static_cast<unsigned char>(bytes[i]) >= 32 ? 1 : 0;
    const auto counted = static_cast<std::uint8_t>(printable);  // wraps at 256, as the column does
    return sawCarriageReturn ? counted : static_cast<std::uint8_t>(column + counted);
}

// The same for a few bytes, such as a line end, one by one as putByte counts them.
std::uint8_t columnAfterFew(std::uint8_t column, std::string_view bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) == carriageReturn)
            column = 0;
        else if (static_cast<unsigned char>(byte) >= 32)
            ++column;
    }
    return column;
}

// The same for many bytes: only those after the last CR count, and as a rule that is close to
// their end.
std::uint8_t columnAfterMany(std::uint8_t column, std::string_view bytes)
{
    std::size_t lastReturn = bytes.size();
    while (lastReturn > 0 && static_cast<unsigned char>(bytes[lastReturn - 1]) != carriageReturn)
        --lastReturn;
    if (lastReturn == 0)
        return columnAfter(column, bytes);
    return columnAfter(0, bytes.substr(lastReturn));
}

bool holdsCarriageReturn(std::string_view bytes)
{
    return std::find(bytes.begin(), bytes.end(), static_cast<char>(carriageReturn)) != bytes.end();
}
}  // namespace

void FileTable::putBytes(FileChannel& channel, std::string_view bytes)
{
    copyOut(channel, bytes);
    channel.column = columnAfter(channel.column, bytes);
}

std::string_view FileTable::takeInputInBulk(FileChannel& channel, std::span<char> area)
{
    if (!channel.moreData)
        return {};
    if (channel.position < channel.count) {
        const std::string_view held(channel.buffer.get() + channel.position, channel.count - channel.position);
        channel.position = channel.count;
        return held;
    }
    restorePosition(channel);
    const host::ByteCountAnswer answer = files_.read(channel.handle, area.data(), area.size());
    if (!answer.done())
        raiseFailure(transferFailure(answer, channel.device, version()));
    channel.filePosition += static_cast<std::int64_t>(answer.value());
    if (answer.value() == 0) {
        channel.moreData = false;
        return {};
    }
    return {area.data(), answer.value()};
}

void FileTable::putBytesInBulk(FileChannel& channel, std::string_view bytes)
{
    const std::size_t room = channel.bufferSize - channel.position;
    if (bytes.size() <= room) {
        putBytes(channel, bytes);
        return;
    }
    // The buffer fills up and bytes follow: it goes out.
    std::memcpy(channel.buffer.get() + channel.position, bytes.data(), room);
    channel.position = channel.bufferSize;
    flush(channel, FlushPurpose::keepOpen);
    // Every further buffer's worth but the last goes out as it stands; the last waits in the
    // buffer, as putByte leaves it.
    std::string_view rest = bytes.substr(room);
    const std::size_t whole = (rest.size() - 1) / channel.bufferSize * channel.bufferSize;
    writeWholeBuffers(channel, rest.substr(0, whole));
    rest.remove_prefix(whole);
    std::memcpy(channel.buffer.get(), rest.data(), rest.size());
    channel.position = rest.size();
    channel.column = columnAfterMany(channel.column, bytes);
}

// One write for all of them; a write that stores only part of them goes on where a flush of the
// next buffer would go on, so that the file and the failure are those of flushing buffer by
// buffer: a buffer stored in part is failure 61, a refusal is the refusal.
void FileTable::writeWholeBuffers(FileChannel& channel, std::string_view bytes)
{
    while (!bytes.empty()) {
        const host::ByteCountAnswer answer = files_.write(channel.handle, bytes.data(), bytes.size());
        if (!answer.done())
            raiseFailure(transferFailure(answer, channel.device, version()));
        const std::size_t stored = answer.value();
        channel.filePosition += static_cast<std::int64_t>(stored);
        if (stored == 0 || stored % channel.bufferSize != 0)
            dropChannelAndRaise(channel, shortWriteFailure(channel.device));
        bytes.remove_prefix(stored);
    }
}

void FileTable::putWholeLine(FileChannel& channel, std::string_view text, std::string_view lineEnd)
{
    // What waits ends at a line end: it goes out before a line that does not fit behind it.
    flush(channel, FlushPurpose::keepOpen);
    if (text.size() + lineEnd.size() <= channel.bufferSize) {
        char* const at = std::copy(text.begin(), text.end(), channel.buffer.get());
        std::copy(lineEnd.begin(), lineEnd.end(), at);
        channel.position = text.size() + lineEnd.size();
        return;
    }
    // Longer than the buffer: in one write of its own.
    std::string line;
    line.reserve(text.size() + lineEnd.size());
    line.append(text).append(lineEnd);
    restorePosition(channel);
    writeOut(channel, line, FlushPurpose::keepOpen);
}

void FileTable::writeOutAtLineEnds(int number)
{
    channel(number).writeOut = WriteOut::atLineEnds;
}

void FileTable::putLine(FileChannel& channel, std::string_view text, std::string_view lineEnd)
{
    if (text.size() + lineEnd.size() > channel.bufferSize - channel.position &&
        channel.writeOut == WriteOut::atLineEnds) {
        putWholeLine(channel, text, lineEnd);
    } else if (text.size() + lineEnd.size() <= channel.bufferSize - channel.position) {
        // As a rule the line fits in the buffer as it stands.
        char* const at = std::copy(text.begin(), text.end(), channel.buffer.get() + channel.position);
        std::copy(lineEnd.begin(), lineEnd.end(), at);
        channel.position += text.size() + lineEnd.size();
    } else {
        copyOut(channel, text);
        copyOut(channel, lineEnd);
    }
    // After a line end that holds a CR the column no longer depends on the text.
    const std::uint8_t afterText = holdsCarriageReturn(lineEnd) ? channel.column : columnAfter(channel.column, text);
    channel.column = columnAfterFew(afterText, lineEnd);
}

void FileTable::putByte(FileChannel& channel, unsigned char byte)
{
    if (channel.position == channel.bufferSize)
        flush(channel, FlushPurpose::keepOpen);
    channel.buffer[channel.position++] = static_cast<char>(byte);
    if (byte == carriageReturn)
        channel.column = 0;
    else if (byte >= 32)
        ++channel.column;  // wraps at 256 like the byte it is
}

void FileTable::flush(FileChannel& channel, FlushPurpose purpose)
{
    if (!channel.cutPending && channel.position == 0)
        return;
    restorePosition(channel);
    const std::size_t waiting = channel.position;
    channel.position = 0;
    writeOut(channel, {channel.buffer.get(), waiting}, purpose);
}

void FileTable::writeOut(FileChannel& channel, std::string_view bytes, FlushPurpose purpose)
{
    // Opening for output keeps the old contents until the first bytes go out. They are written
    // over the old ones and the file is cut behind them at once: a file cut to zero length
    // would be written out by ext4 at its closing, a cut to the new length is not. Whatever
    // stops a write, the cut comes before the failure, so no old bytes stay behind new ones.
    auto cutOldBytesAway = [&] {
        if (!channel.cutPending)
            return host::SystemAnswer::success();
        channel.cutPending = false;
        return files_.cutAtCurrentPosition(channel.handle);
    };
    auto raiseRefusal = [&](const host::SystemAnswer& answer) {
        const FailureCode code = transferFailure(answer, channel.device, version());
        // A refusal while the channel is being closed, its last flush included, leaves the handle
        // closed and the channel out of the table, as a refused close does; any other refusal
        // leaves the channel as it is, for the end of the run to close.
        if (purpose == FlushPurpose::closing)
            dropChannelAndRaise(channel, code);
        raiseFailure(code);
    };
    if (!bytes.empty()) {
        const std::int64_t before = channel.filePosition;
        const host::ByteCountAnswer answer = files_.write(channel.handle, bytes.data(), bytes.size());
        if (!answer.done()) {
            cutOldBytesAway();  // the refused write is the failure to report
            raiseRefusal(answer);
        }
        channel.filePosition += static_cast<std::int64_t>(answer.value());
        if (answer.value() < bytes.size()) {
            // A file written out at line ends keeps its whole lines only: the part of a line that
            // found room goes again (the full disk is the failure to report).
            if (channel.writeOut == WriteOut::atLineEnds && answer.value() > 0 &&
                files_.seek(channel.handle, before, host::SeekOrigin::start).done()) {
                channel.cutPending = true;
                channel.filePosition = before;
            }
            cutOldBytesAway();
            dropChannelAndRaise(channel, shortWriteFailure(channel.device));
        }
    }
    const host::SystemAnswer cut = cutOldBytesAway();
    if (!cut.done())
        raiseRefusal(cut);
}

}  // namespace topscan
