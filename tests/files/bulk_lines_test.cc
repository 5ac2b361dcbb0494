#include "files/bulk_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/copied_lines.h"
#include "text/string_space.h"

namespace topscan {
namespace {

using namespace std::string_literals;
using testing::copyLinesInBulk;
using testing::copyLinesOneByOne;

constexpr std::uint64_t everyLine = UINT64_MAX;

std::string repeated(std::size_t count, char byte = 'x')
{
    return std::string(count, byte);
}

// Every byte the line rules single out, at the start, the middle and the end of a file, next to
// each other and across the places where the bytes are handed over.
const std::string files[] = {
    "",
    "abc\r\ndef\r\n",
    "abc\ndef\n",
    "abc\rdef",
    "abc\n\rdef\r\n",
    "a\n\r\rb",
    "a\n\n\rb\n",
    "\r\r\n",
    "\r\n\r\n\r\n",
    "a\r\n\rb",
    "a\nb\r\nc\rd\n\r",
    "a\0b\r\n"s,
    "\0"s,
    "\0\0\r\n\0"s,
    "\n\0\rx\r\n"s,
    "a\r\0\nb"s,
    "a\n\0\r\nb"s,
    "abc\x1A" "def\r\n",
    "\x1A" "abc",
    "abc\r\x1A" "def",
    "abc\r\n\x1A",
    "ab\x1A" "c\n",
    "abc\n\x1A" "def\n",
    "abc\r\nlast",
    "abc\nlast",
    "\t\x81\xE1\xFF\x1F\x01\x7F \r\n\t\r\n",
    "0123456789abcdef0123456789\r\n0123456789abcdef\0" "0123456789\r0123456789abcdef01234\n5\r\n"s,
    repeated(40) + "\r" + repeated(17, 'y') + "\r\n" + repeated(3, 'z') + "\n" + repeated(33, 'w'),
};

// Whole, split at every byte, and in pieces of a few bytes.
std::vector<std::vector<std::size_t>> piecesFor(const std::string& file)
{
    std::vector<std::vector<std::size_t>> ways = {{file.size() + 1}, {1}, {2}, {3}, {7}, {16}, {17}};
    for (std::size_t split = 1; split < file.size(); ++split)
        ways.push_back({split, file.size()});
    return ways;
}

std::string visible(const std::string& bytes)
{
    std::string shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126)
            shown += "<" + std::to_string(byte) + ">";
        else
            shown += c;
    }
    return shown;
}

class BulkLinesTest : public ::testing::Test {
protected:
    void SetUp() override { StringSpace::setCapacity(StringSpace::defaultCapacity); }

    void expectSameAsOneByOne(const std::string& file, const std::vector<std::uint64_t>& counts,
                              const std::vector<std::vector<std::size_t>>& ways)
    {
        for (const LineRules rules : {LineRules::dosText, LineRules::unixText}) {
            for (const std::uint64_t wanted : counts) {
                const testing::CopiedLines expected = copyLinesOneByOne(file, rules, wanted);
                for (const auto& pieces : ways) {
                    const testing::CopiedLines copied = copyLinesInBulk(file, rules, wanted, pieces);
                    ASSERT_EQ(copied.lineTooLong, expected.lineTooLong)
                        << visible(file) << (rules == LineRules::unixText ? " unix" : " dos") << " wanted " << wanted
                        << " first piece " << pieces.front();
                    ASSERT_EQ(visible(copied.bytes), visible(expected.bytes))
                        << visible(file) << (rules == LineRules::unixText ? " unix" : " dos") << " wanted " << wanted
                        << " first piece " << pieces.front();
                }
            }
        }
    }
};

TEST_F(BulkLinesTest, TakesTheLinesReadLineReadsHoweverTheBytesAreHandedOver)
{
    for (const std::string& file : files)
        expectSameAsOneByOne(file, {0, 1, 2, 3, 5, everyLine}, piecesFor(file));
}

// Up to the longest line a text holds, and one byte more, before, after and between other lines;
// the limit is per line, also for lines that are handed over in many pieces.
TEST_F(BulkLinesTest, ALineTooLongStopsItAfterTheLinesBefore)
{
    const std::vector<std::vector<std::size_t>> ways = {{100000}, {1}, {4096}, {32766}, {32767}, {5, 32762}};
    for (const std::size_t length : {std::size_t{32766}, std::size_t{32767}, std::size_t{40000}}) {
        for (const std::string& end : {"\r\n"s, "\n"s, "\r"s, ""s, "\x1A"s}) {
            SCOPED_TRACE(std::to_string(length) + visible(end));
            expectSameAsOneByOne("first\r\n" + repeated(length) + end + "next\r\n", {1, 2, 3, everyLine}, ways);
            expectSameAsOneByOne(repeated(length) + end, {1, everyLine}, ways);
        }
    }
    // NUL bytes are not stored, so they do not count; an LF under the DOS rules does.
    expectSameAsOneByOne(repeated(32766) + "\0\0\r\n"s, {everyLine}, {{100000}, {32766}, {1}});
    expectSameAsOneByOne(repeated(32765) + "\n\r\n", {everyLine}, {{100000}, {32766}});
}

// Where the first line ends among many is what a caller needs to take the first line out of an
// excerpt: it is the length of the excerpt of one line, whatever stands in that line.
TEST_F(BulkLinesTest, TellsWhereTheFirstLineEndsAmongTheLinesTaken)
{
    for (const std::string& file : files) {
        for (const LineRules rules : {LineRules::dosText, LineRules::unixText}) {
            const testing::CopiedLines firstLine = copyLinesOneByOne(file, rules, 1);
            for (const std::uint64_t wanted : {std::uint64_t{1}, std::uint64_t{2}, everyLine}) {
                BulkLines lines(rules, wanted);
                if (lines.take(file) == BulkLines::Stop::moreBytesWanted)
                    lines.finish();
                SCOPED_TRACE(visible(file) + (rules == LineRules::unixText ? " unix" : " dos"));
                if (firstLine.bytes.empty())
                    EXPECT_EQ(lines.firstLineEnd(), std::nullopt);
                else
                    EXPECT_EQ(lines.firstLineEnd(), firstLine.bytes.size());
            }
        }
    }
}

TEST_F(BulkLinesTest, ManyLinesGoThroughInLongRunsAndStopAtTheCount)
{
    std::string file;
    for (int line = 0; line < 3000; ++line)
        file += "line " + std::to_string(line) + (line % 7 == 0 ? "\r" : line % 11 == 0 ? "\n" : "\r\n");
    expectSameAsOneByOne(file, {0, 1, 1000, 2999, 3000, 3001, everyLine}, {{file.size()}, {512}, {4093}, {1}});
}

}  // namespace
}  // namespace topscan
