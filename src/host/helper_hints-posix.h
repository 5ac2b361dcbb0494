// The hints for files ahead of their turn made by a few helper threads: each hint waits for the
// disk itself (the look at the name and the opening need the file's directory block and inode,
// which a cold cache reads synchronously), so one thread would serialise exactly the reads that
// are to overlap. The helpers take the names in the order they are handed over and hold each
// file's descriptor only for the moment of its hint; they see no signal, and their owner joins
// them when it goes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "host/directory_files.h"

namespace topscan::host {

class HelperHints final : public HintsAhead {
public:
    static constexpr std::size_t helperCount = 4;

    // Null when no helper can be made, or when the descriptors the helpers hold for a moment could
    // take one the program itself would open: the process may open too few more, or cannot tell.
    static std::unique_ptr<HintsAhead> start(DirectoryFiles& files, int directory, std::uint64_t length,
                                             std::size_t queued);
    // Hints not yet begun are dropped; returns once every helper has ended.
    ~HelperHints() override;
    HelperHints(const HelperHints&) = delete;
    HelperHints& operator=(const HelperHints&) = delete;

    void hint(std::span<const std::string_view> names) override;

private:
    HelperHints(DirectoryFiles& files, int directory, std::uint64_t length, std::size_t queued);
    void work();
    void stop();

    DirectoryFiles& files_;
    const int directory_;
    const std::uint64_t length_;
    std::mutex mutex_;
    std::condition_variable namesWaiting_;
    // The names not yet taken, a ring of fixed size: the oldest is dropped for a new one when full.
    std::vector<std::string_view> queue_;
    std::size_t first_ = 0;
    std::size_t waiting_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace topscan::host
