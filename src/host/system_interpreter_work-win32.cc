#include "host/system_interpreter_work-win32.h"

#include <windows.h>

#include "host/read_only_attribute-win32.h"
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

// A last part such as "*." or "a?." (wildcards, and one dot, at its end): Windows' file search
// reads the dot as "no extension" and finds names without a dot only. Wine's finds every name
// for it; the listing follows Windows.
bool asksForNamesWithoutExtension(std::wstring_view pattern)
{
    const std::size_t separator = pattern.find_last_of(L"\\/:");
    const std::wstring_view last = separator == std::wstring_view::npos ? pattern : pattern.substr(separator + 1);
    return last.size() > 1 && last.back() == L'.' && last.find(L'.') == last.size() - 1
        && last.find_first_of(L"*?") != std::wstring_view::npos;
}

constexpr std::uint32_t readOnly = FILE_ATTRIBUTE_READONLY;

// A handle that is closed when it goes, for the copy's two files.
class HeldHandle {
public:
    explicit HeldHandle(win32::Handle handle) : handle_(handle) {}
    HeldHandle(const HeldHandle&) = delete;
    HeldHandle& operator=(const HeldHandle&) = delete;
    ~HeldHandle()
    {
        if (handle_ != nullptr)
            static_cast<void>(win32::closeHandle(handle_));
    }
    win32::Handle get() const { return handle_; }
    Outcome close()
    {
        if (handle_ == nullptr)
            return Done{};
        const Outcome closed = win32::closeHandle(handle_);
        handle_ = nullptr;
        return closed;
    }

private:
    win32::Handle handle_;
};

Outcome accessDenied()
{
    return CallError{"CreateFileW", ERROR_ACCESS_DENIED};
}

// The target opened for writing over, created when missing, with what was learnt of it. A
// scratch file of the program's own that has a second name is someone else's file too: that name
// goes and the file is made anew, so that the copy never writes through it.
struct OpenedTarget {
    win32::Handle handle;
    win32::HandleFacts facts;
    bool existed;
};
constexpr std::uint32_t targetAccess = GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

// A target known to be missing in every case of letters, made under its direct name; none where
// it has none or it could not be made so (then the target is opened as any other).
std::optional<OpenedTarget> madeDirectly(const std::wstring& name, DirectoryNameIndex* names)
{
    if (names == nullptr || !names->knownMissing(name))
        return std::nullopt;
    const auto direct = names->directName(name);
    if (!direct)
        return std::nullopt;
    const auto made = win32::createFile(*direct, targetAccess, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (!made)
        return std::nullopt;
    names->made(name);
    return OpenedTarget{made.value(), win32::HandleFacts{FILE_ATTRIBUTE_NORMAL, 0, 0, 1}, false};
}

Result<OpenedTarget> openTarget(const std::wstring& name, base::CommandTarget targetKind, DirectoryNameIndex* names)
{
    constexpr std::uint32_t access = targetAccess;
    const bool scratch = targetKind == base::CommandTarget::scratch;
    if (!scratch) {
        if (auto made = madeDirectly(name, names))
            return *made;
    }
    auto opened = win32::openAlways(name, access, FILE_SHARE_READ);
    if (!opened && scratch && opened.error().code == ERROR_ACCESS_DENIED && tookOffReadOnly(name))
        opened = win32::openAlways(name, access, FILE_SHARE_READ);
    if (!opened)
        return opened.error();
    const win32::Handle handle = opened.value().handle;
    const bool existed = opened.value().existed;
    auto facts = win32::handleFacts(handle);
    if (!facts) {
        // The copy has not begun: a target it made goes again.
        static_cast<void>(win32::closeHandle(handle));
        if (!existed)
            static_cast<void>(win32::deleteFile(name));
        return facts.error();
    }
    if (scratch && existed && facts.value().names != 1) {
        static_cast<void>(win32::closeHandle(handle));
        if (const auto removed = win32::deleteFile(name); !removed)
            return removed.error();
        return openTarget(name, targetKind, names);
    }
    return OpenedTarget{handle, facts.value(), existed};
}

// The bytes of `source` from its start onto the target, which held `oldSize` bytes, then the
// attributes and last write time, and the target closed.
Outcome copyBytes(win32::Handle source, HeldHandle& target, std::int64_t oldSize, std::uint32_t attributes,
                  std::int64_t lastWriteTime)
{
    std::int64_t length = 0;
    char buffer[64 * 1024];
    for (;;) {
        const auto count = win32::readFile(source, std::span<char>(buffer, sizeof buffer));
        if (!count)
            return count.error();
        if (count.value() == 0)
            break;
        if (const auto stored = win32::writeAll(target.get(), std::string_view(buffer, count.value())); !stored)
            return stored.error();
        length += static_cast<std::int64_t>(count.value());
    }
    // Written over in place: what the file held beyond the copy goes.
    if (oldSize > length) {
        if (const auto cut = win32::setEndOfFile(target.get()); !cut)
            return cut.error();
    }
    if (const auto set = win32::setAttributesAndWriteTime(target.get(), attributes, lastWriteTime); !set)
        return set.error();
    return target.close();
}

// The copy as Windows' CopyFileW makes it, which cmd's copy is, on one handle of each file: the
// bytes, then the source's attributes and last write time; a target that is read-only or hidden
// is refused before anything changes. Wine's own CopyFileW writes over such a target (also a
// read-only one, for the superuser) and keeps an existing target's attributes; this follows
// Windows. A scratch file of the program's own is written over whatever it carries and never
// keeps the read-only attribute, as if the copy had made it anew.
Outcome copyAsWindowsDoes(const std::wstring& from, const std::wstring& to, base::CommandTarget targetKind,
                          DirectoryNameIndex* names)
{
    const auto opened = win32::createFile(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!opened)
        return opened.error();
    HeldHandle source(opened.value());
    const auto sourceFacts = win32::handleFacts(source.get());
    if (!sourceFacts)
        return sourceFacts.error();
    const bool scratch = targetKind == base::CommandTarget::scratch;
    const auto target = openTarget(to, targetKind, names);
    if (!target)
        return target.error();
    HeldHandle written(target.value().handle);
    if (!scratch && target.value().existed
        && (target.value().facts.attributes & (readOnly | FILE_ATTRIBUTE_HIDDEN)) != 0)
        return accessDenied();

    std::uint32_t attributes = sourceFacts.value().attributes;
    if (scratch)
        attributes &= ~readOnly;
    const Outcome copied = copyBytes(source.get(), written, target.value().facts.size, attributes,
                                     sourceFacts.value().lastWriteTime);
    // A copy cut short leaves no part of a file behind, as Windows' leaves none (the caller sees
    // to a scratch file).
    if (!copied && !scratch) {
        static_cast<void>(written.close());
        static_cast<void>(win32::deleteFile(to));
    }
    return copied;
}

}  // namespace

