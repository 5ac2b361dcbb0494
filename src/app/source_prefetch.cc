#include "app/source_prefetch.h"

#include <string>
#include <system_error>

#include "base/ascii_case.h"
#include "host/helper_threads.h"

namespace topscan {

namespace {

bool endsWithIgnoringCase(std::string_view name, std::string_view end)
{
    return name.size() >= end.size() && base::equalIgnoringAsciiCase(name.substr(name.size() - end.size()), end);
}

bool startsWithIgnoringCase(std::string_view name, std::string_view start)
{
    return name.size() >= start.size() && base::equalIgnoringAsciiCase(name.substr(0, start.size()), start);
}

}  // namespace

SourcePrefetch::SourcePrefetch(host::DirectoryFiles& files, int directory, std::span<const std::string_view> names,
                               Rules rules, unsigned threads)
    : files_(files), directory_(directory), names_(names), rules_(std::move(rules)), slots_(new Slot[filesAhead]),
      hints_(hintsQueued)
{
    for (std::size_t index = 0; index < filesAhead; ++index)
        slots_[index].tag.store(tag(index, open), std::memory_order_relaxed);
    if (names_.size() > mostNames)
        return;
    for (unsigned started = 0; started < threads; ++started) {
        try {
            readers_.push_back(host::startHelperThread([this] { readAhead(); }));
        } catch (const std::system_error&) {
            // Fewer readers read less ahead; the extraction reads the rest itself.
            break;
        }
    }
}

SourcePrefetch::~SourcePrefetch()
{
    stop();
}

void SourcePrefetch::stop()
{
    if ((turn_.fetch_or(stoppedBit, std::memory_order_seq_cst) & stoppedBit) != 0)
        return;
    wakeReaders(Waking::all);
    for (std::thread& reader : readers_)
        reader.join();
}

// Each reader takes the next name no reader has taken, once the extraction is near enough to it,
// and reads it unless the extraction took the name itself first. A reader waits before it takes a
// name, so whichever reader is woken can go on.
void SourcePrefetch::readAhead()
{
    for (;;) {
        if ((turn_.load(std::memory_order_seq_cst) & stoppedBit) != 0)
            return;
        for (std::size_t made = 0; made < hintsPerRead && hintNext(); ++made) {
        }
        std::size_t index = nextToRead_.load(std::memory_order_acquire);
        const std::uint32_t turn = turn_.load(std::memory_order_seq_cst);
        if ((turn & stoppedBit) != 0)
            return;
        // A reader past the listing's end stays for the hints until the readers are stopped.
        if (index >= names_.size() || index >= turn + filesAhead) {
            std::unique_lock lock(waiting_);
            readersWaiting_.fetch_add(1, std::memory_order_seq_cst);
            // Looked at again under the lock the waking takes, so that no wake is missed.
            while (turn_.load(std::memory_order_seq_cst) == turn && hintsWaiting_.load(std::memory_order_seq_cst) == 0)
                turnMoved_.wait(lock);
            readersWaiting_.fetch_sub(1, std::memory_order_seq_cst);
            continue;
        }
        // A reader that has fallen behind the extraction goes ahead of it again instead of
        // reading the name the extraction reads itself at the same time.
        const std::size_t next = std::max(index, std::size_t{turn} + leastLead);
        if (!nextToRead_.compare_exchange_weak(index, next + 1, std::memory_order_acq_rel))
            continue;
        if (next >= names_.size())
            continue;
        Slot& slot = slotOf(next);
        std::uint32_t seen = tag(next, open);
        // Not open for this name: the extraction has passed it, or the slot's reader of the name
        // before has not let go of it yet.
        if (!slot.tag.compare_exchange_strong(seen, tag(next, reading), std::memory_order_acq_rel))
            continue;
        const int opened = readInto(slot, names_[next]);
        seen = tag(next, reading);
        if (!slot.tag.compare_exchange_strong(seen, tag(next, read), std::memory_order_acq_rel)) {
            // Left to this reader by the extraction, which may be waiting for the slot by now.
            free(slot, next);
            { const std::lock_guard lock(waiting_); }
            slotFreed_.notify_all();
        }
        // Closed once the bytes are handed on: the extraction need not wait for the close.
        if (opened >= 0)
            files_.close(opened);
    }
}

void SourcePrefetch::hint(std::span<const std::string_view> names)
{
    if (names.empty() || readers_.empty())
        return;
    {
        const std::lock_guard lock(hintsLock_);
        std::size_t waiting = hintsWaiting_.load(std::memory_order_relaxed);
        for (const std::string_view name : names) {
            if (waiting == hints_.size()) {
                firstHint_ = (firstHint_ + 1) % hints_.size();
                --waiting;
            }
            hints_[(firstHint_ + waiting) % hints_.size()] = name;
            ++waiting;
        }
        hintsWaiting_.store(waiting, std::memory_order_seq_cst);
    }
    wakeReaders(Waking::all);
}

bool SourcePrefetch::hintNext()
{
    std::string_view name;
    {
        const std::lock_guard lock(hintsLock_);
        const std::size_t waiting = hintsWaiting_.load(std::memory_order_relaxed);
        if (waiting == 0)
            return false;
        name = hints_[firstHint_];
        firstHint_ = (firstHint_ + 1) % hints_.size();
        hintsWaiting_.store(waiting - 1, std::memory_order_seq_cst);
    }
    files_.hintReading(directory_, std::string(name), rules_.bufferSize);
    return true;
}

bool SourcePrefetch::admitted(std::string_view name) const
{
    if (host::faultOfListedName(name, rules_.names) != host::NameFault::none)
        return false;
    // An excerpt is written beside each source, and the program's own files in the current
    // directory: a name that could be one of them is read at its turn, after what the run may
    // have written to it by then.
    return !endsWithIgnoringCase(name, ".lns") && !startsWithIgnoringCase(name, "topscan.");
}

// The name is looked at before it is opened where that is needed for nothing but a regular file
// to be opened ahead of its turn: opening a FIFO or a device can itself be noticed by another
// program. Answers the handle opened, for the caller to close.
int SourcePrefetch::readInto(Slot& slot, std::string_view name)
{
    slot.usable = false;
    if (!admitted(name))
        return -1;
    const std::string bareName(name);
    if (!files_.opensOnlyFilesByName()) {
        const host::FactsAnswer found = files_.factsAt(directory_, bareName);
        if (!found.answer || found.facts.kind != host::FileKind::regular || found.facts.links != 1)
            return -1;
    }
    const host::DirectAnswer opened = files_.openForReading(directory_, bareName, host::LinkAtName::notFollowed);
    if (!opened)
        return -1;
    const int handle = static_cast<int>(opened.value);
    const host::FactsAnswer status = files_.facts(handle);
    bool usable = status.answer && status.facts.kind == host::FileKind::regular && status.facts.links == 1 &&
                  status.facts.size < rules_.bufferSize;
    for (const host::FileFacts& written : rules_.writtenAsItGoes)
        usable = usable && !status.facts.isSameFileAs(written);
    if (usable) {
        if (!slot.buffer)
            slot.buffer.reset(new char[rules_.bufferSize]);
        const host::DirectAnswer got = files_.readAt(handle, std::span<char>(slot.buffer.get(), rules_.bufferSize), 0);
        usable = got && static_cast<std::size_t>(got.value) < rules_.bufferSize;
        slot.length = usable ? static_cast<std::size_t>(got.value) : 0;
    }
    slot.facts = status.facts;
    slot.usable = usable;
    return handle;
}

void SourcePrefetch::free(Slot& slot, std::size_t index)
{
    slot.usable = false;
    slot.tag.store(tag(index + filesAhead, open), std::memory_order_release);
}

void SourcePrefetch::letGo(std::size_t index)
{
    Slot& slot = slotOf(index);
    std::uint32_t seen = slot.tag.load(std::memory_order_acquire);
    // The slot still serves the name `filesAhead` before this one, which the extraction left to
    // the reader still reading it: the reader lets go of it once done, and only then is the slot
    // this name's. Until then neither the extraction nor another reader may touch it.
    if ((seen >> 3) < index) {
        std::unique_lock lock(waiting_);
        while ((seen = slot.tag.load(std::memory_order_acquire)) >> 3 < index)
            slotFreed_.wait(lock);
    }
    // Passed before a reader came to it, no reader reads it any more; one reading it lets go of
    // the slot itself.
    if (seen == tag(index, open) && slot.tag.compare_exchange_strong(seen, tag(index, passed), std::memory_order_acq_rel))
        seen = tag(index, passed);
    if (seen == tag(index, reading) &&
        slot.tag.compare_exchange_strong(seen, tag(index, abandoned), std::memory_order_acq_rel))
        seen = tag(index, abandoned);
    if (seen != tag(index, abandoned))
        free(slot, index);
    const auto turn = static_cast<std::uint32_t>(index + 1);
    turn_.store(turn, std::memory_order_seq_cst);
    if (turn % (filesAhead / 8) == 0 && readersWaiting_.load(std::memory_order_seq_cst) > 0)
        wakeReaders(Waking::one);
}

void SourcePrefetch::wakeReaders(Waking waking)
{
    // Taken and given back: a reader that saw the old turn is then waiting, and is woken.
    { const std::lock_guard lock(waiting_); }
    if (waking == Waking::all)
        turnMoved_.notify_all();
    else
        turnMoved_.notify_one();
}

std::optional<SourcePrefetch::Source> SourcePrefetch::take(std::string_view bareName, std::unique_ptr<char[]>& buffer)
{
    if (lost_ || readers_.empty())
        return std::nullopt;
    // The extraction leaves some listed names out; the one at hand is one of those soon after.
    const std::size_t end = std::min(names_.size(), nextTurn_ + filesAhead);
    std::size_t index = nextTurn_;
    while (index < end && names_[index] != bareName)
        ++index;
    if (index == end) {
        lost_ = true;
        stop();
        return std::nullopt;
    }
    for (; nextTurn_ < index; ++nextTurn_)
        letGo(nextTurn_);
    Slot& slot = slotOf(index);
    const std::uint32_t seen = slot.tag.load(std::memory_order_acquire);
    std::optional<Source> source;
    if (seen == tag(index, read) && slot.usable) {
        buffer.swap(slot.buffer);
        source = Source{slot.facts, slot.length};
    }
    letGo(index);
    nextTurn_ = index + 1;
    return source;
}

}  // namespace topscan
