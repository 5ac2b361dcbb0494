#include "app/source_prefetch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_directory_files.h"

namespace topscan {
namespace {

constexpr std::size_t bufferSize = 64;
constexpr int directoryHandle = 3;

// A directory of files held in memory, as the readers see it from their threads: every call is
// made under one lock, the names opened by a thread other than the test's are noted, and a read
// can be held until the test lets it go on.
class MemoryDirectory final : public testing::FakeDirectoryFiles {
public:
    struct Entry {
        host::FileKind kind = host::FileKind::regular;
        std::string bytes;
        std::uint64_t links = 1;
        std::uint64_t inode = 0;
    };

    explicit MemoryDirectory(std::thread::id extraction) : extraction_(extraction) {}

    void add(const std::string& name, Entry entry)
    {
        entry.inode = entries_.size() + 100;
        entries_[name] = std::move(entry);
    }
    host::FileFacts factsOf(const std::string& name) const { return factsOf(entries_.at(name)); }
    const std::string& bytesOf(const std::string& name) const { return entries_.at(name).bytes; }

    // The reads of `name` wait until it is let go.
    void holdReadsOf(const std::string& name)
    {
        const std::lock_guard lock(mutex_);
        held_ = name;
    }
    void letReadsGo()
    {
        {
            const std::lock_guard lock(mutex_);
            held_.clear();
        }
        changed_.notify_all();
    }
    void waitUntilReading(const std::string& name)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return reading_.count(name) != 0; });
    }
    void waitUntilRead(const std::string& name)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return readByReaders_.count(name) != 0; });
    }
    void forgetReads()
    {
        const std::lock_guard lock(mutex_);
        readByReaders_.clear();
    }
    std::set<std::string> openedByReaders() const
    {
        const std::lock_guard lock(mutex_);
        return openedByReaders_;
    }

    host::DirectAnswer openDirectory(const std::string&) override { return host::DirectAnswer::done(directoryHandle); }
    host::DirectAnswer openForReading(int directory, const std::string& name, host::LinkAtName link) override
    {
        const std::lock_guard lock(mutex_);
        EXPECT_EQ(directory, directoryHandle);
        if (std::this_thread::get_id() != extraction_) {
            // A reader never follows a link.
            EXPECT_EQ(link, host::LinkAtName::notFollowed) << name;
            openedByReaders_.insert(name);
        }
        const auto found = entries_.find(name);
        if (found == entries_.end())
            return {0, "openat", ENOENT};
        if (found->second.kind == host::FileKind::symbolicLink && link == host::LinkAtName::notFollowed)
            return {0, "openat", ELOOP};
        const int handle = nextHandle_++;
        handles_[handle] = name;
        return host::DirectAnswer::done(handle);
    }
    host::FactsAnswer facts(int handle) override
    {
        const std::lock_guard lock(mutex_);
        return {factsOf(entries_.at(handles_.at(handle))), host::DirectAnswer::done()};
    }
    host::FactsAnswer factsAt(int, const std::string& name) override
    {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(name);
        if (found == entries_.end())
            return {{}, {0, "newfstatat", ENOENT}};
        return {factsOf(found->second), host::DirectAnswer::done()};
    }
    host::DirectAnswer readAt(int handle, std::span<char> buffer, std::uint64_t offset) override
    {
        std::unique_lock lock(mutex_);
        const std::string name = handles_.at(handle);
        // No two reads in flight ever fill the same buffer.
        EXPECT_TRUE(buffersInUse_.insert(buffer.data()).second) << name;
        reading_.insert(name);
        changed_.notify_all();
        changed_.wait(lock, [&] { return held_ != name; });
        const std::string& bytes = entries_.at(name).bytes;
        const std::size_t count = std::min(buffer.size(), bytes.size() - static_cast<std::size_t>(offset));
        bytes.copy(buffer.data(), count, static_cast<std::size_t>(offset));
        readHandles_.insert(handle);
        buffersInUse_.erase(buffer.data());
        reading_.erase(reading_.find(name));
        changed_.notify_all();
        return host::DirectAnswer::done(static_cast<std::int64_t>(count));
    }
    void hintReading(int directory, const std::string& name, std::uint64_t) override
    {
        {
            const std::lock_guard lock(mutex_);
            EXPECT_EQ(directory, directoryHandle);
            EXPECT_NE(std::this_thread::get_id(), extraction_) << name;
            hinted_.push_back(name);
        }
        changed_.notify_all();
    }
    std::vector<std::string> waitUntilHinted(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return hinted_.size() >= count; });
        return hinted_;
    }
    // A reader closes a file once it has handed on its bytes: the file is read then.
    host::DirectAnswer close(int handle) override
    {
        {
            const std::lock_guard lock(mutex_);
            if (readHandles_.erase(handle) != 0 && std::this_thread::get_id() != extraction_)
                readByReaders_.insert(handles_.at(handle));
            handles_.erase(handle);
        }
        changed_.notify_all();
        return host::DirectAnswer::done();
    }

    // Nothing is written ahead of its turn; every other call fails, as the fake's do.
    host::DirectAnswer writeAll(int, std::string_view) override { return unexpected(); }
    host::DirectAnswer makeCopy(int, const std::string&, std::string_view, const host::CopyMarks&) override
    {
        return unexpected();
    }

