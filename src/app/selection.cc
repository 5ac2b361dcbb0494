#include "app/selection.h"

#include <string>

#include "app/listed_name.h"
#include "base/ascii_case.h"
#include "base/byte_search.h"
#include "host/directory_naming.h"

namespace topscan {

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// "a", "a:", then letters from `letters`, each of them may follow a "-": "/a-d", "/o:-n".
bool isLetterSwitch(std::string_view piece, char first, std::string_view letters)
{
    if (piece.empty() || base::asciiLowerCase(piece.front()) != first)
        return false;
    piece.remove_prefix(1);
    if (!piece.empty() && piece.front() == ':')
        piece.remove_prefix(1);
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '-' && i + 1 < piece.size() && piece[i + 1] != '-')
            continue;
        if (letters.find(base::asciiLowerCase(piece[i])) == std::string_view::npos)
            return false;
    }
    return true;
}

// The switches the bundled interpreter's dir knows.
bool isDirSwitch(std::string_view piece)
{
    if (piece.size() == 1 && std::string_view("bwps").find(base::asciiLowerCase(piece[0])) != std::string_view::npos)
        return true;
    return isLetterSwitch(piece, 'a', "drhasilo") || isLetterSwitch(piece, 'o', "nsedg");
}

// A word the listing command reads as switches rather than as a name: it begins with "/" (outside
// quotes: "/b" in quotes names a file), and for the bundled interpreter every piece between its
// slashes is a switch of dir.
bool isSwitchWord(std::string_view word, host::SwitchWords rule)
{
    if (word.empty() || word.front() != '/')
        return false;
    if (rule == host::SwitchWords::everySlashWord)
        return true;
    // The pieces as the interpreter reads them, quotes taken away ("/b""" is the switch b).
    std::string unquoted;
    for (const char c : word) {
        if (c != '"')
            unquoted += c;
    }
    const std::string_view pieces = unquoted;
    for (std::size_t start = 1;;) {
        const std::size_t next = pieces.find('/', start);
        if (!isDirSwitch(pieces.substr(start, next == std::string_view::npos ? next : next - start)))
            return false;
        if (next == std::string_view::npos)
            return true;
        start = next + 1;
    }
}

// Where each word of the text stands: blanks outside double quotes separate them.
struct WordPlace {
    std::size_t start = 0;
    std::size_t size = 0;
};

std::vector<WordPlace> wordPlaces(std::string_view text)
{
    std::vector<WordPlace> places;
    bool quoted = false;
    bool inWord = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (!quoted && isBlank(c)) {
            inWord = false;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (!inWord)
            places.push_back({at, 0});
        inWord = true;
        ++places.back().size;
    }
    return places;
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

std::vector<SelectionWord> selectionWords(std::string_view fileSpec, std::string_view asWritten,
                                          host::InterpreterCharacters special)
{
    const std::vector<WordPlace> places = wordPlaces(fileSpec);
    auto wordAt = [fileSpec](const WordPlace& place) { return fileSpec.substr(place.start, place.size); };
    std::vector<SelectionWord> words;
    for (const WordPlace& place : places) {
        if (isSwitchWord(wordAt(place), special.switches))
            continue;
        SelectionWord word;
        for (const WordPlace& other : places) {
            if (&other != &place && !isSwitchWord(wordAt(other), special.switches))
                continue;
            if (!word.listed.empty())
                word.listed += ' ';
            word.listed += wordAt(other);
        }
        if (place.start + place.size <= asWritten.size())
            word.asWritten = asWritten.substr(place.start, place.size);
        words.push_back(std::move(word));
    }
    if (words.empty())
        words.push_back({std::string(fileSpec), {}});
    return words;
}

}  // namespace topscan
