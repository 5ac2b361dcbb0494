// The line reader: readLine over a file channel, fed by the in-memory file system, against a
// model that splits the whole file at once by the line rules; and the lines copied in runs
// against the same lines read and written one by one. The file's bytes are drawn from
// the ones the rules single out (CR, LF, NUL, the end mark 26) plus runs long enough to cross
// the 255-byte pieces, the 512-byte blocks and the longest line. The file system may also hand
// out its bytes in short reads, so that a CR and its LF land in different reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/string_space.h"
#include "files/file_table.h"
#include "files/line_format.h"
#include "model_check.h"
#include "report/failure.h"
#include "support/copied_lines.h"
#include "support/fake_file_services.h"
#include "support/fake_machine.h"

namespace topscan::fuzz {
namespace {

constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;
constexpr unsigned char endMark = 26;
constexpr std::size_t longestLine = 32766;
constexpr std::size_t pieceSize = 255;
constexpr std::size_t largestFile = 40000;  // room for the longest line and more

// A file system whose reads give at most a few bytes each, in a repeating pattern.
class ShortReads : public testing::FakeFileServices {
public:
    explicit ShortReads(std::vector<std::size_t> pattern) : pattern_(std::move(pattern)) {}

    host::ByteCountAnswer read(int handle, char* buffer, std::size_t size) override
    {
        if (!pattern_.empty()) {
            size = std::min(size, pattern_[next_]);
            next_ = (next_ + 1) % pattern_.size();
        }
        return FakeFileServices::read(handle, buffer, size);
    }

private:
    std::vector<std::size_t> pattern_;
    std::size_t next_ = 0;
};

struct ModelLine {
    FailureCode failure = 0;  // 5 for a line too long, else 0
    std::string text;
    std::string terminator;  // the bytes that ended it: CR LF, CR or nothing at the end
};

// The first byte 26 ends the data for good.
std::string dataBeforeEndMark(const std::string& file)
{
    return file.substr(0, std::min(file.find(static_cast<char>(endMark)), file.size()));
}

std::vector<ModelLine> modelLines(const std::string& file)
{
    const std::string data = dataBeforeEndMark(file);
    std::vector<ModelLine> lines;
    std::size_t i = 0;
    while (i < data.size()) {
        ModelLine line;
        bool lastStoredIsLineFeed = false;
        while (i < data.size()) {
            const auto byte = static_cast<unsigned char>(data[i++]);
            if (byte == carriageReturn && !lastStoredIsLineFeed) {
                line.terminator = "\r";
                if (i < data.size() && data[i] == '\n') {
                    line.terminator += '\n';
                    ++i;
                }
                break;
            }
            if (byte == 0) {
                lastStoredIsLineFeed = false;
                continue;
            }
            line.text += static_cast<char>(byte);
            lastStoredIsLineFeed = byte == lineFeed;
            // A line is collected in pieces of 255 bytes, and the piece that would take the text
            // past 32767 bytes fails on the spot: what follows it starts the next read.
            if (line.text.size() % pieceSize == 0 && line.text.size() > Text::maximumLength) {
                line.failure = failure::illegalFunctionCall;
                break;
            }
        }
        // The last piece carries a terminating NUL, so a line of 32767 bytes no longer fits.
        if (line.failure == 0 && line.text.size() > longestLine)
            line.failure = failure::illegalFunctionCall;
        lines.push_back(line);
    }
    return lines;
}

std::string fileFrom(const std::uint8_t* data, std::size_t size)
{
    std::string file;
    for (std::size_t i = 0; i < size && file.size() < largestFile; ++i) {
        const std::uint8_t b = data[i];
        if (b == 0xFF) {
            file += static_cast<char>(endMark);
            continue;
        }
        if (b == 0xFE) {
            file += std::string(16000, 'z');
            continue;
        }
        switch (b % 8) {
        case 0: file += 'a'; break;
        case 1: file += '\n'; break;
        case 2: file += '\r'; break;
        case 3: file += '\0'; break;
        case 4: file += 'b'; break;
        case 5: file += '\xE1'; break;
        case 6: file += std::string(250 + (b / 8) % 16, 'x'); break;
        default: file += "\r\n"; break;
        }
    }
    return file;
}

// The first input byte picks the reads: whole blocks, or short reads of 1 to 4 bytes.
std::vector<std::size_t> readPatternFrom(std::uint8_t b)
{
    if (b % 4 == 0)
        return {};
    return {static_cast<std::size_t>(b % 4), static_cast<std::size_t>(1 + (b / 4) % 4), 512};
}

std::string describe(const ModelLine& line)
{
    return line.failure != 0 ? "failure " + std::to_string(line.failure) : visible(line.text);
}

void checkFile(const std::string& file, std::vector<std::size_t> readPattern)
{
    ShortReads files(std::move(readPattern));
    testing::FakeMachine machine;
    files.addFile("/work/in", file);
    FileTable table(files, machine);
    table.openFile(Text("I"), 1, Text("in"));

    const std::vector<ModelLine> expected = modelLines(file);
    const Text before("before");
    Text variable = before;
    std::string joined;
    bool anyFailure = false;
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const std::string which = "read " + std::to_string(index + 1);
        if (const int endTest = table.endOfFile(1); endTest != 0)
            disagree("the end test gives 0 while lines are left", file, std::to_string(endTest) + " at " + which,
                     "0 at " + which);
        const std::string kept(variable.bytes());
        ModelLine read;
        try {
            readLine(table, 1, variable);
            read.text = std::string(variable.bytes());
        } catch (const Failure& raised) {
            read.failure = raised.code;
            if (variable.bytes() != kept)
                disagree("a failed read keeps the variable", file, visible(variable.bytes()), visible(kept));
        }
        if (read.failure != expected[index].failure || (read.failure == 0 && read.text != expected[index].text))
            disagree("readLine splits the file into the lines of the model", file, which + ": " + describe(read),
                     which + ": " + describe(expected[index]));
        anyFailure = anyFailure || read.failure != 0;
        joined += read.text + expected[index].terminator;
    }
    expectSame("no data left after the last line", file, std::to_string(table.endOfFile(1)), "-1");
    FailureCode pastEnd = 0;
    try {
        readLine(table, 1, variable);
    } catch (const Failure& raised) {
        pastEnd = raised.code;
    }
    expectSame("a read past the last line fails with 62", file, std::to_string(pastEnd), "62");