private:
    static host::DirectAnswer unexpected()
    {
        ADD_FAILURE() << "a reader ahead wrote";
        return {0, "write", EPERM};
    }
    static host::FileFacts factsOf(const Entry& entry)
    {
        host::FileFacts facts;
        facts.kind = entry.kind;
        facts.size = entry.bytes.size();
        facts.links = entry.links;
        facts.inode = entry.inode;
        facts.device = 1;
        facts.permissions = 0644;
        return facts;
    }

    const std::thread::id extraction_;
    std::map<std::string, Entry> entries_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, std::string> handles_;
    int nextHandle_ = 10;
    std::string held_;
    std::multiset<std::string> reading_;
    std::set<std::string> openedByReaders_;
    std::set<std::string> readByReaders_;
    std::set<int> readHandles_;
    std::set<const char*> buffersInUse_;
    std::vector<std::string> hinted_;
};

std::string numbered(std::size_t index)
{
    return "f" + std::to_string(1000 + index) + ".txt";
}

std::string bytesOf(const std::string& name)
{
    return "first line of " + name + "\r\n";
}

class SourcePrefetchTest : public ::testing::Test {
protected:
    MemoryDirectory directory{std::this_thread::get_id()};
    std::vector<std::string> names;
    std::vector<std::string_view> listed;
    std::unique_ptr<char[]> buffer{new char[bufferSize]};

    void addPlainFiles(std::size_t count)
    {
        for (std::size_t index = 0; index < count; ++index)
            add(numbered(index), {host::FileKind::regular, bytesOf(numbered(index))});
    }
    void add(const std::string& name, MemoryDirectory::Entry entry)
    {
        names.push_back(name);
        directory.add(name, std::move(entry));
    }
    std::unique_ptr<SourcePrefetch> start(unsigned threads, std::vector<host::FileFacts> written = {})
    {
        listed.assign(names.begin(), names.end());
        return std::make_unique<SourcePrefetch>(
            directory, directoryHandle, listed,
            SourcePrefetch::Rules{host::posixNameRules, std::move(written), bufferSize}, threads);
    }
    // Waits until the readers have read every name of `names` from index `from` up to the end of
    // the window of a turn of `turn`, where the readers stop and wait.
    void waitForReadersAt(std::size_t turn, std::size_t from = 0)
    {
        const std::size_t end = std::min(names.size(), turn + SourcePrefetch::filesAhead);
        for (std::size_t index = std::max(from, turn + SourcePrefetch::leastLead); index < end; ++index)
            directory.waitUntilRead(names[index]);
    }
    // Takes the names in order, from `first` on, in blocks of an eighth of the window, each once
    // the readers have read as far as they go: every name from `leastLead` on, apart from those
    // `expectedLeftOut`, is then handed over, with its bytes.
    void takeInOrder(SourcePrefetch& prefetch, std::size_t first, const std::set<std::string>& expectedLeftOut = {})
    {
        constexpr std::size_t block = SourcePrefetch::filesAhead / 8;
        ASSERT_EQ(first % block, 0u);
        for (std::size_t turn = first; turn < names.size(); turn += block) {
            waitForReadersAt(turn, first == 0 ? 0 : first + SourcePrefetch::leastLead);
            for (std::size_t index = turn; index < std::min(names.size(), turn + block); ++index) {
                const auto source = prefetch.take(names[index], buffer);
                if (index < first + SourcePrefetch::leastLead)
                    continue;
                if (expectedLeftOut.count(names[index])) {
                    EXPECT_FALSE(source) << names[index];
                    continue;
                }
                ASSERT_TRUE(source) << names[index];
                EXPECT_EQ(taken(*source), directory.bytesOf(names[index]));
                EXPECT_EQ(source->facts.inode, directory.factsOf(names[index]).inode);
            }
        }
    }
    std::string taken(const SourcePrefetch::Source& source) const { return std::string(buffer.get(), source.length); }
};

