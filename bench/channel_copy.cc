// Copies a text file line by line through two file channels, the way the extraction copies a
// file's first lines, and reports the wall time and the peak memory of the process. With the
// channels reading and writing 512-byte blocks, memory must not grow with the file.
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

#include "files/file_table.h"
#include "files/line_format.h"
#include "host/file_services-posix.h"
#include "report/failure.h"
#include "text/string_space.h"
#include "text/text.h"

namespace {

class ModernMachine : public topscan::host::MachineServices {
public:
    topscan::host::OperatingSystemVersion operatingSystemVersion() override { return {7, 10}; }
    bool dataAreaFits() override { return true; }
    topscan::host::MemoryAnswer claimFarMemory() override { return topscan::host::MemoryAnswer::granted; }
    topscan::host::MemoryAnswer reclaimMemoryAfterCommand() override { return topscan::host::MemoryAnswer::granted; }
    std::size_t textStorageSize() override { return topscan::StringSpace::defaultCapacity; }
    bool startFloatingPoint() override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace topscan;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    host::PosixFileServices files;
    ModernMachine machine;
    FileTable table(files, machine);
    const auto start = std::chrono::steady_clock::now();
    long long lines = 0;
    try {
        table.openFile(Text(std::string_view("I")), 1, Text(std::string_view(argv[1])));
        table.openFile(Text(std::string_view("O")), 2, Text(std::string_view(argv[2])));
        Text line;
        while (table.endOfFile(1) == 0) {
            readLine(table, 1, line);
            writeLine(table, 2, line);
            ++lines;
        }
        table.closeFiles({});
    } catch (const Failure& failed) {
        std::fprintf(stderr, "failure %u after %lld lines\n", failed.code, lines);
        return 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lines %lld\nwall seconds %.2f\npeak RSS KiB %ld\n", lines, elapsed.count(), usage.ru_maxrss);
    return 0;
}
