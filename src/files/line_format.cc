#include "files/line_format.h"

#include <string>
#include <string_view>

#include "files/control_bytes.h"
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
// piece-wise build: the same failures, at the same byte. That buffer is the one area every line
// is collected in, the file table's, so that a line costs no memory of its own until it is a text.
class LineCollector {
public:
    static constexpr std::size_t pieceSize = 255;

    explicit LineCollector(FileTable& files) : bytes_(files.lineArea()) { bytes_.clear(); }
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

    // A line that ends within its first piece, taken as it lies in the buffer: the same checks and
    // the same string space as collecting it and finishing it, without the collecting.
    static void finishWhole(std::string_view bytes, Text& variable)
    {
        if (!StringSpace::hasRoomFor(bytes.size() + 1))  // the bytes and the NUL, in one append
            raiseFailure(failure::outOfStringSpace);
        variable.assign(bytes);
    }

    // The line replaces the variable's text.
    void finishInto(Text& variable)
    {
        append(bytes_.size() - claimed_ + 1);  // the rest of the piece area and its NUL
        // The NUL comes off again; the variable's new text takes the claim over.
        StringSpace::release(claimed_);
        claimed_ = 0;
        variable.assign(bytes_);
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

    std::string& bytes_;
    std::size_t claimed_ = 0;  // the collected text: the bytes appended so far
};

// The bytes that need a look of their own; every other byte is stored as it comes.
bool needsALook(unsigned char byte)
{
    return byte == carriageReturn || byte == lineFeed || byte == 0 || byte == endMark;
}

// How many bytes at the start of `bytes` need no look. All four that do are below 32, and as a
// rule the first byte below 32 is the CR that ends the line, so the search goes from one such byte
// to the next.
std::size_t plainBytesAtStart(std::string_view bytes)
{
    std::size_t at = firstControlByte(bytes, 0);
    while (at < bytes.size() && !needsALook(static_cast<unsigned char>(bytes[at])))
        at = firstControlByte(bytes, at + 1);
    return at;
}
}  // namespace

// After the CR that ends a line: an LF directly behind it belongs to no line, any other byte
// begins the next one.
void passLineEnd(FileTable& files, FileChannel& channel)
{
    const std::optional<unsigned char> following = files.nextByte(channel);
    if (following && *following != lineFeed)
        files.stepBack(channel);
}

void readLine(FileTable& files, int number, Text& variable)
{
    FileChannel& channel = files.channel(number);
    if (channel.isOutput())
        raiseFailure(failure::inputPastEnd);
    if (!files.nextByte(channel))
        raiseFailure(failure::inputPastEnd);
    files.stepBack(channel);
    const bool unixText = files.lineRules() == LineRules::unixText;

    // As a rule the whole line lies in the buffer, plain bytes up to the CR that ends it, with the
    // byte after that CR in the buffer too, so that passing the line end reads nothing.
    const std::string_view buffered = files.bufferedInput(channel);
    if (const std::size_t plain = plainBytesAtStart(buffered);
        plain < LineCollector::pieceSize && plain + 1 < buffered.size()) {
        const auto end = static_cast<unsigned char>(buffered[plain]);
        if (end == carriageReturn || (end == lineFeed && unixText)) {
            files.consume(channel, plain + 1);
            if (end == carriageReturn)
                passLineEnd(files, channel);
            LineCollector::finishWhole(buffered.substr(0, plain), variable);
            return;
        }
    }

    LineCollector line(files);
    bool lastStoredWasLineFeed = false;
    for (;;) {
        // The plain bytes in the buffer go into the line in runs; each run is taken from the
        // channel before it is stored, so a line that grows too long fails at the same byte.
        const std::string_view waiting = files.bufferedInput(channel);
        for (std::string_view run = waiting.substr(0, plainBytesAtStart(waiting)); !run.empty();) {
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
            passLineEnd(files, channel);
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
    line.finishInto(variable);
}

void writeLine(FileTable& files, int number, const Text& text)
{
    FileChannel& channel = files.channel(number);
    if (channel.mode == FileMode::input)
        raiseFailure(failure::badFileMode);
    files.putLine(channel, text.bytes(), files.lineRules() == LineRules::dosText ? dosLineEnd : unixLineEnd);
}

void writeNamedLine(FileTable& files, int number, const Text& name, const Text& text)
{
    FileChannel& channel = files.channel(number);
    if (channel.mode == FileMode::input)
        raiseFailure(failure::badFileMode);
    // One line for the channel, so that a channel written out at line ends gets it whole.
    std::string line;
    line.reserve(name.bytes().size() + 1 + text.bytes().size());
    line.append(name.bytes()).append(1, '\t').append(text.bytes());
    files.putLine(channel, line, files.lineRules() == LineRules::dosText ? dosLineEnd : unixLineEnd);
}

}  // namespace topscan
