#include "shell/command_input.h"

#include "shell/command_line.h"
#include "shell/interruption.h"
#include "shell/messages.h"
#include "shell/session.h"
#include "shell/system_calls-posix.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace topscan::shell {

namespace {

// The longest command line taken; a longer one is read to its end and refused.
constexpr std::size_t longestLine = std::size_t{1} << 20;

struct InputLine {
    std::string text;
    bool tooLong = false;
};

// Reads standard input in blocks; nothing else in the process reads it meanwhile. Every byte is
// looked at once, however long the line it belongs to, and a line over the limit is dropped as it
// is read, so neither time nor memory grows faster than the input.
class LineReader {
public:
    // Nullopt at the end of the input. A break while waiting drops the partial line.
    std::optional<InputLine> next()
    {
        while (true) {
            if (std::optional<InputLine> line = takeLine())
                return line;
            if (atEnd_) {
                if (skipping_) {
                    skipping_ = false;
                    return InputLine{{}, true};
                }
                dropTakenLines();
                if (pending_.empty())
                    return std::nullopt;
                InputLine last{std::exchange(pending_, std::string()), false};
                forgetPending();
                if (!last.text.empty() && last.text.back() == '\r')
                    last.text.pop_back();
                return last;
            }
            if (!block_)
                block_.reset(new char[blockSize]);
            auto got = system::read(0, std::span<char>(block_.get(), blockSize), system::WhenInterrupted::giveBack);
            if (!got && got.error().code == EINTR) {
                if (!interruptionRequested.load(std::memory_order_relaxed))
                    continue;  // another signal: keep waiting for the line
                forgetPending();
                skipping_ = false;
                return InputLine{};
            }
            if (!got || got.value() == 0) {
                atEnd_ = true;
            } else {
                dropTakenLines();
                pending_.append(block_.get(), got.value());
            }
        }
    }

private:
    static constexpr std::size_t blockSize = std::size_t{64} << 10;

    // The first whole line of what was read, if there is one. The search goes on where the one
    // before stopped.
    std::optional<InputLine> takeLine()
    {
        const std::size_t end = pending_.find('\n', searched_);
        if (end == std::string::npos) {
            searched_ = pending_.size();
            // One byte more than the limit may still be the CR of the line end.
            if (skipping_ || pending_.size() - start_ > longestLine + 1) {
                skipping_ = true;
                forgetPending();
            }
            return std::nullopt;
        }
        InputLine line;
        std::size_t length = end - start_;
        if (length > 0 && pending_[end - 1] == '\r')
            --length;
        if (skipping_ || length > longestLine) {
            line.tooLong = true;
            skipping_ = false;
        } else {
            line.text.assign(pending_, start_, length);
        }
        start_ = end + 1;
        searched_ = start_;
        return line;
    }

    void forgetPending()
    {
        pending_.clear();
        start_ = 0;
        searched_ = 0;
    }

    // What the lines taken left, moved to the front once before more is read: each byte moves at
    // most once.
    void dropTakenLines()
    {
        pending_.erase(0, start_);
        searched_ -= start_;
        start_ = 0;
    }

    std::string pending_;
    std::size_t start_ = 0;     // where the first line not taken yet begins
    std::size_t searched_ = 0;  // up to here pending_ is known to hold no line end
    bool skipping_ = false;     // the line being read is over the limit: its bytes are dropped
    bool atEnd_ = false;
    std::unique_ptr<char[]> block_;
};

void showPrompt()
{
    std::string prompt = system::currentDirectory() + '>';
    system::writeAll(1, prompt);
}

}  // namespace

int runCommandsFromInput(Session& session, LineRunner runLine)
{
    bool interactive = system::isTerminal(0);
    LineReader reader;
    int status = 0;
    while (true) {
        if (interactive)
            showPrompt();
        auto line = reader.next();
        if (!line || endRequested.load(std::memory_order_relaxed))
            break;
        if (line->tooLong) {
            session.output.addMessage(texts::syntaxError);
            session.output.writeMessages();
            status = 1;
        } else if (!line->text.empty()) {
            const int lineStatus = runLine(session, line->text);
            if (session.exitRequested)
                return session.exitStatus.value_or(status);
            status = lineStatus;
        }
        if (endRequested.load(std::memory_order_relaxed))
            break;
        interruptionRequested.store(false, std::memory_order_relaxed);
        if (interactive)
            session.output.writeTextLine(1, "");
    }
    return status;
}

}  // namespace topscan::shell