// A listing several windows long: each slot serves name after name, from one thread or several.
TEST_F(SourcePrefetchTest, HandsOverWhatTheReadersReadInTheListingsOrder)
{
    addPlainFiles(3 * SourcePrefetch::filesAhead + 5);
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        directory.forgetReads();
        const auto prefetch = start(threads);
        ASSERT_EQ(prefetch->readers(), threads);
        takeInOrder(*prefetch, 0);
    }
}

// The extraction leaves some listed names out (a directory, say): the names after them are still
// handed over; a name not among the next ones ends the reading ahead for the listing.
TEST_F(SourcePrefetchTest, NamesLeftOutArePassedAndAFarNameEndsTheReadingAhead)
{
    addPlainFiles(SourcePrefetch::filesAhead);
    const auto prefetch = start(2);
    waitForReadersAt(0);
    for (std::size_t index = SourcePrefetch::leastLead; index < 40; index += 3) {
        const auto source = prefetch->take(names[index], buffer);
        ASSERT_TRUE(source) << names[index];
        EXPECT_EQ(taken(*source), bytesOf(names[index]));
    }
    EXPECT_FALSE(prefetch->take("elsewhere.txt", buffer));
    EXPECT_FALSE(prefetch->take(names[41], buffer));
    EXPECT_FALSE(prefetch->take(names[50], buffer));
}

// What the run writes before a file's turn (an excerpt, its own files, standard output) and what
// opening could be noticed or lead elsewhere (a FIFO, a link, a second name) is never opened
// ahead; a file too large for the buffer is opened but left to the extraction.
TEST_F(SourcePrefetchTest, ReadsAheadOnlyFilesTheRunCannotHaveChangedBeforeTheirTurn)
{
    const std::vector<std::pair<std::string, MemoryDirectory::Entry>> odd = {
        {"a.txt.lns", {host::FileKind::regular, "excerpt\r\n"}},
        {"B.TXT.LNS", {host::FileKind::regular, "excerpt\r\n"}},
        {"topscan.out", {host::FileKind::regular, "summary\r\n"}},
        {"TOPSCAN.SNG", {host::FileKind::regular, "copy\r\n"}},
        {"link.txt", {host::FileKind::symbolicLink, ""}},
        {"fifo.txt", {host::FileKind::other, ""}},
        {"sub.txt", {host::FileKind::directory, ""}},
        {"second.txt", {host::FileKind::regular, "two names\r\n", 2}},
        {"output.txt", {host::FileKind::regular, "standard output\r\n"}},
        {"quote\".txt", {host::FileKind::regular, "quoted\r\n"}},
        {"big.txt", {host::FileKind::regular, std::string(bufferSize, 'x')}},
    };
    addPlainFiles(SourcePrefetch::leastLead);
    std::set<std::string> leftOut;
    for (const auto& [name, entry] : odd) {
        add(name, entry);
        leftOut.insert(name);
        add("plain-" + std::to_string(leftOut.size()) + ".txt", {host::FileKind::regular, bytesOf(name)});
    }
    const auto prefetch = start(3, {directory.factsOf("output.txt")});
    for (std::size_t index = SourcePrefetch::leastLead; index < names.size(); ++index) {
        if (!leftOut.count(names[index]))
            directory.waitUntilRead(names[index]);
    }
    for (std::size_t index = SourcePrefetch::leastLead; index < names.size(); ++index) {
        const auto source = prefetch->take(names[index], buffer);
        EXPECT_EQ(source.has_value(), !leftOut.count(names[index])) << names[index];
    }
    const std::set<std::string> opened = directory.openedByReaders();
    for (const auto& [name, entry] : odd) {
        if (name == "big.txt" || name == "output.txt")
            continue;
        EXPECT_EQ(opened.count(name), 0u) << name;
    }
}

// A name whose turn comes while a reader reads it is the extraction's to read: it does not wait,
// and the slot is free again once the reader is done, for the names after it.
TEST_F(SourcePrefetchTest, TheExtractionNeverWaitsForAReader)
{
    addPlainFiles(3 * SourcePrefetch::filesAhead);
    const std::size_t heldIndex = 10;
    directory.holdReadsOf(names[heldIndex]);
    const auto prefetch = start(1);
    directory.waitUntilReading(names[heldIndex]);
    for (std::size_t index = 0; index < heldIndex; ++index)
        prefetch->take(names[index], buffer);
    EXPECT_FALSE(prefetch->take(names[heldIndex], buffer));
    directory.letReadsGo();
    for (std::size_t index = heldIndex + 1; index < 16; ++index)
        prefetch->take(names[index], buffer);
    takeInOrder(*prefetch, 16);
}

