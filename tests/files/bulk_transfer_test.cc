// Many bytes at once through a channel: the file, the buffer and the failures are those of the
// same bytes put line by line, under a file that cannot grow past a limit too.
#include "file_table_fixture.h"

#include <limits>
#include <span>
#include <string>
#include <vector>

#include "files/line_format.h"

namespace topscan {
namespace {

// A file that stops growing at `limit` bytes, as under a file-size limit or on a full disk: a
// write that reaches it stores what fits. Only /work/out is written, from its start.
class LimitedFileServices : public testing::FakeFileServices {
public:
    explicit LimitedFileServices(std::size_t limit) : limit_(limit) {}
    host::ByteCountAnswer write(int handle, const char* bytes, std::size_t size) override
    {
        const std::size_t length = contents("/work/out").size();
        return FakeFileServices::write(handle, bytes, std::min(size, length >= limit_ ? 0 : limit_ - length));
    }

private:
    std::size_t limit_;
};

struct Written {
    std::string file;
    FailureCode failure = 0;
    std::size_t failedAt = 0;  // the line, or the first line of the run, being put when it failed
    bool operator==(const Written&) const = default;
};

// The lines put in runs of `linesPerRun` (0: one by one with writeLine), then the file closed as
// the end of a run closes it.
Written writeLines(const std::vector<std::string>& lines, std::size_t limit, std::size_t linesPerRun)
{
    LimitedFileServices files(limit);
    testing::FakeMachine machine;
    Written written;
    {
        FileTable table(files, machine);
        table.openFile(Text("O"), 4, Text("out"));
        const std::size_t step = linesPerRun == 0 ? 1 : linesPerRun;
        for (std::size_t first = 0; first < lines.size() && written.failure == 0; first += step) {
            written.failure = testing::failureOf([&] {
                if (linesPerRun == 0) {
                    writeLine(table, 4, Text(lines[first]));
                    return;
                }
                std::string run;
                for (std::size_t line = first; line < std::min(lines.size(), first + step); ++line)
                    run += lines[line] + "\r\n";
                table.putBytesInBulk(table.channel(4), run);
            });
            written.failedAt = first;
        }
        const FailureCode atClose = testing::failureOf([&] { table.closeFiles({}); });
        if (written.failure == 0)
            written.failure = atClose;
    }
    written.file = files.contents("/work/out");
    return written;
}

void expectSameAsOneByOne(const std::vector<std::string>& lines)
{
    const std::size_t total = writeLines(lines, std::numeric_limits<std::size_t>::max(), 0).file.size();
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{511}, std::size_t{512},
                                    std::size_t{513}, std::size_t{700}, std::size_t{1024}, std::size_t{5000},
                                    std::size_t{20480},
                                    total - 1, total, std::numeric_limits<std::size_t>::max()}) {
        const Written expected = writeLines(lines, limit, 0);
        for (const std::size_t linesPerRun : {std::size_t{1}, std::size_t{3}, std::size_t{17}, lines.size()}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + ", runs of " + std::to_string(linesPerRun));
            const Written bulk = writeLines(lines, limit, linesPerRun);
            EXPECT_EQ(bulk.failure, expected.failure);
            EXPECT_EQ(bulk.file, expected.file);
            // The line whose writing failed is one of the run that failed.
            if (expected.failure != 0) {
                EXPECT_LE(bulk.failedAt, expected.failedAt);
                EXPECT_LT(expected.failedAt, bulk.failedAt + linesPerRun);
            }
        }
    }
}

TEST(BulkTransferTest, RunsOfLinesLeaveTheFileAndTheFailureOfLinesPutOneByOne)
{
    std::vector<std::string> lines;
    for (std::size_t line = 0; line < 120; ++line)
        lines.push_back(std::string(line * 37 % 701, static_cast<char>('a' + line % 26)));
    lines[50] = std::string(2000, 'L');  // longer than the buffer on its own
    expectSameAsOneByOne(lines);
    // Each line with its line end fills the buffer exactly: a full buffer waits for the next byte.
    expectSameAsOneByOne(std::vector<std::string>(40, std::string(510, 'b')));
}

TEST_F(FileTableTest, InputInBulkHandsOutWhatTheBufferHoldsThenReadsOfTheAreasSize)
{
    std::string bytes = "first\r\n";
    for (int i = 0; i < 300; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    files.addFile("/work/in", bytes);
    open("I", 3, "in");
    Text first;
    readLine(*table, 3, first);
    std::string rest;
    std::vector<char> area(1000);
    for (std::string_view got; !(got = table->takeInputInBulk(table->channel(3), area)).empty();)
        rest += got;
    EXPECT_EQ("first\r\n" + rest, bytes);
    const auto reads = files.callsOf(testing::FileCallKind::read, "/work/in");
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0].size, 512u);
    EXPECT_EQ(reads[1].size, 1000u);
    EXPECT_EQ(table->endOfFile(3), -1);
}

TEST_F(FileTableTest, InputInBulkRefusedIsTheReadsFailure)
{
    files.addFile("/work/in", std::string(2000, 'x'));
    files.on(testing::FileCallKind::read, "/work/in", 2).answers(host::SystemAnswer::refusal(host::refusal::accessDenied));
    open("I", 3, "in");
    std::vector<char> area(1000);
    EXPECT_EQ(table->takeInputInBulk(table->channel(3), area).size(), 1000u);
    // As a refused read of the buffer fails.
    EXPECT_EQ(testing::failureOf([&] { table->takeInputInBulk(table->channel(3), area); }), failure::pathFileAccessError);
}

}  // namespace
}  // namespace topscan