    // The lines and their terminators give back the file up to its end mark, without its NULs.
    if (!anyFailure) {
        std::string withoutNuls = dataBeforeEndMark(file);
        std::erase(withoutNuls, '\0');
        if (joined != withoutNuls)
            disagree("the lines joined with their terminators are the file without NULs", file, visible(joined),
                     visible(withoutNuls));
    }
    table.closeFiles({});
}

// Lines copied in runs, the file handed over in pieces of the sizes the byte picks, against the
// same lines read and written one by one, under both line rules and up to a count it picks too.
void checkBulkLines(const std::string& file, std::uint8_t b)
{
    const std::vector<std::size_t> pieces = {static_cast<std::size_t>(1 + b % 7), static_cast<std::size_t>(1 + (b / 8) * 97),
                                             4096};
    const std::uint64_t wanted = b % 4 == 0 ? UINT64_MAX : static_cast<std::uint64_t>(b % 13);
    for (const LineRules rules : {LineRules::dosText, LineRules::unixText}) {
        const testing::CopiedLines expected = testing::copyLinesOneByOne(file, rules, wanted);
        const testing::CopiedLines copied = testing::copyLinesInBulk(file, rules, wanted, pieces);
        if (copied != expected)
            disagree("lines copied in runs are the lines copied one by one", file,
                     visible(copied.bytes) + (copied.lineTooLong ? " then a line too long" : ""),
                     visible(expected.bytes) + (expected.lineTooLong ? " then a line too long" : ""));
    }
}

}  // namespace
}  // namespace topscan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace topscan;
    if (size == 0)
        return 0;
    const std::size_t spaceBefore = StringSpace::inUse();
    const std::string file = fuzz::fileFrom(data + 1, size - 1);
    fuzz::checkFile(file, fuzz::readPatternFrom(data[0]));
    fuzz::checkBulkLines(file, data[0]);
    fuzz::expectSame("texts and channels give their memory back", {}, std::to_string(StringSpace::inUse()),
                     std::to_string(spaceBefore));
    return 0;
}
