// One key as a terminal sends it: a single byte, a character of the terminal's encoding, or an
// escape sequence (the arrows, the function keys, Alt with a key). A wait for a key consumes the
// whole of it and nothing after it, so that neither the rest of the key nor the keys behind it
// are left over or lost.
#pragma once

#include <string_view>

namespace topscan::host {

// How the terminal sends the characters beyond ASCII, as its locale says: one byte each, or
// UTF-8. Only a UTF-8 terminal sends a character as several bytes.
enum class KeyEncoding { singleBytes, utf8 };

// What the bytes read so far of one key say of the next byte.
enum class KeyProgress {
    complete,                   // the key is whole: the next byte is another key's
    wantsMore,                  // a sequence or a character that is still incomplete
    completeUnlessMoreFollows,  // the Esc key, or the start of a sequence that comes at once
};

// `bytes` holds at least one byte, the start of a key.
KeyProgress keyProgress(std::string_view bytes, KeyEncoding);

}  // namespace topscan::host