// A reader stalled on a name the extraction has passed still holds that name's slot; the name a
// window later, which needs the slot, waits for it, so that no two reads ever share a slot and
// every file handed over holds its own bytes.
TEST_F(SourcePrefetchTest, AReaderStalledAWindowBehindKeepsItsSlotUntilItIsDone)
{
    addPlainFiles(4 * SourcePrefetch::filesAhead);
    const std::size_t heldIndex = 10;
    directory.holdReadsOf(names[heldIndex]);
    const auto prefetch = start(3);
    directory.waitUntilReading(names[heldIndex]);
    std::atomic<std::size_t> taken{0};
    std::thread extraction([&] {
        for (std::size_t index = 0; index < names.size(); ++index) {
            std::unique_ptr<char[]> own(new char[bufferSize]);
            if (const auto source = prefetch->take(names[index], own)) {
                EXPECT_EQ(std::string(own.get(), source->length), bytesOf(names[index])) << names[index];
            }
            taken.store(index + 1);
        }
    });
    // The extraction goes past the stalled name up to the one that needs its slot.
    while (taken.load() < heldIndex + SourcePrefetch::filesAhead)
        std::this_thread::yield();
    directory.letReadsGo();
    extraction.join();
    EXPECT_EQ(taken.load(), names.size());
}

// Readers waiting for the extraction to come nearer, or in the middle of a read, are stopped and
// waited for when the listing is left early (a break, a failure).
TEST_F(SourcePrefetchTest, LeavingTheListingEarlyStopsTheReaders)
{
    addPlainFiles(4 * SourcePrefetch::filesAhead);
    {
        const auto prefetch = start(3);
        directory.waitUntilRead(names[SourcePrefetch::filesAhead - 1]);
    }
    directory.holdReadsOf(names[20]);
    auto prefetch = start(2);
    directory.waitUntilReading(names[20]);
    std::thread leaving([&] { prefetch.reset(); });
    directory.letReadsGo();
    leaving.join();
}

// The hints of a cold cache are made by the readers, each one once, in the order handed over as
// far as one reader goes: also while the readers wait a window ahead of the extraction, and once
// they have read the listing's last name.
TEST_F(SourcePrefetchTest, TheReadersMakeTheHintsHandedOver)
{
    addPlainFiles(SourcePrefetch::filesAhead + 10);
    const auto prefetch = start(3);
    waitForReadersAt(0);
    const std::vector<std::string_view> far(listed.begin() + 20, listed.end());
    prefetch->hint(far);
    std::vector<std::string> hinted = directory.waitUntilHinted(far.size());
    EXPECT_EQ(std::set<std::string>(hinted.begin(), hinted.end()), std::set<std::string>(far.begin(), far.end()));
    EXPECT_EQ(hinted.size(), far.size());
    takeInOrder(*prefetch, 0);
    const std::vector<std::string_view> again(listed.begin(), listed.begin() + 3);
    prefetch->hint(again);
    hinted = directory.waitUntilHinted(far.size() + again.size());
    EXPECT_EQ(hinted.size(), far.size() + again.size());
}

// More hints than the queue holds push out the oldest; the readers stop with hints still waiting.
TEST_F(SourcePrefetchTest, AFullQueueOfHintsGivesUpItsOldest)
{
    addPlainFiles(SourcePrefetch::filesAhead);
    for (std::size_t index = 0; index < SourcePrefetch::hintsQueued + 40; ++index)
        names.push_back("hinted" + std::to_string(index));
    directory.holdReadsOf(numbered(SourcePrefetch::leastLead));
    const auto prefetch = start(1);
    directory.waitUntilReading(numbered(SourcePrefetch::leastLead));
    const std::vector<std::string_view> hints(listed.begin() + SourcePrefetch::filesAhead, listed.end());
    prefetch->hint(hints);
    directory.letReadsGo();
    const std::vector<std::string> hinted = directory.waitUntilHinted(SourcePrefetch::hintsQueued);
    EXPECT_EQ(std::vector<std::string>(hinted.begin(), hinted.begin() + SourcePrefetch::hintsQueued),
              std::vector<std::string>(hints.end() - SourcePrefetch::hintsQueued, hints.end()));
}

}  // namespace
}  // namespace topscan
