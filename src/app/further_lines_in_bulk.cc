#include "app/further_lines_in_bulk.h"

#include <cmath>
#include <memory>
#include <span>

#include "app/statements.h"
#include "files/bulk_lines.h"
#include "report/failure.h"

namespace topscan {

namespace {

// Large enough that a run costs little beyond its bytes, small enough that a break is seen soon
// and the bytes stay in the processor's cache between their reading and their writing.
constexpr std::size_t runSize = std::size_t{256} << 10;

}  // namespace

std::uint64_t furtherLinesWanted(float loopLimit)
{
    constexpr float countStops = 16777216.0f;
    if (std::isnan(loopLimit) || loopLimit >= countStops)
        return everyLine;
    if (loopLimit < 2)
        return 0;
    return static_cast<std::uint64_t>(std::floor(loopLimit)) - 1;
}

void copyFurtherLinesInBulk(Run& run, float loopLimit, int scratchCopy, int excerptFile)
{
    auto& files = run.files;
    const std::uint64_t wanted = furtherLinesWanted(loopLimit);
    if (wanted == 0) {
        run.beforeStatement(locationOf(Statement::testFurtherLine));
        return;
    }
    FileChannel& source = files.channel(scratchCopy);
    FileChannel& excerpt = files.channel(excerptFile);
    BulkLines lines(files.lineRules(), wanted);
    const std::unique_ptr<char[]> area(new char[runSize]);
    for (;;) {
        // Reading on within a line is that line's read; else the test for the next line reads.
        run.beforeStatement(locationOf(lines.lineUnderWay() ? Statement::readNextLine : Statement::testFurtherLine));
        const std::string_view bytes = files.takeInputInBulk(source, std::span<char>(area.get(), runSize));
        const BulkLines::Stop stop = bytes.empty() ? lines.finish() : lines.take(bytes);
        // A buffer that the lines fill goes out as the line that overfills it is written.
        run.location = locationOf(Statement::writeNextLine);
        files.putBytesInBulk(excerpt, lines.wholeLines());
        lines.handOut();
        switch (stop) {
        case BulkLines::Stop::moreBytesWanted:
            break;
        case BulkLines::Stop::lineTooLong:
            run.location = locationOf(Statement::readNextLine);
            raiseFailure(failure::illegalFunctionCall);
        case BulkLines::Stop::enoughLines:
        case BulkLines::Stop::endOfData:
            return;
        }
    }
}

}  // namespace topscan
