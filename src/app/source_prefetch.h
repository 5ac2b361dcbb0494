// The sources of a listing read on helper threads ahead of their turn, so that the system's work
// of opening and reading them goes on beside the extraction's: where the page cache holds the
// files that work is most of a run, and where it does not, several reads wait for the disk at
// once. Only reading is done ahead; everything written keeps the listing's order.
//
// A file is read ahead only where its bytes cannot depend on what the run writes before its turn:
// a plain regular file with one name, reached without a link, that is neither standard output's
// file nor could be a file the run writes (an excerpt, a name of the program's own). Anything else,
// and any file whose reading fails, is left for the extraction to read itself at its turn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "host/directory_files.h"
#include "host/name_rules.h"

namespace topscan {

// It also makes the hints of a cold cache (host::HintsAhead) on the same threads: a reader makes
// the hints waiting, a few at a time, before it reads its next name, so that the files further
// ahead than it reads are already on their way from the disk, their inodes and bytes alike.
class SourcePrefetch final : public host::HintsAhead {
public:
    struct Rules {
        host::NameRules names;
        // The regular files standard output and standard error go to: the run writes them as it
        // goes.
        std::vector<host::FileFacts> writtenAsItGoes;
        std::size_t bufferSize;  // a source that fills it is left to the extraction
    };

    // Worth its threads only for a listing of at least this many names.
    static constexpr std::size_t fewestNames = 64;
    // How many files the readers may be ahead of the extraction.
    static constexpr std::size_t filesAhead = 64;
    // How far ahead of the extraction a reader starts on a name at least.
    static constexpr std::size_t leastLead = 4;

    // Starts up to `threads` readers over `names`, the bare names of a listing in `directory`,
    // which stay valid until this is gone. Fewer or none where the system refuses threads.
    SourcePrefetch(host::DirectoryFiles&, int directory, std::span<const std::string_view> names, Rules,
                   unsigned threads);
    // Stops the readers and waits for them.
    ~SourcePrefetch() override;
    SourcePrefetch(const SourcePrefetch&) = delete;
    SourcePrefetch& operator=(const SourcePrefetch&) = delete;

    struct Source {
        host::FileFacts facts;
        std::size_t length;
    };
    // The listed file `bareName` has its turn: where a reader has read it, its bytes are swapped
    // into `buffer` (of the buffer size) and its facts answered. None when the extraction reads it
    // itself; once a name is not the listing's next one or one soon after it, always none.
    std::optional<Source> take(std::string_view bareName, std::unique_ptr<char[]>& buffer);

    unsigned readers() const { return static_cast<unsigned>(readers_.size()); }

    // The names wait for a reader to hint them (as DirectoryFiles::hintReading does), in their
    // order; the oldest give way to newer ones once `hintsQueued` wait.
    void hint(std::span<const std::string_view> names) override;
    static constexpr std::size_t hintsQueued = 128;
    // How many hints a reader makes at most before it reads its next name.
    static constexpr std::size_t hintsPerRead = 8;

private:
    // A slot's tag holds the index of the listed name it is for and its state, so that a reader
    // never takes a slot before the extraction has let go of the name that had it before. The
    // extraction never waits for a reader: a name whose turn comes while it is being read is read
    // by the extraction too, and the slot is `abandoned` to the reader, which lets go of it; only
    // a reader stalled on a name `filesAhead` behind, whose slot the next name needs, is waited
    // for.
    enum State : std::uint32_t { open = 0, reading = 1, read = 2, abandoned = 3, passed = 4 };
    // Set in the turn when the readers are stopped, so that every wait ends.
    static constexpr std::uint32_t stoppedBit = std::uint32_t{1} << 31;
    static constexpr std::size_t mostNames = std::size_t{1} << 28;
    static std::uint32_t tag(std::size_t index, State state)
    {
        return static_cast<std::uint32_t>(index << 3) | state;
    }

    struct Slot {
        std::atomic<std::uint32_t> tag{0};
        bool usable = false;  // read: the bytes and facts below are the file's
        host::FileFacts facts;
        std::size_t length = 0;
        std::unique_ptr<char[]> buffer;
    };

    void readAhead();
    // Makes the oldest hint waiting; false when none waits.
    bool hintNext();
    int readInto(Slot&, std::string_view name);
    bool admitted(std::string_view name) const;
    // The extraction is done with the name at `index`: its slot is free for the name `filesAhead`
    // further on, now or, where a reader still reads it, once the reader is done.
    void letGo(std::size_t index);
    void free(Slot&, std::size_t index);
    Slot& slotOf(std::size_t index) { return slots_[index % filesAhead]; }
    void stop();
    enum class Waking { one, all };
    void wakeReaders(Waking);

    host::DirectoryFiles& files_;
    const int directory_;
    const std::span<const std::string_view> names_;
    const Rules rules_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<std::size_t> nextToRead_{0};
    // The index of the listed name whose turn comes next, as the readers see it: a reader waits
    // while its name is `filesAhead` or more beyond it. A waiting reader is woken each time an
    // eighth of the slots has come free, so that the extraction does not wake one for every file;
    // a reader that keeps up never waits.
    std::atomic<std::uint32_t> turn_{0};
    std::atomic<unsigned> readersWaiting_{0};
    std::mutex waiting_;
    std::condition_variable turnMoved_;
    std::condition_variable slotFreed_;
    // The hints waiting, a ring of `hintsQueued` names.
    std::mutex hintsLock_;
    std::vector<std::string_view> hints_;
    std::size_t firstHint_ = 0;
    std::atomic<std::size_t> hintsWaiting_{0};
    std::size_t nextTurn_ = 0;  // the index of the listed name whose turn comes next
    bool lost_ = false;
    std::vector<std::thread> readers_;
};

}  // namespace topscan
