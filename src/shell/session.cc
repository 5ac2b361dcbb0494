#include "shell/session.h"

#include "shell/command_line.h"
#include "shell/interpreter.h"
#include "shell/interruption.h"
#include "shell/output.h"

#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <unistd.h>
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
            ssize_t got = ::read(0, block, sizeof block);
            if (got < 0 && errno == EINTR) {
                pending_.clear();
                return std::string();
            }
            if (got <= 0)
                atEnd_ = true;
            else
                pending_.append(block, static_cast<std::size_t>(got));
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
    return lowerCased(line.substr(start, end == std::string::npos ? end : end - start)) == "exit";
}

void showPrompt()
{
    char directory[PATH_MAX];
    std::string prompt = ::getcwd(directory, sizeof directory) ? directory : "";
    prompt += '>';
    ssize_t ignored = ::write(1, prompt.data(), prompt.size());
    (void)ignored;
}

}  // namespace

int runSession()
{
    bool interactive = ::isatty(0);
    LineReader reader;
    int status = 0;
    while (true) {
        if (interactive)
            showPrompt();
        auto line = reader.next();
        if (!line)
            break;
        if (isExitCommand(*line))
            break;
        if (!line->empty())
            status = runCommandText(*line);
        interruptionRequested.store(false, std::memory_order_relaxed);
        if (interactive)
            writeTextLine(1, "");
    }
    return status;
}

}  // namespace topscan::shell
