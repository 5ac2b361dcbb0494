#include "host/ending_signal-posix.h"
#include "shell/content_copy.h"
#include "shell/system_calls-posix.h"
#include "shell_test_support.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <stop_token>
#include <thread>

namespace topscan::shell {
namespace {

using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;

void noPause() {}

// What is left of `source` copied into `target` through a buffer smaller than any file here,
// with no pause key pressed.
auto copyThroughASmallBuffer(int source, int target, system::CopyMeans means)
{
    char buffer[64];
    system::KernelCopyWays offered;
    return system::copyContents(source, 0, target, buffer, means, offered, &noPause);
}

std::string randomBytes(std::size_t size)
{
    std::mt19937 generator(9);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

TEST(SystemCalls, AFailedCallNamesItselfAndKeepsTheErrorNumber)
{
    ScratchDirectory directory;
    auto opened = system::open("missing/file", system::OpenMode::readWithoutWaiting);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().call, "open");
    EXPECT_EQ(opened.error().code, ENOENT);

    writeFile("taken", "x");
    auto created = system::open("taken", system::OpenMode::createNew);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().code, EEXIST);

    auto renamed = system::rename("missing", "other");
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().call, "rename");
    EXPECT_EQ(renamed.error().code, ENOENT);

    auto listed = system::Directory::open("taken");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().code, ENOTDIR);
}

// The plain way is what every file system falls back to, so it is forced here; the kernel's ways
// must give the same bytes where this machine offers them. Sizes: empty, below, at and above the
// copy buffer.
TEST(SystemCalls, EveryWayOfCopyingGivesTheSourceBytes)
{
    ScratchDirectory directory;
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{128} << 10, (std::size_t{300} << 10) + 7}) {
        for (auto means : {system::CopyMeans::readAndWriteOnly, system::CopyMeans::kernelWhereOffered}) {
            SCOPED_TRACE("size " + std::to_string(size) +
                         (means == system::CopyMeans::readAndWriteOnly ? ", reads and writes" : ", kernel"));
            std::string bytes = randomBytes(size);
            writeFile("source", bytes);
            system::unlink("target");
            auto source = system::open("source", system::OpenMode::readWithoutWaiting);
            auto target = system::open("target", system::OpenMode::createNew);
            ASSERT_TRUE(source && target);
            std::string name = "source";
            std::string targetName = "target";
            std::string targetDirectory;
            ContentCopier copier;
            copier.copy(CopyEnds{source.value(), name, system::fstat(source.value())->device, size, size, target.value(),
                                  targetName, targetDirectory},
                         means);
            system::close(source.value());
            system::close(target.value());
            EXPECT_EQ(readFile("target"), bytes);
        }
    }
}

// A file whose size says 0 can still give bytes when read (files under /proc are made so).
TEST(SystemCalls, ASourceThatSaysItIsEmptyIsReadToItsEnd)
{
    ScratchDirectory directory;
    auto source = system::open("/proc/self/status", system::OpenMode::readWithoutWaiting);
    auto target = system::open("target", system::OpenMode::createNew);
    ASSERT_TRUE(source && target);
    auto copied = copyThroughASmallBuffer(source.value(), target.value(), system::CopyMeans::kernelWhereOffered);
    system::close(source.value());
    system::close(target.value());
    EXPECT_TRUE(copied);
    EXPECT_NE(readFile("target").find("Name:"), std::string::npos);
}

TEST(SystemCalls, AFailedReadIsToldFromAFailedWrite)
{
    ScratchDirectory directory;
    writeFile("source", "some bytes");
    auto source = system::open("source", system::OpenMode::readWithoutWaiting);
    auto readOnly = system::open("source", system::OpenMode::readWithoutWaiting);
    ASSERT_TRUE(source && readOnly);
    // Writing to a descriptor opened for reading fails; reading from a closed one fails.
    auto written = copyThroughASmallBuffer(source.value(), readOnly.value(), system::CopyMeans::readAndWriteOnly);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().call, "write");
    EXPECT_EQ(written.error().code, EBADF);
    system::close(source.value());
    auto read = copyThroughASmallBuffer(source.value(), readOnly.value(), system::CopyMeans::readAndWriteOnly);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().call, "read");
    system::close(readOnly.value());
}

// The flag is the process's own and never cleared there; a test puts it back for the tests after.
class WhileEnding {
public:
    WhileEnding() { system::noteEndingSignal(); }
    ~WhileEnding() { host::ending_signal::recorded = false; }
    WhileEnding(const WhileEnding&) = delete;
    WhileEnding& operator=(const WhileEnding&) = delete;
};

// A write that waits would hang the test: should one wait, this reads the pipe after a while so
// that the failure shows instead.
class Unblocker {
public:
    explicit Unblocker(int readEnd)
        : thread_([readEnd](std::stop_token stop) {
              std::mutex mutex;
              std::condition_variable_any stopped;
              std::unique_lock lock(mutex);
              stopped.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; });
              if (stop.stop_requested())
                  return;
              char block[65536];
              ::fcntl(readEnd, F_SETFL, O_NONBLOCK);
              while (::read(readEnd, block, sizeof block) > 0) {
              }
          })
    {
    }

private:
    std::jthread thread_;
};

TEST(SystemCalls, OnceTheProcessIsEndingAWriteWaitsForNoReader)
{
    ScratchDirectory directory;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_GT(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
    const std::string page(4096, 'p');
    ASSERT_TRUE(system::writeAll(ends[1], page)) << "an empty pipe takes a page";
    auto file = system::open("file", system::OpenMode::createOrTruncate);
    ASSERT_TRUE(file);
    const std::string many = randomBytes(std::size_t{200} << 10);
    {
        WhileEnding ending;
        Unblocker unblocker(ends[0]);
        auto toFullPipe = system::writeAll(ends[1], "more");
        ASSERT_FALSE(toFullPipe);
        EXPECT_EQ(toFullPipe.error().call, "write");
        EXPECT_EQ(toFullPipe.error().code, EAGAIN);
        // A regular file never waits for a reader, and takes a large write in one.
        auto toFile = system::write(file.value(), many);
        ASSERT_TRUE(toFile);
        EXPECT_EQ(toFile.value(), many.size());
    }
    EXPECT_EQ(readFile("file"), many);
    system::close(file.value());
    system::close(ends[0]);
    system::close(ends[1]);
}

}  // namespace
}  // namespace topscan::shell
