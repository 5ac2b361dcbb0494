#include "shell/output.h"

#include "base/code_page.h"
#include "host/process_environment-posix.h"
#include "shell/command_refusal.h"
#include "shell/messages.h"
#include "shell/system_calls-posix.h"

#include <cstdint>
#include <cstring>

namespace topscan::shell {

namespace {

// Looked at for every confirmation a copy writes, so eight bytes at a time.
bool hasUpperHalfBytes(std::string_view text)
{
    constexpr std::uint64_t upperHalfBits = 0x8080808080808080u;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, text.data() + at, 8);
        if (eight & upperHalfBits)
            return true;
    }
    for (; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) >= 0x80)
            return true;
    }
    return false;
}

// Asked only for texts that would look different, so a plain confirmation costs no extra call.
bool showsUtf8(int fd)
{
    return system::isTerminal(fd) && base::localeUsesUtf8(host::processEnvironment());
}

// The bytes to write for `text`: as they are, or converted to UTF-8 for a terminal that shows it.
std::string asShownOn(int fd, std::string_view text)
{
    if (hasUpperHalfBytes(text) && showsUtf8(fd))
        return base::codePage437ToUtf8(text);
    return std::string(text);
}

std::string& pendingMessages()
{
    static std::string messages;
    return messages;
}

// A block of held lines is written once it reaches this size. Larger than a pipe's atomic write
// (4096 bytes): a write to a pipe without that much room then fills what room there is and waits
// for the rest, as single lines did, instead of waiting with the pipe part empty.
constexpr std::size_t heldBlockSize = 8192;

struct HeldLines {
    bool holding = false;
    std::string bytes;
};

HeldLines& heldLines()
{
    static HeldLines held;
    return held;
}

}  // namespace

void holdStandardOutputLines()
{
    HeldLines& held = heldLines();
    held.holding = !system::isTerminal(1);
    if (held.holding)
        held.bytes.reserve(heldBlockSize + 128);
}

void writeHeldLines()
{
    HeldLines& held = heldLines();
    if (held.bytes.empty())
        return;
    system::writeAll(1, held.bytes);
    held.bytes.clear();
}

void writeOutput(const CommandOutput& output, std::string_view bytes)
{
    writeMessages();
    if (output.fd == 1)
        writeHeldLines();
    if (!system::writeAll(output.fd, bytes))
        refuseCommand(texts::naming(texts::writeFault, output.name.empty() ? "Standardausgabe" : output.name));
}

void writeTextLine(int fd, std::string_view text)
{
    // A line as it is (every confirmation "1 Datei(en) kopiert") is put together on the stack: a
    // copy per listed file should not cost a string on the heap.
    char shortLine[128];
    if (text.size() + texts::lineEnd.size() <= sizeof shortLine && !hasUpperHalfBytes(text)) {
        text.copy(shortLine, text.size());
        texts::lineEnd.copy(shortLine + text.size(), texts::lineEnd.size());
        const std::string_view line(shortLine, text.size() + texts::lineEnd.size());
        if (HeldLines& held = heldLines(); fd == 1 && held.holding) {
            held.bytes += line;
            if (held.bytes.size() >= heldBlockSize)
                writeHeldLines();
            return;
        }
        system::writeAll(fd, line);
        return;
    }
    if (fd == 1)
        writeHeldLines();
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
    // Standard error and output often go to the same place: what was said before goes first.
    writeHeldLines();
    system::writeAll(2, asShownOn(2, messages));
    messages.clear();
}

}  // namespace topscan::shell
