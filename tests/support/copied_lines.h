// Leading lines of a file copied to another, the two ways the program copies them: one by one
// with readLine and writeLine on the in-memory file system, which is the oracle, and in runs with
// BulkLines, handed the file's bytes in pieces of chosen sizes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "files/bulk_lines.h"
#include "files/file_table.h"
#include "files/line_format.h"
#include "report/failure.h"
#include "support/fake_file_services.h"
#include "support/fake_machine.h"

namespace topscan::testing {

struct CopiedLines {
    std::string bytes;         // the lines written, with their line ends
    bool lineTooLong = false;  // the copy stopped at a line too long to read

    bool operator==(const CopiedLines&) const = default;
};

// Up to `wanted` lines, each after a test for the end of the data, as the further-lines loop
// takes them.
inline CopiedLines copyLinesOneByOne(const std::string& file, LineRules rules, std::uint64_t wanted)
{
    FakeFileServices files;
    FakeMachine machine;
    files.addFile("/work/in", file);
    CopiedLines copied;
    {
        FileTable table(files, machine);
        table.useLineRules(rules);
        table.openFile(Text("I"), 1, Text("in"));
        table.openFile(Text("O"), 2, Text("out"));
        Text line;
        for (std::uint64_t taken = 0; taken < wanted && table.endOfFile(1) == 0; ++taken) {
            try {
                readLine(table, 1, line);
            } catch (const Failure& raised) {
                copied.lineTooLong = raised.code == failure::illegalFunctionCall;
                break;
            }
            writeLine(table, 2, line);
        }
        table.closeFiles({});
    }
    copied.bytes = files.contents("/work/out");
    return copied;
}

// The same in runs: `pieces` are the sizes the file is handed over in, in turn, the last one
// again and again.
inline CopiedLines copyLinesInBulk(const std::string& file, LineRules rules, std::uint64_t wanted,
                                   const std::vector<std::size_t>& pieces)
{
    BulkLines lines(rules, wanted);
    CopiedLines copied;
    std::size_t at = 0, piece = 0;
    for (;;) {
        BulkLines::Stop stop;
        if (at == file.size()) {
            stop = lines.finish();
        } else {
            const std::size_t size = std::min(std::max<std::size_t>(pieces[piece], 1), file.size() - at);
            piece = std::min(piece + 1, pieces.size() - 1);
            stop = lines.take(std::string_view(file).substr(at, size));
            at += size;
        }
        copied.bytes += lines.wholeLines();
        lines.handOut();
        if (stop != BulkLines::Stop::moreBytesWanted) {
            copied.lineTooLong = stop == BulkLines::Stop::lineTooLong;
            return copied;
        }
    }
}

}  // namespace topscan::testing
