// What every fuzz target does when the program and its model disagree: it names the property,
// shows both sides with every byte visible, and aborts, so that libFuzzer keeps the input as a
// crash file that reproduces the disagreement.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace topscan::fuzz {

// Printable ASCII as it is, everything else as \xNN, so that CR, LF and NUL show; a run of
// more than 8 equal bytes as the byte and {count}, so that a long line stays readable.
inline std::string visible(std::string_view bytes)
{
    std::string shown = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 32 && byte < 127 && byte != '"' && byte != '\\' && byte != '{') {
            shown += bytes[i];
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
        std::size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i])
            ++run;
        if (run > 8) {
            shown += "{" + std::to_string(run) + "}";
            i += run;
        } else {
            ++i;
        }
    }
    return shown + "\"";
}

[[noreturn]] inline void disagree(const char* property, std::string_view input, const std::string& program,
                                  const std::string& model)
{
    std::fprintf(stderr, "\nproperty broken: %s\n  input:   %s\n  program: %s\n  model:   %s\n", property,
                 visible(input).c_str(), program.c_str(), model.c_str());
    std::abort();
}

inline void expectSame(const char* property, std::string_view input, const std::string& program,
                       const std::string& model)
{
    if (program != model)
        disagree(property, input, program, model);
}

}  // namespace topscan::fuzz
