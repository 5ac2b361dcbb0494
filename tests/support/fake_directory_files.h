// Directory files that do nothing but record the hints asked of them: every other call fails, as
// a directory that holds nothing would answer. The hints of hintAhead are recorded as they come,
// with the moments they are started and stopped; a RecordedHints of the test's own stands for
// helpers given from elsewhere.
#pragma once

#include <string>
#include <vector>

#include "host/directory_files.h"

namespace topscan::testing {

class FakeDirectoryFiles : public host::DirectoryFiles {
public:
    // Hints recorded as "hint NAME" as they come, and "stop" when they go.
    class RecordedHints final : public host::HintsAhead {
    public:
        explicit RecordedHints(std::vector<std::string>& events) : events_(events) {}
        ~RecordedHints() override { events_.push_back("stop"); }
        void hint(std::span<const std::string_view> names) override
        {
            for (const std::string_view name : names)
                events_.push_back("hint " + std::string(name));
        }

    private:
        std::vector<std::string>& events_;
    };


    // What was asked, in its order: "start 7" (hints for directory 7), "hint NAME", "stop".
    std::vector<std::string> events;

    std::unique_ptr<host::HintsAhead> hintAhead(int directory, std::uint64_t length, std::size_t queued) override
    {
        events.push_back("start " + std::to_string(directory));
        lastLength = length;
        lastQueued = queued;
        return std::make_unique<RecordedHints>(events);
    }
    std::uint64_t lastLength = 0;
    std::size_t lastQueued = 0;

    // The names hinted, in their order, since the last look.
    std::vector<std::string> takeHinted()
    {
        std::vector<std::string> hinted;
        for (const std::string& event : events) {
            if (event.starts_with("hint "))
                hinted.push_back(event.substr(5));
        }
        events.clear();
        return hinted;
    }

    host::DirectAnswer openDirectory(const std::string&) override { return refused(); }
    host::DirectAnswer openForReading(int, const std::string&, host::LinkAtName) override { return refused(); }
    host::DirectAnswer openForComparing(int, const std::string&) override { return refused(); }
    host::DirectAnswer openForWritingOver(int, const std::string&) override { return refused(); }
    host::FactsAnswer facts(int) override { return {{}, refused()}; }
    host::FactsAnswer factsAt(int, const std::string&) override { return {{}, refused()}; }
    host::DirectAnswer readAt(int, std::span<char>, std::uint64_t) override { return refused(); }
    host::DirectAnswer writeAll(int, std::string_view) override { return refused(); }
    host::DirectAnswer cut(int, std::uint64_t) override { return refused(); }
    bool mayWrite(int, const std::string&) override { return false; }
    host::CopyMarks marksOfACopy(const host::CopyMarks& source, base::CommandTarget) override { return source; }
    host::CopyMarks marksOfFileWrittenNow(const host::FactsAnswer&, std::optional<std::uint32_t>) override { return {}; }
    host::DirectAnswer giveMarksBeforeBytes(int, const host::FileFacts*, const host::CopyMarks&) override
    {
        return refused();
    }
    host::DirectAnswer giveMarksAfterBytes(int, const host::CopyMarks&) override { return refused(); }
    host::DirectAnswer giveMarksOfKeptCopy(int, const host::FileFacts&, const host::CopyMarks&) override
    {
        return refused();
    }
    host::DirectAnswer makeCopy(int, const std::string&, std::string_view, const host::CopyMarks&) override
    {
        return refused();
    }
    bool isMissing(const host::DirectAnswer& answer) const override { return answer.error == ENOENT; }
    bool isNameTaken(const host::DirectAnswer& answer) const override { return answer.error == EEXIST; }
    bool reachesDirectoryAsWritten(std::string_view) const override { return true; }
    host::DirectAnswer remove(int, const std::string&) override { return refused(); }
    host::DirectAnswer close(int) override { return host::DirectAnswer::done(); }
    std::uint64_t fileSizeLimit() override { return UINT64_MAX; }

private:
    static host::DirectAnswer refused() { return {0, "fake", ENOENT}; }
};

}  // namespace topscan::testing
