#include "shell/output.h"

#include "host/code_page.h"
#include "host/process_environment-posix.h"
#include "shell/command_refusal.h"
#include "shell/messages.h"
#include "shell/system_calls-posix.h"

namespace topscan::shell {

namespace {

bool hasUpperHalfBytes(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

// Asked only for texts that would look different, so a plain confirmation costs no extra call.
bool showsUtf8(int fd)
{
    return system::isTerminal(fd) && host::localeUsesUtf8(host::processEnvironment());
}

// The bytes to write for `text`: as they are, or converted to UTF-8 for a terminal that shows it.
std::string asShownOn(int fd, std::string_view text)
{
    if (hasUpperHalfBytes(text) && showsUtf8(fd))
        return host::codePage437ToUtf8(text);
    return std::string(text);
}

std::string& pendingMessages()
{
    static std::string messages;
    return messages;
}

}  // namespace

void writeOutput(const CommandOutput& output, std::string_view bytes)
{
    writeMessages();
    if (!system::writeAll(output.fd, bytes))
        refuseCommand(texts::naming(texts::writeFault, output.name.empty() ? "Standardausgabe" : output.name));
}

void writeTextLine(int fd, std::string_view text)
{
    std::string line = asShownOn(fd, text);
    line += texts::lineEnd;
    system::writeAll(fd, line);
}

void addMessage(std::string_view text)
{
    std::string& messages = pendingMessages();
    messages += text;
    messages += texts::lineEnd;
}

void writeMessages()
{
    std::string& messages = pendingMessages();
    if (messages.empty())
        return;
    system::writeAll(2, asShownOn(2, messages));
    messages.clear();
}

}  // namespace topscan::shell
