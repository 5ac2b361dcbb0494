/*
 * Translates code page 437 bytes for output and tells from the environment whether the locale uses
 * UTF-8. Both translations share one loop, which looks up each byte from 128 on in a fixed table
 * and hands the code point to a small function that appends it in the target encoding. The locale
 * test is separate and works on "NAME=value" entries.
 */
#include "base/code_page.h"

#include "base/ascii_case.h"

#include <array>
#include <cstdint>

namespace topscan::base {

namespace {

// Unicode code points of the bytes 128 to 255.
constexpr std::array<std::uint16_t, 128> upperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Writes two or three bytes. There is no one-byte form because the table holds no code point below
// 0xA0, and 16 bits never need a fourth byte.
void appendUtf8(std::string& out, std::uint16_t codePoint)
{
    if (codePoint < 0x800) {
        // 0x00E4 becomes C3 here and A4 from the shared last line.
        out += static_cast<char>(0xC0 | (codePoint >> 6));
    } else {
        // 0x2592 becomes E2 96 92: the top 4 bits, the middle 6 and the low 6.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
}

// The bytes below 128 stay as they are; `append` writes each upper-half byte's code point in the
// form wanted.
template <typename AppendCodePoint>
std::string withUpperHalfAs(std::string_view bytes, AppendCodePoint append)
{
    std::string out;
    // Exact for Latin-1; UTF-8 output outgrows it when upper-half bytes occur, and the string then
    // reallocates.
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Where char is signed, 0x84 would be negative and pass as below 0x80; unsigned, it
        // selects table entry 4, 0x00E4.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            append(out, upperHalf[byte - 0x80]);
    }
    return out;
}

// The "=" must follow the name directly, so "LANG" does not match "LANGUAGE=de". An unset variable
// and an empty one both give an empty view; otherwise the view points into the environment's
// strings and must not outlive them.
std::string_view variable(const std::vector<std::string>& environment, std::string_view name)
{
    for (const auto& entry : environment) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
            return std::string_view(entry).substr(name.size() + 1);
    }
    return {};
}

bool mentionsUtf8(std::string_view locale)
{
    // With hyphens dropped and letters lowered, "de_DE.UTF-8" and "de_DE.utf8" both contain
    // "utf8".
    std::string lowered;
    for (char c : locale) {
        if (c != '-')
            lowered += asciiLowerCase(c);
    }
    return lowered.find("utf8") != std::string::npos;
}

}  // namespace

std::string codePage437ToUtf8(std::string_view bytes)
{
    return withUpperHalfAs(bytes, [](std::string& out, std::uint16_t codePoint) { appendUtf8(out, codePoint); });
}

std::string codePage437ToLatin1(std::string_view bytes)
{
    return withUpperHalfAs(bytes, [](std::string& out, std::uint16_t codePoint) {
        // Latin-1 bytes equal the first 256 code points, so the value is the byte itself.
        out += codePoint < 0x100 ? static_cast<char>(codePoint) : '?';
    });
}

bool localeUsesUtf8(const std::vector<std::string>& environment)
{
    for (std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        auto value = variable(environment, name);
        // The first non-empty variable decides even when its answer is no: LC_ALL=C overrides a
        // LANG that names UTF-8.
        if (!value.empty())
            return mentionsUtf8(value);
    }
    return false;
}

}  // namespace topscan::base
