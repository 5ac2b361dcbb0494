// The names a listing holds, and which of them the extraction examines.
#pragma once

#include <string_view>

#include "files/file_table.h"
#include "host/directory_naming.h"
#include "host/interpreter_characters.h"

namespace topscan {

// The program's own files, all in the current directory.
inline constexpr std::string_view listingName = "topscan.tmp";
inline constexpr std::string_view summaryName = "topscan.out";
inline constexpr std::string_view scratchName = "topscan.sng";
inline constexpr std::string_view excerptName = "topscan.ous";

// The program's own scratch and result files in the current directory; a listing that names one
// of them does not get it examined as one of the selected files.
bool namesOwnFile(std::string_view listedName);
// The same, also for a name whose directory part leads to the current directory ("c:", an
// absolute path to it, "sub/.."), as one put in front of a listed name may.
bool namesOwnFile(std::string_view listedName, FileTable&);

// Whether the name holds a "?" or "*". No interpreter lists such a name for a real file (one
// whose name its code page cannot hold comes out with a "?" for each such character), and as the
// source of a copy it would be a pattern that joins other files together.
bool holdsWildcard(std::string_view listedName);

// Whether the host's interpreter would change the name even between the double quotes of a copy
// command (cmd puts an environment variable's value in place of "%NAME%"): copied, another file
// or none would be examined in its place.
bool interpreterWouldChange(std::string_view listedName, host::InterpreterCharacters);

// Whether the name holds a directory part of its own as the host reads it: a "\" or "/", on
// Windows also a leading drive.
bool hasDirectory(std::string_view listedName, host::DirectoryNaming);

}  // namespace topscan
