#include "host/helper_hints-posix.h"

#include <string>
#include <system_error>

#include "host/helper_threads.h"
#include "host/system_calls-posix.h"

namespace topscan::host {

namespace {

// Descriptors the program may still open itself while the helpers hold theirs: its own files, the
// directories and a command's, with room to spare.
constexpr std::uint64_t descriptorsKeptFree = 64;

bool roomForHelpersDescriptors()
{
    const Result<std::uint64_t> open = posix::openDescriptorCount();
    if (!open)
        return false;
    const std::uint64_t limit = posix::descriptorLimit();
    return limit > open.value() && limit - open.value() >= descriptorsKeptFree + HelperHints::helperCount;
}

}  // namespace

std::unique_ptr<HintsAhead> HelperHints::start(DirectoryFiles& files, int directory, std::uint64_t length,
                                               std::size_t queued)
{
    if (queued == 0 || !roomForHelpersDescriptors())
        return nullptr;
    std::unique_ptr<HelperHints> hints(new HelperHints(files, directory, length, queued));
    for (std::size_t made = 0; made < helperCount; ++made) {
        try {
            hints->helpers_.push_back(startHelperThread([raw = hints.get()] { raw->work(); }));
        } catch (const std::system_error&) {
            // The system makes no more threads: the helpers made so far do the hints.
            break;
        }
    }
    if (hints->helpers_.empty())
        return nullptr;
    return hints;
}

HelperHints::HelperHints(DirectoryFiles& files, int directory, std::uint64_t length, std::size_t queued)
    : files_(files), directory_(directory), length_(length), queue_(queued)
{
    helpers_.reserve(helperCount);
}

HelperHints::~HelperHints()
{
    stop();
}

void HelperHints::stop()
{
    {
        const std::lock_guard<std::mutex> held(mutex_);
        stopping_ = true;
    }
    namesWaiting_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void HelperHints::hint(std::span<const std::string_view> names)
{
    if (names.empty())
        return;
    {
        const std::lock_guard<std::mutex> held(mutex_);
        for (const std::string_view name : names) {
            if (waiting_ == queue_.size()) {
                first_ = (first_ + 1) % queue_.size();
                --waiting_;
            }
            queue_[(first_ + waiting_) % queue_.size()] = name;
            ++waiting_;
        }
    }
    // One wake-up for the whole batch: the helpers take its names one by one.
    namesWaiting_.notify_all();
}

void HelperHints::work()
{
    std::string name;
    std::string_view next;
    for (;;) {
        {
            std::unique_lock<std::mutex> held(mutex_);
            namesWaiting_.wait(held, [this] { return stopping_ || waiting_ > 0; });
            if (stopping_)
                return;
            next = queue_[first_];
            first_ = (first_ + 1) % queue_.size();
            --waiting_;
        }
        // A helper that cannot go on (no memory for a name) ends: the hints are only hints.
        try {
            name.assign(next);
            files_.hintReading(directory_, name, length_);
        } catch (...) {
            return;
        }
    }
}

}  // namespace topscan::host
