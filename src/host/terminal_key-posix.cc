#include "host/terminal_key-posix.h"

#include <cstddef>

namespace topscan::host {

namespace {
constexpr unsigned char escape = 0x1B;

// The bytes of a UTF-8 character with this lead byte; 1 for a byte that leads none.
std::size_t utf8Length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// One character, not an escape sequence.
KeyProgress characterProgress(std::string_view bytes, KeyEncoding encoding)
{
    if (encoding != KeyEncoding::utf8)
        return KeyProgress::complete;
    const std::size_t length = utf8Length(static_cast<unsigned char>(bytes[0]));
    for (std::size_t at = 1; at < bytes.size(); ++at) {
        // A byte that cannot continue the character ends it; it belongs to the next key.
        if (!isContinuation(static_cast<unsigned char>(bytes[at])))
            return KeyProgress::complete;
    }
    return bytes.size() >= length ? KeyProgress::complete : KeyProgress::wantsMore;
}
}  // namespace

KeyProgress keyProgress(std::string_view bytes, KeyEncoding encoding)
{
    if (static_cast<unsigned char>(bytes[0]) != escape)
        return characterProgress(bytes, encoding);
    if (bytes.size() == 1)
        return KeyProgress::completeUnlessMoreFollows;
    if (bytes[1] == '[') {
        // A control sequence ends with its final byte, 0x40 to 0x7E, after any parameters.
        for (std::size_t at = 2; at < bytes.size(); ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte >= 0x40 && byte <= 0x7E)
                return KeyProgress::complete;
        }
        return KeyProgress::wantsMore;
    }
    if (bytes[1] == 'O')
        return bytes.size() >= 3 ? KeyProgress::complete : KeyProgress::wantsMore;  // SS3: one more byte names the key
    return characterProgress(bytes.substr(1), encoding);  // Alt with a key
}

}  // namespace topscan::host
