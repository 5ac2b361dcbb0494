// Makes one call of the POSIX file services on one file and prints what it answered, as one line
// "ANSWER outcome code-or-value extended-error call errno". The injected-error tests run it under
// strace, which makes the call fail as this machine will not on demand.
//
//     topscan-file-services-probe open|create|read|write|close PATH
#include "host/file_services-posix.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace topscan::host;

std::string describe(const SystemAnswer& answer, std::int64_t doneValue)
{
    const char* outcome = answer.done() ? "done" : answer.outcome == SystemAnswer::Outcome::refused ? "refused" : "device";
    return std::string(outcome) + " " + std::to_string(answer.done() ? doneValue : answer.code) + " "
        + std::to_string(answer.extendedError) + " " + std::string(answer.origin.call) + " "
        + std::to_string(answer.origin.code);
}

}  // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 3) {
        std::fprintf(stderr, "usage: %s open|create|read|write|close PATH\n", arguments[0]);
        return 2;
    }
    const std::string call = arguments[1];
    const char* path = arguments[2];
    PosixFileServices files;
    SystemAnswer answer;
    // The handle's number depends on what the probe inherited; only that there is one counts.
    std::int64_t doneValue = 0;
    if (call == "open") {
        answer = files.open(path, Access::readWrite);
    } else if (call == "create") {
        answer = files.openCreatingMissing(path, Access::readWrite).answer;
    } else if (call == "read" || call == "write" || call == "close") {
        const auto opened = files.open(path, Access::readWrite);
        if (!opened.done()) {
            std::fprintf(stderr, "%s: cannot open %s\n", arguments[0], path);
            return 1;
        }
        const int handle = opened.value();
        char buffer[16];
        std::optional<ByteCountAnswer> transfer;
        if (call == "read")
            transfer = files.read(handle, buffer, sizeof buffer);
        else if (call == "write")
            transfer = files.write(handle, "abcdef", 6);
        else
            answer = files.close(handle);
        if (transfer) {
            answer = *transfer;
            doneValue = static_cast<std::int64_t>(transfer->value());
        }
    } else {
        std::fprintf(stderr, "%s: no such call: %s\n", arguments[0], call.c_str());
        return 2;
    }
    std::printf("ANSWER %s\n", describe(answer, doneValue).c_str());
    return 0;
}
