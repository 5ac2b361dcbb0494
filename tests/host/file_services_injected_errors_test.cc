// The host errors that this machine will not produce on demand (a full disk, a missing medium,
// permissions while running as root) are injected with strace into one call of a probe program
// (tests/tools/file_services_probe.cc), and the answer the probe got is compared with the answer
// DOS would give.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temporary_directory.h"

namespace topscan::host {
namespace {

class InjectedErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("strace -V >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "strace is not installed";
        target = scratch / "target";
        std::ofstream(target) << "0123456789";
    }

    // What the probe answers when `syscall` fails with `error` the first time it touches the file.
    std::string answerWith(const std::string& call, const std::string& syscall, const std::string& error)
    {
        // The leak checker of a sanitizer build cannot work under a tracer.
        const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -P " + target + " -e trace=" + syscall + " -e inject="
            + syscall + ":error=" + error + ":when=1 " + TOPSCAN_FILE_SERVICES_PROBE + " " + call + " " + target + " 2>&1";
        FILE* output = ::popen(command.c_str(), "r");
        if (!output)
            return "no probe";
        std::string answer = "no answer";
        std::array<char, 512> line {};
        while (std::fgets(line.data(), line.size(), output)) {
            const std::string text = line.data();
            if (text.rfind("ANSWER ", 0) == 0)
                answer = text.substr(7, text.size() - 8);
        }
        ::pclose(output);
        return answer;
    }

    testing::TemporaryDirectory scratch;
    std::string target;
};

// A few real faults through the whole call, one per kind of outcome; the table itself is checked
// row by row in process (refusal_table_test.cc).
TEST_F(InjectedErrorTest, CallErrorsBecomeTheAnswersDosWouldGive)
{
    struct Case {
        const char* call;
        const char* syscall;
        const char* error;
        const char* answer;  // outcome, code or value, extended error, the call and errno it came from
    };
    const Case cases[] = {
        {"open", "openat", "EACCES", "refused 5 0 open 13"},
        {"open", "openat", "EINTR", "done 0 0  0"},  // retried
        {"create", "openat", "ENOSPC", "refused 5 82 open 28"},
        {"read", "read", "EINTR", "done 10 0  0"},
        {"write", "write", "ENOSPC", "done 0 0  0"},  // a full disk is a short write
        {"write", "write", "EINTR", "done 6 0  0"},
        {"close", "close", "EIO", "device 12 0 close 5"},
        {"close", "close", "EINTR", "done 0 0  0"},  // the descriptor is gone all the same
    };
    static_assert(EACCES == 13 && ENOSPC == 28 && EIO == 5, "the expected answers spell Linux's numbers");
    for (const Case& c : cases) {
        EXPECT_EQ(answerWith(c.call, c.syscall, c.error), c.answer) << c.call << " meeting " << c.error;
    }
}

}  // namespace
}  // namespace topscan::host
