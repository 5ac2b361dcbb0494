// The host errors that this machine will not produce on demand (a full disk, a missing medium,
// permissions while running as root) are injected with strace into one call of a probe that runs
// in a child process, and the answer the probe got is compared with the answer DOS would give.
#include "host/file_services-posix.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temporary_directory.h"

namespace topscan::host {
namespace {

constexpr const char* probeCallVariable = "TOPSCAN_PROBE_CALL";
constexpr const char* probePathVariable = "TOPSCAN_PROBE_PATH";

std::string describe(const SystemAnswer& answer, std::int64_t doneValue)
{
    const char* outcome = answer.done() ? "done" : answer.outcome == SystemAnswer::Outcome::refused ? "refused" : "device";
    return std::string(outcome) + " " + std::to_string(answer.done() ? doneValue : answer.code) + " "
        + std::to_string(answer.extendedError) + " " + std::string(answer.origin.call) + " "
        + std::to_string(answer.origin.code);
}

// Runs in the child under strace: makes the one call named in the environment on the file named
// there and prints what it answered.
TEST(DISABLED_FileServicesProbe, Answer)
{
    const char* call = std::getenv(probeCallVariable);
    const char* path = std::getenv(probePathVariable);
    ASSERT_TRUE(call && path);
    PosixFileServices files;
    SystemAnswer answer;
    // The handle's number depends on what the child inherited; only that there is one counts.
    std::int64_t doneValue = 0;
    const std::string name = call;
    if (name == "open") {
        answer = files.open(path, Access::readWrite);
    } else if (name == "create") {
        answer = files.openCreatingMissing(path, Access::readWrite).answer;
    } else {
        const auto opened = files.open(path, Access::readWrite);
        ASSERT_TRUE(opened.done());
        const int handle = opened.value();
        char buffer[16];
        std::optional<ByteCountAnswer> transfer;
        if (name == "read")
            transfer = files.read(handle, buffer, sizeof buffer);
        else if (name == "write")
            transfer = files.write(handle, "abcdef", 6);
        else if (name == "close")
            answer = files.close(handle);
        if (transfer) {
            answer = *transfer;
            doneValue = static_cast<std::int64_t>(transfer->value());
        }
    }
    std::printf("ANSWER %s\n", describe(answer, doneValue).c_str());
}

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
        const std::string command = std::string(probeCallVariable) + "=" + call + " " + probePathVariable + "=" + target
            + " strace -f -qq -o /dev/null -P " + target + " -e trace=" + syscall + " -e inject=" + syscall
            + ":error=" + error + ":when=1 /proc/" + std::to_string(::getpid()) + "/exe"
            + " --gtest_also_run_disabled_tests --gtest_filter=DISABLED_FileServicesProbe.Answer 2>&1";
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
