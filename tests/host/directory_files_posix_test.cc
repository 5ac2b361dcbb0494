// A hint for a file ahead of its turn opens nothing but a regular file, and nothing through a link:
// opening a FIFO would release a writer waiting at it, and opening a device may act on it. The
// openings are told by inotify, which sees each one however short.
#include "host/directory_files-posix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

namespace topscan::host {
namespace {

const std::vector<std::string> everyKindOfName = {"plain", "fifo", "link", "fifo-link", "sub", "missing", "device"};

class HintOpeningsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("plain", "a line\r\n");
        dir.write("target", "reached through the link only\r\n");
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
        std::filesystem::create_symlink("target", dir.path() / "link");
        std::filesystem::create_symlink("fifo", dir.path() / "fifo-link");
        std::filesystem::create_directory(dir.path() / "sub");
        // A device of its own (another node of the null device), which only this test opens.
        const bool device = ::mknod((dir / "device").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
        watches = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watches, 0);
        std::vector<std::string> names = {"plain", "target", "fifo", "sub"};
        if (device)
            names.push_back("device");
        for (const std::string& name : names) {
            const int watch = ::inotify_add_watch(watches, (dir / name).c_str(), IN_OPEN);
            ASSERT_GE(watch, 0) << name;
            watched[watch] = name;
        }
        directory = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(directory, 0);
    }
    void TearDown() override
    {
        ::close(directory);
        ::close(watches);
    }
    // The watched files opened since the last look.
    std::set<std::string> opened()
    {
        std::set<std::string> names;
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t got = ::read(watches, events, sizeof events);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->mask & IN_OPEN)
                    names.insert(watched[event->wd]);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

    testing::TemporaryDirectory dir;
    PosixDirectoryFiles files;
    int watches = -1;
    int directory = -1;
    std::map<int, std::string> watched;
};

TEST_F(HintOpeningsTest, AHintMadeAtOnceOpensOnlyARegularFileAtTheName)
{
    for (const std::string& name : everyKindOfName) {
        files.hintReading(directory, name, 4096);
        const std::set<std::string> expected = name == "plain" ? std::set<std::string>{"plain"} : std::set<std::string>{};
        EXPECT_EQ(opened(), expected) << name;
    }
}

}  // namespace
}  // namespace topscan::host
