#include "files/line_format.h"

#include <string>

#include "report/failure.h"
#include "text/string_space.h"

namespace topscan {

namespace {
constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;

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

    void store(unsigned char byte)
    {
        bytes_.push_back(static_cast<char>(byte));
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
}  // namespace

void readLine(FileTable& files, int number, Text& variable)
{
    FileChannel& channel = files.channel(number);
    if (channel.isOutput())
        raiseFailure(failure::inputPastEnd);
    std::optional<unsigned char> byte = files.nextByte(channel);
    if (!byte)
        raiseFailure(failure::inputPastEnd);

    LineCollector line;
    const bool unixText = files.lineRules() == LineRules::unixText;
    bool lastStoredWasLineFeed = false;
    for (; byte; byte = files.nextByte(channel)) {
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
        line.store(*byte);
        lastStoredWasLineFeed = *byte == lineFeed;
    }
    variable = line.finish();
}

void writeLine(FileTable& files, int number, const Text& text)
{
    FileChannel& channel = files.channel(number);
    if (channel.mode == FileMode::input)
        raiseFailure(failure::badFileMode);
    for (std::size_t i = 0; i < text.length(); ++i)
        files.putByte(channel, text.at(i));
    if (files.lineRules() == LineRules::dosText)
        files.putByte(channel, carriageReturn);
    files.putByte(channel, lineFeed);
}

}  // namespace topscan
