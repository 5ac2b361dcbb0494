// Which bytes of a command line a host's command interpreter reads as more than a byte of a name,
// beyond what every DOS interpreter knows (the separators "&" and "|", the redirections "<" and
// ">", the double quote that groups). A selection or a listed name that holds one would make a
// command do something else than the program wrote. Each host's program starter says which
// rules its interpreter follows; the rules themselves hold on every host, so that both kinds can
// be tried anywhere.
#pragma once

#include <cstddef>
#include <string_view>

namespace topscan::host {

// How an interpreter tells a switch from a name in a word that begins with "/": the bundled one
// takes such a word for switches only when every piece of it ("/b/w") is a switch its command
// knows, and for a path otherwise ("/var/log/*.log"); cmd takes every such word for switches.
enum class SwitchWords { knownPiecesOnly, everySlashWord };

struct InterpreterCharacters {
    // Read specially wherever they stand, between double quotes too: cmd puts the value of an
    // environment variable in place of "%NAME%".
    std::string_view everywhere;
    // Read specially outside double quotes only: cmd's "^" takes the byte after it as it is.
    std::string_view outsideQuotes;
    SwitchWords switches = SwitchWords::knownPiecesOnly;
    // The longest command text the interpreter takes. The bundled interpreter and a child on
    // POSIX set no limit of their own; a command text is a text, at most 32,767 bytes long.
    std::size_t longestCommandText = 32767;
};

// The bundled interpreter takes every byte of a name as it stands.
inline constexpr InterpreterCharacters posixInterpreterCharacters{"", "", SwitchWords::knownPiecesOnly, 32767};
// cmd.exe, which expands "%" even in a quoted name and escapes with "^" outside quotes, and
// reads a command of at most 8,191 characters.
inline constexpr InterpreterCharacters windowsInterpreterCharacters{"%", "^", SwitchWords::everySlashWord, 8191};

}  // namespace topscan::host
