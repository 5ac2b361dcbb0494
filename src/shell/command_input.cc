#include "shell/command_input.h"

#include "base/ascii_case.h"
#include "shell/command_line.h"
#include "shell/interruption.h"
#include "shell/session.h"
#include "shell/system_calls-posix.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

namespace topscan::shell {

namespace {

// Reads standard input in blocks; nothing else in the process reads it meanwhile.
class LineReader {
public:
    // Nullopt at the end of the input. A break while waiting drops the partial line.
    std::optional<std::string> next()
    {
        while (true) {
            std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            if (atEnd_) {
                if (pending_.empty())
                    return std::nullopt;
                return std::exchange(pending_, std::string());
            }
            char block[4096];
            auto got = system::read(0, block, system::WhenInterrupted::giveBack);
            if (!got && got.error().code == EINTR) {
                if (!interruptionRequested.load(std::memory_order_relaxed))
                    continue;  // another signal: keep waiting for the line
                pending_.clear();
                return std::string();
            }
            if (!got || got.value() == 0)
                atEnd_ = true;
            else
                pending_.append(block, got.value());
        }
    }

private:
    std::string pending_;
    bool atEnd_ = false;
};

bool isExitCommand(const std::string& line)
{
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos)
        return false;
    std::size_t end = line.find_first_of(" \t", start);
    return base::asciiLowerCased(line.substr(start, end == std::string::npos ? end : end - start)) == "exit";
}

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
        if (isExitCommand(*line))
            break;
        if (!line->empty())
            status = runLine(session, *line);
        if (endRequested.load(std::memory_order_relaxed))
            break;
        interruptionRequested.store(false, std::memory_order_relaxed);
        if (interactive)
            session.output.writeTextLine(1, "");
    }
    return status;
}

}  // namespace topscan::shell
