// The names a listing holds, and which of them the extraction examines.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "files/file_table.h"
#include "host/directory_naming.h"
#include "host/interpreter_characters.h"
#include "host/name_rules.h"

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

// What the extraction says on standard error of a listed name it gives no command because the
// name is no bare file name of the listed directory, "TEXT - NAME" as the bundled interpreter's
// dir says it of a name it leaves out.
inline constexpr std::string_view unusableNameNote =
    "Name mit Anf\x81hrungszeichen, Steuerzeichen oder \\ ausgelassen";
inline constexpr std::string_view deviceNameNote = "Ger\x84tename ausgelassen";
inline constexpr std::string_view repeatedNameNote = "Name doppelt aufgef\x81hrt, ausgelassen";
// An excerpt whose name is taken by a directory.
inline constexpr std::string_view excerptTargetIsDirectoryNote = "Auszug ist ein Verzeichnis, ausgelassen";

// The note for a listed name with `fault` (none for a name without one): "TEXT - NAME", with the
// name's control bytes shown as "?" so that the note cannot move the cursor or ring the bell.
std::string noteOnListedName(host::NameFault fault, std::string_view listedName);
std::string noteOnListedName(std::string_view text, std::string_view listedName);

// The names one listing has held. An interpreter that writes its listing in a code page turns
// names that the code page cannot tell apart ("\xc4\x81.txt" and "a.txt") into the same bytes,
// and a copy of that name would examine one file twice and the other never.
class ListedRepeats {
public:
    explicit ListedRepeats(host::NameCase nameCase) : nameCase_(nameCase) {}

    // Whether the listing held the name before; it is noted either way.
    bool seenBefore(std::string_view listedName);

private:
    host::NameCase nameCase_;
    std::unordered_set<std::string> seen_;
};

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
