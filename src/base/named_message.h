// A message that names what it is about, "TEXT - NAME", as the command interpreter writes its own:
// the program's own failures and the bundled interpreter's refusals use the one form.
#pragma once

#include <string>
#include <string_view>

namespace topscan::base {

// The name's control bytes are shown as "?", so that a message cannot move the cursor or ring
// the bell.
inline std::string namedMessage(std::string_view text, std::string_view name)
{
    std::string out;
    out.reserve(text.size() + 3 + name.size());
    out += text;
    out += " - ";
    for (char c : name)
        out += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    return out;
}

}  // namespace topscan::base