Win32SystemInterpreterWork::Win32SystemInterpreterWork(DirectoryNameIndex* names, CodePage codePage)
    : dotNamesHiddenByName_(win32::runsUnderWine()), names_(names), codePage_(codePage)
{
}

bool Win32SystemInterpreterWork::isSystemInterpreter(std::string_view path) const
{
    const auto directory = win32::systemDirectory();
    if (!directory)
        return false;
    const std::wstring own = directory.value() + L"\\cmd.exe";
    const std::wstring named = toWide(path, codePage_);
    return ::CompareStringOrdinal(own.data(), static_cast<int>(own.size()), named.data(),
                                  static_cast<int>(named.size()), TRUE) == CSTR_EQUAL;
}

ListingOutcome Win32SystemInterpreterWork::listFiles(std::string_view pattern, std::string& listing)
{
    std::wstring search = toWide(pattern, codePage_);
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
    const bool withoutExtension = asksForNamesWithoutExtension(search);
    bool anyFound = false;
    do {
        std::uint32_t leftOut = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if (dotNamesHiddenByName_ && entry.name.starts_with(L'.'))
            leftOut = FILE_ATTRIBUTE_SYSTEM;
        if ((entry.attributes & leftOut) != 0 || isDirectoryItself(entry.name)
            || (withoutExtension && entry.name.find(L'.') != std::wstring::npos))
            continue;
        anyFound = true;
        listing += fromWide(entry.name, codePage_);
        listing += "\r\n";
    } while (win32::findNextFile(found.value(), entry));
    static_cast<void>(win32::findClose(found.value()));
    return anyFound ? ListingOutcome::listed : ListingOutcome::nothingFound;
}

Outcome Win32SystemInterpreterWork::writeWholeFile(std::string_view name, std::string_view bytes)
{
    const std::wstring wide = toWide(name, codePage_);
    static_cast<void>(tookOffReadOnly(wide));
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
    return copyAsWindowsDoes(toWide(source, codePage_), toWide(target, codePage_), targetKind, names_);
}

ScratchRemoval Win32SystemInterpreterWork::removeScratchFile(std::string_view name)
{
    const std::wstring wide = toWide(name, codePage_);
    auto removed = win32::deleteFile(wide);
    if (!removed && removed.error().code == ERROR_ACCESS_DENIED && tookOffReadOnly(wide))
        removed = win32::deleteFile(wide);
    if (removed)
        return ScratchRemoval::removed;
    switch (removed.error().code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ScratchRemoval::missing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return ScratchRemoval::heldByAnother;
    default:
        return ScratchRemoval::refused;
    }
}

std::string Win32SystemInterpreterWork::errorText(int code) const
{
    std::string text = fromWide(win32::systemMessage(code));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace topscan::host
