#include "host/directory_name_index-win32.h"

#include <windows.h>

#include "host/system_calls-win32.h"

namespace topscan::host {

namespace {

// Plain ASCII, as every Unix code page spells it alike, with nothing Windows would change in a
// name (a trailing dot or blank) or refuse in one, and no "~", with which a name could be
// another's short name.
bool plainName(std::wstring_view name)
{
    if (name.empty() || name.back() == L'.' || name.back() == L' ')
        return false;
    for (const wchar_t character : name) {
        if (character < 0x20 || character > 0x7e || std::wstring_view(L"~*?\"<>|\\/:").find(character) != std::wstring_view::npos)
            return false;
    }
    return true;
}

// A Unix path that reads the same as a Windows path: letters, digits and a few marks, "/" for
// its separators and no backslash, which Windows would take for one.
bool plainPath(std::string_view path)
{
    for (const char character : path) {
        const bool letterOrDigit = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
            || (character >= '0' && character <= '9');
        if (!letterOrDigit && std::string_view("/._-+@,=: ").find(character) == std::string_view::npos)
            return false;
    }
    return true;
}

}  // namespace

DirectoryNameIndex::DirectoryNameIndex() : underWine_(win32::runsUnderWine()) {}

std::optional<DirectoryNameIndex::Place> DirectoryNameIndex::placeOf(const std::wstring& path)
{
    if (!underWine_)
        return std::nullopt;
    const auto full = win32::fullPathName(path);
    if (!full)
        return std::nullopt;
    const std::size_t separator = full.value().find_last_of(L'\\');
    if (separator == std::wstring::npos || separator + 1 == full.value().size())
        return std::nullopt;
    const std::wstring name = full.value().substr(separator + 1);
    if (!plainName(name))
        return std::nullopt;
    // "C:\" keeps its separator: the root is a directory of its own name.
    const std::wstring directoryPath = full.value().substr(0, separator == 2 ? 3 : separator);
    auto [entry, added] = directories_.try_emplace(win32::fileSystemUpperCase(directoryPath));
    Directory& directory = entry->second;
    if (added) {
        win32::FoundEntry found;
        const std::wstring everything = directoryPath + (directoryPath.ends_with(L'\\') ? L"*" : L"\\*");
        if (const auto search = win32::findFirstFile(everything, found)) {
            Outcome next = Done{};
            do
                directory.names.insert(win32::fileSystemUpperCase(found.name));
            while ((next = win32::findNextFile(search.value(), found)));
            static_cast<void>(win32::findClose(search.value()));
            // A search that stopped short of the last entry knows too few names to call one missing.
            directory.read = next.error().code == ERROR_NO_MORE_FILES;
        }
        if (const auto unixName = win32::wineUnixName(directoryPath); unixName && plainPath(*unixName)) {
            std::wstring direct = L"\\\\?\\unix";
            for (const char character : *unixName)
                direct += character == '/' ? L'\\' : static_cast<wchar_t>(character);
            directory.directName = direct;
        }
    }
    if (!directory.read)
        return std::nullopt;
    return Place{&directory, name};
}

bool DirectoryNameIndex::knownMissing(const std::wstring& path)
{
    const auto place = placeOf(path);
    return place && !place->directory->names.contains(win32::fileSystemUpperCase(place->name));
}

std::optional<std::wstring> DirectoryNameIndex::directName(const std::wstring& path)
{
    const auto place = placeOf(path);
    if (!place || !place->directory->directName)
        return std::nullopt;
    std::wstring direct = *place->directory->directName;
    if (!direct.ends_with(L'\\'))
        direct += L'\\';
    return direct + place->name;
}

void DirectoryNameIndex::made(const std::wstring& path)
{
    if (const auto place = placeOf(path))
        place->directory->names.insert(win32::fileSystemUpperCase(place->name));
}

}  // namespace topscan::host
