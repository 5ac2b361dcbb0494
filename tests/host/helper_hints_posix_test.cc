// The helpers that hint files ahead of their turn: every name handed over is hinted once, on a
// helper that no signal reaches; a full queue gives up its oldest names; going away waits for the
// hints begun; no helper is made where its descriptors could take the program's last ones.
#include "host/helper_hints-posix.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/system_calls-posix.h"
#include "support/fake_directory_files.h"

namespace topscan::host {
namespace {

constexpr int directory = 7;
constexpr std::uint64_t length = 4096;
// Long enough for any machine: waiting ends as soon as what is waited for has happened.
constexpr auto patience = std::chrono::seconds(60);

// Records each hint with the thread it was made on; a name starting with "hold" is held in its
// hint until released.
class HintedFiles : public testing::FakeDirectoryFiles {
public:
    struct Hint {
        std::string name;
        std::thread::id thread;
        bool signalsBlocked;
        int directory;
        std::uint64_t length;
    };

    void hintReading(int inDirectory, const std::string& name, std::uint64_t bytes) override
    {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        bool blocked = true;
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCHLD, SIGPIPE, SIGWINCH, SIGUSR1})
            blocked = blocked && sigismember(&mask, signalNumber) == 1;
        std::unique_lock<std::mutex> held(mutex_);
        hints.push_back({name, std::this_thread::get_id(), blocked, inDirectory, bytes});
        changed_.notify_all();
        if (name.starts_with("hold")) {
            changed_.wait(held, [this] { return released_; });
            ++holdsFinished;
        }
    }

    // Whether `count` hints have begun before the patience ran out.
    bool waitForHints(std::size_t count)
    {
        std::unique_lock<std::mutex> held(mutex_);
        return changed_.wait_for(held, patience, [&] { return hints.size() >= count; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> held(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<Hint> takeHints()
    {
        const std::lock_guard<std::mutex> held(mutex_);
        return hints;
    }

    std::vector<Hint> hints;
    int holdsFinished = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

std::vector<std::string> named(const std::string& stem, std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t index = 0; index < count; ++index)
        names.push_back(stem + std::to_string(index));
    return names;
}

void handOver(HintsAhead& hints, std::span<const std::string> names)
{
    const std::vector<std::string_view> views(names.begin(), names.end());
    hints.hint(views);
}

std::vector<std::string> sortedNames(const std::vector<HintedFiles::Hint>& hints, const std::string& stem)
{
    std::vector<std::string> names;
    for (const HintedFiles::Hint& hint : hints) {
        if (hint.name.starts_with(stem))
            names.push_back(hint.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HelperHintsTest, EveryNameIsHintedOnceOnAHelperThatNoSignalReaches)
{
    HintedFiles files;
    sigset_t before, after;
    pthread_sigmask(SIG_BLOCK, nullptr, &before);
    std::unique_ptr<HintsAhead> hints = HelperHints::start(files, directory, length, 128);
    ASSERT_NE(hints, nullptr);
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    EXPECT_EQ(sigismember(&before, SIGINT), sigismember(&after, SIGINT));
    EXPECT_EQ(sigismember(&before, SIGTERM), sigismember(&after, SIGTERM));

    const std::vector<std::string> first = named("a", 60), second = named("b", 40);
    handOver(*hints, first);
    handOver(*hints, second);
    ASSERT_TRUE(files.waitForHints(100));
    hints.reset();
    const std::vector<HintedFiles::Hint> made = files.takeHints();
    ASSERT_EQ(made.size(), 100u);
    EXPECT_EQ(sortedNames(made, "a"), sorted(first));
    EXPECT_EQ(sortedNames(made, "b"), sorted(second));
    std::vector<std::thread::id> threads;
    for (const HintedFiles::Hint& hint : made) {
        EXPECT_NE(hint.thread, std::this_thread::get_id()) << hint.name;
        EXPECT_TRUE(hint.signalsBlocked) << hint.name;
        EXPECT_EQ(hint.directory, directory);
        EXPECT_EQ(hint.length, length);
        threads.push_back(hint.thread);
    }
    std::sort(threads.begin(), threads.end());
    threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
    EXPECT_LE(threads.size(), HelperHints::helperCount);
}

// While every helper is held in a hint, the names handed over wait in the queue; more than it
// holds push out the oldest, which are nearest the file at hand and no use any more.
TEST(HelperHintsTest, AFullQueueGivesUpItsOldestNames)
{
    HintedFiles files;
    constexpr std::size_t queued = 8;
    std::unique_ptr<HintsAhead> hints = HelperHints::start(files, directory, length, queued);
    ASSERT_NE(hints, nullptr);
    // The names live as long as the hints, as the hints ask.
    const std::vector<std::string> holds = named("hold", HelperHints::helperCount);
    for (std::size_t index = 0; index < holds.size(); ++index) {
        handOver(*hints, std::span(holds).subspan(index, 1));
        ASSERT_TRUE(files.waitForHints(index + 1));
    }
    const std::vector<std::string> names = named("q", 20);
    handOver(*hints, names);
    files.release();
    ASSERT_TRUE(files.waitForHints(HelperHints::helperCount + queued));
    hints.reset();
    const std::vector<HintedFiles::Hint> made = files.takeHints();
    EXPECT_EQ(made.size(), HelperHints::helperCount + queued);
    EXPECT_EQ(sortedNames(made, "q"), sorted(std::vector<std::string>(names.end() - queued, names.end())));
}

// Going away returns only once the hints begun are done (their names and directory are used till
// then), and no hint begins after it.
TEST(HelperHintsTest, GoingAwayWaitsForTheHintsBegun)
{
    HintedFiles files;
    const std::vector<std::string> hold = {"hold"}, late = named("late", 5);
    std::unique_ptr<HintsAhead> hints = HelperHints::start(files, directory, length, 16);
    ASSERT_NE(hints, nullptr);
    handOver(*hints, hold);
    ASSERT_TRUE(files.waitForHints(1));
    handOver(*hints, late);
    std::thread releaser([&files] { files.release(); });
    hints.reset();
    const std::size_t madeWhenGone = files.takeHints().size();
    EXPECT_EQ(files.holdsFinished, 1);
    releaser.join();
    EXPECT_EQ(files.takeHints().size(), madeWhenGone);
    EXPECT_LE(madeWhenGone, 6u);
}

// The helpers hold a descriptor each for a moment: where the process may open few more than it has
// open, one of them could take the descriptor the program itself is about to need.
TEST(HelperHintsTest, NoHelperIsMadeWhereItsDescriptorsCouldRunShort)
{
    HintedFiles files;
    const Result<std::uint64_t> open = posix::openDescriptorCount();
    if (!open)
        GTEST_SKIP() << "the system does not tell the open descriptors";
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = open.value() + 16;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const bool madeUnderLowLimit = HelperHints::start(files, directory, length, 16) != nullptr;
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(madeUnderLowLimit);
    EXPECT_TRUE(files.hints.empty());
    if (saved.rlim_cur == RLIM_INFINITY || saved.rlim_cur >= open.value() + 256) {
        EXPECT_NE(HelperHints::start(files, directory, length, 16), nullptr);
    }
}

}  // namespace
}  // namespace topscan::host
