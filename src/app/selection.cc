#include "app/selection.h"

#include "app/listed_name.h"
#include "base/byte_search.h"
#include "host/directory_naming.h"

namespace topscan {

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Outside double quotes every DOS interpreter reads "&" and "|" as command separators, "<" and
// ">" as redirections, and cmd and COMMAND.COM take "," ";" and "=" for blanks between words,
// where the bundled interpreter keeps them in the name: "a,b.txt" would examine "b.txt" with the
// one and "a,b.txt" with the other.
constexpr std::string_view readSpeciallyOutsideQuotes = "&|<>,;=";
}  // namespace

bool selectionChangesTheCommand(std::string_view fileSpec, host::InterpreterCharacters special)
{
    bool quoted = false;
    for (char c : fileSpec) {
        if (c == '\n' || special.everywhere.find(c) != std::string_view::npos)
            return true;
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (base::isOneOf(c, readSpeciallyOutsideQuotes) ||
                             special.outsideQuotes.find(c) != std::string_view::npos))
            return true;
    }
    return quoted;
}

bool selectionNamesDevice(std::string_view fileSpec, host::NameRules rules)
{
    if (rules.devices == host::DeviceNames::none)
        return false;
    const auto lastComponentIsDevice = [rules](std::string_view word) {
        const std::size_t separator = base::findLastOf(word, rules.separators);
        return host::namesDosDevice(separator == std::string_view::npos ? word : word.substr(separator + 1));
    };
    std::string word;
    bool quoted = false;
    for (const char c : fileSpec) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && isBlank(c)) {
            if (lastComponentIsDevice(word))
                return true;
            word.clear();
        } else {
            word += c;
        }
    }
    return lastComponentIsDevice(word);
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
