/*
 * Joins a text and a name into one message.
 */
#include "shell/messages.h"

namespace topscan::shell::texts {

std::string naming(std::string_view text, std::string_view name)
{
    std::string out;
    out.reserve(text.size() + 3 + name.size());
    out += text;
    out += " - ";
    // A line feed in a name becomes "?"; the cast keeps bytes from 0x80 up from counting as
    // negative.
    for (char c : name)
        out += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    return out;
}

}  // namespace topscan::shell::texts
