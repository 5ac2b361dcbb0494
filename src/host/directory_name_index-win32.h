// What Wine makes a missing name cost: it looks for the name in every case of letters by reading
// the whole directory, on every call that names it, and making a file is such a call. In a
// directory of thousands of files that is milliseconds for each excerpt the run makes, twice
// (asking whether a directory stands there, then making the file). Under Wine this index reads
// each directory once, with one file search, and from then on knows such a name to be missing in
// every case; a file of that name is then made through Wine's Unix name space, which takes names
// as they stand and looks for no other case. Windows finds a missing name in its directory's
// index: there the index knows nothing and every name is looked up as usual.
//
// Names made by others after the directory was read are not known: such a name's directory is
// taken for missing (its excerpt is then refused by the copy), and under Wine a new file that
// differs from theirs in the case of its letters only would stand beside it.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace topscan::host {

class DirectoryNameIndex {
public:
    DirectoryNameIndex();

    // Whether no entry of the directory holding `path` has its last part as name, in any case of
    // letters, as the directory was read. False where that cannot be told: not under Wine, a
    // directory that cannot be read, a name that could be a short name (with "~") or is other
    // than plain ASCII letters, digits and marks.
    bool knownMissing(const std::wstring& path);
    // For a `path` known to be missing: the name through which a file is made there without that
    // look (Wine's Unix name of it, as a Windows path); none where there is no such name.
    std::optional<std::wstring> directName(const std::wstring& path);
    // A file was made at `path`: its name is no longer missing.
    void made(const std::wstring& path);

private:
    struct Directory {
        bool read = false;  // false: nothing is known of it
        std::unordered_set<std::wstring> names;  // in the file system's upper case
        std::optional<std::wstring> directName;  // of the directory, as directName gives it
    };
    struct Place {
        Directory* directory;
        std::wstring name;  // the last part of the path, as written
    };
    std::optional<Place> placeOf(const std::wstring& path);

    bool underWine_;
    std::unordered_map<std::wstring, Directory> directories_;  // by full path in upper case
};

}  // namespace topscan::host
