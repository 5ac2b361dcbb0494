// Case in the DOS way: only the ASCII letters A to Z and a to z have a case. Every other byte,
// the code page's own letters such as "ä" among them, stays as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace topscan::base {

constexpr char asciiUpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char asciiLowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the two texts are the same but for the case of their ASCII letters.
constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiUpperCase(a[i]) != asciiUpperCase(b[i]))
            return false;
    }
    return true;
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

}  // namespace topscan::base
