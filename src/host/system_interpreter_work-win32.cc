#include "host/system_interpreter_work-win32.h"

#include <windows.h>

#include "host/system_calls-win32.h"
#include "host/wide_text-win32.h"

namespace topscan::host {

namespace {

bool holdsWildcard(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool endsInDirectorySeparator(std::wstring_view name)
{
    return !name.empty() && (name.back() == L'\\' || name.back() == L'/' || name.back() == L':');
}

// "." and "..", which every directory but a root holds and cmd's dir never lists bare.
bool isDirectoryItself(std::wstring_view name)
{
    return name == L"." || name == L"..";
}

// The program's own scratch files never carry the read-only attribute: cmd's copy would have
// carried it over from a read-only source, and the next run could neither write over nor remove
// the file.
void dropReadOnly(const std::wstring& name)
{
    const auto attributes = win32::fileAttributes(name);
    if (attributes && (attributes.value() & FILE_ATTRIBUTE_READONLY) != 0)
        static_cast<void>(win32::setFileAttributes(name, attributes.value() & ~DWORD{FILE_ATTRIBUTE_READONLY}));
}

}  // namespace

bool Win32SystemInterpreterWork::isSystemInterpreter(std::string_view path) const
{
    const auto directory = win32::systemDirectory();
    if (!directory)
        return false;
    const std::wstring own = directory.value() + L"\\cmd.exe";
    const std::wstring named = toWide(path);
    return ::CompareStringOrdinal(own.data(), static_cast<int>(own.size()), named.data(),
                                  static_cast<int>(named.size()), TRUE) == CSTR_EQUAL;
}

ListingOutcome Win32SystemInterpreterWork::listFiles(std::string_view pattern, std::string& listing)
{
    std::wstring search = toWide(pattern);
    // A name without wildcards that names a directory, or one ending in a separator, lists the
    // directory's files, as cmd's dir does.
    if (endsInDirectorySeparator(search)) {
        search += L"*";
    } else if (!holdsWildcard(pattern)) {
        const auto attributes = win32::fileAttributes(search);
        if (attributes && (attributes.value() & FILE_ATTRIBUTE_DIRECTORY) != 0)
            search += L"\\*";
    }
    win32::FoundEntry entry;
    const auto found = win32::findFirstFile(search, entry);
    if (!found)
        return ListingOutcome::nothingFound;
    // Directories are listed as cmd's dir lists them; the program leaves them out itself.
    bool anyFound = false;
    do {
        if ((entry.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0 || isDirectoryItself(entry.name))
            continue;
        anyFound = true;
        listing += fromWide(entry.name);
        listing += "\r\n";
    } while (win32::findNextFile(found.value(), entry));
    static_cast<void>(win32::findClose(found.value()));
    return anyFound ? ListingOutcome::listed : ListingOutcome::nothingFound;
}

Outcome Win32SystemInterpreterWork::writeWholeFile(std::string_view name, std::string_view bytes)
{
    const std::wstring wide = toWide(name);
    dropReadOnly(wide);
    const auto file = win32::createFile(wide, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (!file)
        return file.error();
    const Outcome written = win32::writeAll(file.value(), bytes);
    const Outcome closed = win32::closeHandle(file.value());
    return written ? closed : written;
}

Outcome Win32SystemInterpreterWork::copyFile(std::string_view source, std::string_view target,
                                             base::CommandTarget targetKind)
{
    const std::wstring to = toWide(target);
    const bool scratch = targetKind == base::CommandTarget::scratch;
    if (scratch)
        dropReadOnly(to);
    const Outcome copied = win32::copyFile(toWide(source), to);
    if (scratch) {
        dropReadOnly(to);
        // The file copied before must not be examined again as this one.
        if (!copied)
            static_cast<void>(win32::deleteFile(to));
    }
    return copied;
}

Outcome Win32SystemInterpreterWork::removeScratchFile(std::string_view name)
{
    const std::wstring wide = toWide(name);
    dropReadOnly(wide);
    return win32::deleteFile(wide);
}

std::string Win32SystemInterpreterWork::errorText(int code) const
{
    std::string text = fromWide(win32::systemMessage(code));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace topscan::host
