#include "files/bulk_lines.h"

#include "files/control_bytes.h"
#include "text/text.h"

namespace topscan {

namespace {

constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;
constexpr char endMark = 26;
// The longest line readLine takes: its text and the NUL it is collected with fit in a text.
constexpr std::size_t longestLine = Text::maximumLength - 1;

}  // namespace

BulkLines::BulkLines(LineRules rules, std::uint64_t wanted)
    : unixText_(rules == LineRules::unixText), lineEnd_(unixText_ ? "\n" : "\r\n"), wanted_(wanted)
{
}

void BulkLines::handOut()
{
    out_.erase(0, whole_);
    whole_ = 0;
    firstLineEnd_.reset();
    handedOut_ = true;
}

void BulkLines::appendRun(std::string_view bytes, std::size_t to)
{
    out_.append(bytes.data() + runStart_, to - runStart_);
    runStart_ = to;
}

void BulkLines::endLine(std::size_t wholeEnd)
{
    whole_ = wholeEnd;
    if (!firstLineEnd_ && !handedOut_)
        firstLineEnd_ = wholeEnd;
    underWay_ = false;
    lastStoredWasLineFeed_ = false;
    lineLength_ = 0;
    --wanted_;
}

BulkLines::Stop BulkLines::take(std::string_view bytes)
{
    if (ended_)
        return Stop::endOfData;
    runStart_ = 0;
    return takeFrom(bytes);
}

// The bytes from `runStart_` on map to the output as they stand until a byte that changes them:
// a CR LF line end under the DOS rules and an LF one under the Unix rules are the output's own,
// so the lines of a text file go through in long runs. A line end `whole_` points to may lie in
// the run not yet appended; every stop appends it.
BulkLines::Stop BulkLines::takeFrom(std::string_view bytes)
{
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    if (lineFeedToPass_) {
        lineFeedToPass_ = false;
        if (size > 0 && bytes[0] == lineFeed)
            at = runStart_ = 1;
    }
    for (;;) {
        if (!underWay_) {
            // As the steps test before each line: the count first, then the end of the data.
            if (wanted_ == 0) {
                appendRun(bytes, at);
                return Stop::enoughLines;
            }
            if (at == size)
                break;
            if (bytes[at] == endMark) {
                appendRun(bytes, at);
                ended_ = true;
                return Stop::endOfData;
            }
            underWay_ = true;
        }
        const std::size_t next = firstControlByte(bytes, at);
        if (next > at) {
            lineLength_ += next - at;
            lastStoredWasLineFeed_ = false;
        }
        if (lineLength_ > longestLine) {
            appendRun(bytes, next);
            return Stop::lineTooLong;
        }
        if (next == size)
            break;
        const char byte = bytes[next];
        at = next + 1;
        if (byte == carriageReturn && !(lastStoredWasLineFeed_ && !unixText_)) {
            // The line ends; an LF right after the CR belongs to no line.
            const bool lineFeedFollows = at < size && bytes[at] == lineFeed;
            if (lineFeedFollows)
                ++at;
            if (lineFeedFollows && !unixText_) {
                endLine(out_.size() + (at - runStart_));
                continue;
            }
            // Under the DOS rules the CR stays and an LF is added; under the Unix rules both give
            // way to an LF.
            appendRun(bytes, unixText_ ? next : next + 1);
            out_.push_back(lineFeed);
            runStart_ = at;
            lineFeedToPass_ = at == size && !lineFeedFollows;
            endLine(out_.size());
            continue;
        }
        if (byte == lineFeed && unixText_) {
            endLine(out_.size() + (at - runStart_));
            continue;
        }
        if (byte == 0) {
            // Dropped; a CR after it ends the line even after a stored LF.
            appendRun(bytes, next);
            runStart_ = at;
            lastStoredWasLineFeed_ = false;
            continue;
        }
        if (byte == endMark) {
            appendRun(bytes, next);
            out_.append(lineEnd_);
            endLine(out_.size());
            ended_ = true;
            return Stop::endOfData;
        }
        // Stored as it is: a CR after a stored LF, an LF under the DOS rules, any other byte.
        ++lineLength_;
        lastStoredWasLineFeed_ = byte == lineFeed;
        if (lineLength_ > longestLine) {
            appendRun(bytes, at);
            return Stop::lineTooLong;
        }
    }
    appendRun(bytes, size);
    return Stop::moreBytesWanted;
}

BulkLines::Stop BulkLines::finish()
{
    lineFeedToPass_ = false;
    if (!ended_ && underWay_) {
        out_.append(lineEnd_);
        endLine(out_.size());
    }
    ended_ = true;
    return Stop::endOfData;
}

}  // namespace topscan
