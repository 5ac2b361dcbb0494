#include "app/selection.h"

#include "app/listed_name.h"
#include "host/directory_naming.h"

namespace topscan {

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
}  // namespace

bool selectionChangesTheCommand(std::string_view fileSpec, host::InterpreterCharacters special)
{
    bool quoted = false;
    for (char c : fileSpec) {
        if (c == '\n' || special.everywhere.find(c) != std::string_view::npos)
            return true;
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '&' || c == '|' || c == '<' || c == '>' ||
                             special.outsideQuotes.find(c) != std::string_view::npos))
            return true;
    }
    return quoted;
}

std::string selectionDirectory(std::string_view fileSpec, FileTable& files)
{
    std::string name;
    bool quoted = false;
    for (char c : fileSpec) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && isBlank(c))
            return {};
        else
            name += c;
    }
    const host::DirectoryNaming naming = files.directoryNaming();
    // A pattern lists what matches it, which may be directories too: only its directory part
    // says where the listed names are.
    if (!holdsWildcard(name) && files.namesDirectory(Text(name)))
        return host::asDirectoryPart(name, naming);
    return std::string(host::directoryPartOf(name, naming));
}

}  // namespace topscan
