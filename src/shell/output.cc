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

// Looked at for every confirmation a copy writes, so eight bytes at a time (bench/micro_work.cc
// times it against a plain loop).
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

// A block of held lines is written once it reaches this size. Larger than a pipe's atomic write
// (4096 bytes): a write to a pipe without that much room then fills what room there is and waits
// for the rest, as single lines did, instead of waiting with the pipe part empty.
constexpr std::size_t heldBlockSize = 8192;

}  // namespace

void Output::holdStandardOutputLines()
{
    holding_ = !system::isTerminal(1);
    if (holding_)
        held_.reserve(heldBlockSize + 128);
}

void Output::writeHeldLines()
{
    if (held_.empty())
        return;
    system::writeAll(1, held_);
    held_.clear();
}

void Output::write(const CommandOutput& output, std::string_view bytes)
{
    writeMessages();
    if (output.fd == 1)
        writeHeldLines();
    if (auto written = system::writeAll(output.fd, bytes); !written)
        refuseWrite(written.error().code, output.name.empty() ? "Standardausgabe" : output.name);
}

void Output::writeTextLine(int fd, std::string_view text)
{
    // A line as it is (every confirmation "1 Datei(en) kopiert") is put together on the stack: a
    // copy per listed file should not cost a string on the heap.
    char shortLine[128];
    if (text.size() + texts::lineEnd.size() <= sizeof shortLine && !hasUpperHalfBytes(text)) {
        text.copy(shortLine, text.size());
        texts::lineEnd.copy(shortLine + text.size(), texts::lineEnd.size());
        const std::string_view line(shortLine, text.size() + texts::lineEnd.size());
        if (fd == 1 && holding_) {
            held_ += line;
            if (held_.size() >= heldBlockSize)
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

void Output::addMessage(std::string_view text)
{
    pendingMessages_ += text;
    pendingMessages_ += texts::lineEnd;
}

void Output::writeMessages()
{
    if (pendingMessages_.empty())
        return;
    // Standard error and output often go to the same place: what was said before goes first.
    writeHeldLines();
    system::writeAll(2, asShownOn(2, pendingMessages_));
    pendingMessages_.clear();
}

}  // namespace topscan::shell
