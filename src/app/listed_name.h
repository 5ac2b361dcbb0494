// The names a listing holds, and which of them the extraction examines.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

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

// The excerpts among the names of one listing: a name "NAME.lns" whose NAME the same listing
// holds is what an earlier run wrote beside that file, not a file to examine (a rerun over "*"
// would make "NAME.lns.lns" of it, and its lines would go into the summary twice). The listing is
// looked at twice before it is worked through: once for the names ending in ".lns", and, only
// when there are any, once more for the names they were made from; what is kept grows with the
// excerpts listed, not with the whole listing.
class ListedExcerpts {
public:
    static constexpr std::string_view excerptEnding = ".lns";

    // The first look: every listed name in turn.
    void noteName(std::string_view listedName);
    // Whether a second look is needed: some name ends in ".lns".
    bool anyCandidates() const { return !candidates_.empty(); }
    // The second look: every listed name in turn again.
    void noteSource(std::string_view listedName);
    // After both looks: whether the listed name is the excerpt of another listed name.
    bool isExcerpt(std::string_view listedName) const;

private:
    std::unordered_set<std::string> candidates_;  // NAME of each "NAME.lns" listed
    std::unordered_set<std::string> sources_;     // those of them that are listed themselves
};

}  // namespace topscan
