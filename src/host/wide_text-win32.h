// Windows speaks UTF-16; the program speaks bytes of a code page. Names, paths, the command line,
// the environment and the command lines handed to the interpreter go through the code page in
// which cmd.exe writes what its dir lists, so that a listed name goes back to cmd as the
// characters it listed: the console's output code page (437 or 850 as a rule, or whatever
// "chcp" set), or the ANSI code page (1252 as a rule) when the program has no console, where
// cmd, started without one too, writes in that. The program's own texts, which are code page 437
// whatever this code page is, are shown on a console through code page 437.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace topscan::host {

enum class CodePage : unsigned { dos437 = 437 };

// The code page names travel in between the program and its interpreter, as things stand now.
CodePage namesCodePage();
// Whether the program has a console, which the interpreters it starts then share.
bool hasConsole();

std::wstring toWide(std::string_view bytes, CodePage = namesCodePage());
// Never a letter that merely looks alike ("a" for "\u0101"): a character the code page cannot hold
// becomes "?", which no file name holds on Windows.
std::string fromWide(std::wstring_view text, CodePage = namesCodePage());
// The bytes of `text` when the code page holds every one of its characters.
std::optional<std::string> exactlyFromWide(std::wstring_view text, CodePage = namesCodePage());

}  // namespace topscan::host
