#include "shell/output.h"

#include "host/code_page.h"
#include "host/write_all-posix.h"
#include "shell/command_refusal.h"
#include "shell/messages.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace topscan::shell {

using host::writeAllBytes;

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
    if (!::isatty(fd))
        return false;
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry)
        environment.emplace_back(*entry);
    return host::localeUsesUtf8(environment);
}

}  // namespace

void writeOutput(const CommandOutput& output, std::string_view bytes)
{
    if (!writeAllBytes(output.fd, bytes))
        refuseCommand(message::naming(message::writeFault, output.name.empty() ? "Standardausgabe" : output.name));
}

void writeTextLine(int fd, std::string_view text)
{
    std::string line;
    if (hasUpperHalfBytes(text) && showsUtf8(fd))
        line = host::codePage437ToUtf8(text);
    else
        line = text;
    line += message::lineEnd;
    writeAllBytes(fd, line);
}

void writeMessage(std::string_view text)
{
    writeTextLine(2, text);
}

}  // namespace topscan::shell
