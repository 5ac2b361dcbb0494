#include "host/terminal_key-posix.h"

#include <cstddef>

namespace topscan::host {

namespace {
constexpr unsigned char escape = 0x1B;

std::size_t utf8Length(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}
}  // namespace

bool keyIsComplete(std::string_view bytes)
{
    if (bytes.empty())
        return false;
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first != escape)
        return bytes.size() >= utf8Length(first);
    if (bytes.size() == 1)
        return true;
    if (bytes[1] == '[') {
        // A control sequence ends with its final byte, 0x40 to 0x7E, after any parameters.
        for (std::size_t at = 2; at < bytes.size(); ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte >= 0x40 && byte <= 0x7E)
                return true;
        }
        return false;
    }
    if (bytes[1] == 'O')
        return bytes.size() >= 3;  // SS3: one more byte names the key
    return true;  // Alt with a key
}

}  // namespace topscan::host
