// One key as a terminal sends it: a single byte, a UTF-8 character, or an escape sequence (the
// arrows, the function keys, Alt with a key). A wait for a key consumes the whole of it, so that
// the rest is not left over to be read as keys of their own.
#pragma once

#include <string_view>

namespace topscan::host {

// Whether `bytes` (non-empty) hold at least one whole key. A lone escape byte is the Esc key.
bool keyIsComplete(std::string_view bytes);

}  // namespace topscan::host
