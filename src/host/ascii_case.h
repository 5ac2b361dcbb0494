// Case in the DOS way: only the ASCII letters A to Z and a to z have a case. Every other byte,
// the code page's own letters such as "ä" among them, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace topscan::host {

constexpr char asciiUpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char asciiLowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLowerCased(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = asciiLowerCase(c);
    return lowered;
}

inline std::string asciiUpperCased(std::string_view text)
{
    std::string uppered(text);
    for (char& c : uppered)
        c = asciiUpperCase(c);
    return uppered;
}

}  // namespace topscan::host
