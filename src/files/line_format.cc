#include "files/line_format.h"

#include <cstring>
#include <string>
#include <string_view>

#include "report/failure.h"
#include "text/string_space.h"

namespace topscan {

namespace {
constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;
constexpr unsigned char endMark = 26;
constexpr std::string_view dosLineEnd = "\r\n";
constexpr std::string_view unixLineEnd = "\n";

// A line is collected in 255-byte pieces, each appended to the text so far by building a new
// text of the combined length while the old one still exists; the last append carries a
// terminating NUL. The bytes go into one growing buffer here, but the limits are those of the
// piece-wise build: the same failures, at the same byte.
class LineCollector {
public:
    static constexpr std::size_t pieceSize = 255;

    LineCollector() = default;
    LineCollector(const LineCollector&) = delete;
    LineCollector& operator=(const LineCollector&) = delete;
    ~LineCollector() { StringSpace::release(claimed_); }

    // How many bytes the piece being collected still takes before it is appended; never 0.
    std::size_t roomInPiece() const { return pieceSize - (bytes_.size() - claimed_); }

    // At most `roomInPiece` bytes.
    void store(std::string_view run)
    {
        bytes_.append(run);
        if (bytes_.size() - claimed_ == pieceSize)
            append(pieceSize);
    }

    Text finish()
    {
        append(bytes_.size() - claimed_ + 1);  // the rest of the piece area and its NUL
        // The NUL comes off again; the text built from the buffer takes the claim over.
        StringSpace::release(claimed_);
        claimed_ = 0;
        return Text(std::move(bytes_));
    }

private:
    void append(std::size_t pieceLength)
    {
        const std::size_t combined = claimed_ + pieceLength;
        if (combined > Text::maximumLength)
            raiseFailure(failure::illegalFunctionCall);
        // The new text is built while the collected one still exists.
        if (!StringSpace::hasRoomFor(combined))
            raiseFailure(failure::outOfStringSpace);
        StringSpace::tryClaim(pieceLength);
        claimed_ = combined;
    }

    std::string bytes_;
    std::size_t claimed_ = 0;  // the collected text: the bytes appended so far
};

// The bytes that need a look of their own; every other byte is stored as it comes.
bool needsALook(unsigned char byte)
{
    return byte == carriageReturn || byte == lineFeed || byte == 0 || byte == endMark;
}

// How many bytes at the start of `bytes` need no look. As a rule the first such byte is the CR
// that ends the line: it is found with memchr, and the bytes before it are checked for the other
// three in one pass the compiler can vectorise; only where one of those occurs are the bytes
// looked at one by one.
std::size_t plainBytesAtStart(std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    const void* found = std::memchr(bytes.data(), carriageReturn, bytes.size());
    const std::size_t beforeReturn =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
    unsigned otherLooks = 0;
    for (std::size_t i = 0; i < beforeReturn; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        otherLooks |= static_cast<unsigned>(byte == lineFeed) | static_cast<unsigned>(byte == 0)
                      | static_cast<unsigned>(byte == endMark);
    }
    if (otherLooks == 0)
        return beforeReturn;
    std::size_t plain = 0;
    while (!needsALook(static_cast<unsigned char>(bytes[plain])))
        ++plain;
    return plain;
}
}  // namespace

void readLine(FileTable& files, int number, Text& variable)
{
    FileChannel& channel = files.channel(number);
    if (channel.isOutput())
        raiseFailure(failure::inputPastEnd);
    if (!files.nextByte(channel))
        raiseFailure(failure::inputPastEnd);
    files.stepBack(channel);

    LineCollector line;
    const bool unixText = files.lineRules() == LineRules::unixText;
    bool lastStoredWasLineFeed = false;
    for (;;) {
        // The plain bytes in the buffer go into the line in runs; each run is taken from the
        // channel before it is stored, so a line that grows too long fails at the same byte.
        const std::string_view buffered = files.bufferedInput(channel);
        for (std::string_view run = buffered.substr(0, plainBytesAtStart(buffered)); !run.empty();) {
            const std::string_view piece = run.substr(0, line.roomInPiece());
            files.consume(channel, piece.size());
            line.store(piece);
            run.remove_prefix(piece.size());
            lastStoredWasLineFeed = false;
        }

        const std::optional<unsigned char> byte = files.nextByte(channel);
        if (!byte)
            break;
        if (*byte == lineFeed && unixText)
            break;
        if (*byte == carriageReturn && !lastStoredWasLineFeed) {
            const std::optional<unsigned char> following = files.nextByte(channel);
            if (following && *following != lineFeed)
                files.stepBack(channel);
            break;
        }
        if (*byte == 0) {
            lastStoredWasLineFeed = false;
            continue;
        }
        const char stored = static_cast<char>(*byte);
        line.store({&stored, 1});
        lastStoredWasLineFeed = *byte == lineFeed;
    }
    variable = line.finish();
}

void writeLine(FileTable& files, int number, const Text& text)
{
    FileChannel& channel = files.channel(number);
    if (channel.mode == FileMode::input)
        raiseFailure(failure::badFileMode);
    files.putBytes(channel, text.bytes());
    files.putBytes(channel, files.lineRules() == LineRules::dosText ? dosLineEnd : unixLineEnd);
}

}  // namespace topscan
