#include "host/directory_files-win32.h"

#include <windows.h>

#include <limits>

#include "host/host.h"
#include "host/read_only_attribute-win32.h"
#include "host/wide_text-win32.h"

namespace topscan::host {

namespace {


constexpr std::uint32_t readOnly = FILE_ATTRIBUTE_READONLY;
// What a file made with FILE_ATTRIBUTE_NORMAL carries: Windows marks it for archiving.
constexpr std::uint32_t newFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
// A copy's target, written and given its attributes and time, as the in-process copy opens it.
constexpr std::uint32_t targetAccess = GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr std::uint32_t sharingAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The call that failed keeps its own name; the layer names every call with a string literal.
DirectAnswer failureOf(const CallError& error)
{
    return {0, error.call.data(), error.code};
}

DirectAnswer answerOf(const Outcome& outcome)
{
    return outcome ? DirectAnswer::done() : failureOf(outcome.error());
}

// What Windows answers for a name it would not find; said without asking it for a name known
// to be missing.
DirectAnswer notFound()
{
    return {0, "CreateFileW", ERROR_FILE_NOT_FOUND};
}

// What cmd's copy answers for a target it refuses to write over.
DirectAnswer refusedAsTarget()
{
    return {0, "CreateFileW", ERROR_ACCESS_DENIED};
}

FileKind kindOf(std::uint32_t attributes, std::uint32_t type)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return FileKind::symbolicLink;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileKind::directory;
    return type == FILE_TYPE_DISK ? FileKind::regular : FileKind::other;
}

std::uint32_t orNormal(std::uint32_t attributes)
{
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

}  // namespace

Win32DirectoryFiles::~Win32DirectoryFiles()
{
    entries_.forEach([](const Entry& entry) {
        if (entry.file != nullptr)
            static_cast<void>(win32::closeHandle(entry.file));
    });
}

int Win32DirectoryFiles::enter(Entry entry)
{
    const std::lock_guard held(lock_);
    return entries_.enter(std::move(entry));
}

win32::Handle Win32DirectoryFiles::fileOf(int handle)
{
    const std::lock_guard held(lock_);
    const Entry* entry = entries_.find(handle);
    return entry == nullptr ? nullptr : entry->file;
}

// The bytes are joined before they become characters, as the copy command's name would.
std::optional<std::wstring> Win32DirectoryFiles::pathOf(int directory, const std::string& name)
{
    std::string written;
    {
        const std::lock_guard held(lock_);
        const Entry* entry = entries_.find(directory);
        if (entry == nullptr || !entry->directory)
            return std::nullopt;
        written = *entry->directory;
    }
    return toWide(written + name, codePage_);
}

bool Win32DirectoryFiles::knownMissing(const std::wstring& path)
{
    const std::lock_guard held(lock_);
    return names_ != nullptr && names_->knownMissing(path);
}

std::optional<std::wstring> Win32DirectoryFiles::directNameOf(const std::wstring& path)
{
    const std::lock_guard held(lock_);
    return names_ != nullptr ? names_->directName(path) : std::nullopt;
}

void Win32DirectoryFiles::noteMade(const std::wstring& path)
{
    const std::lock_guard held(lock_);
    if (names_ != nullptr)
        names_->made(path);
}

DirectAnswer Win32DirectoryFiles::openFile(int directory, const std::string& name, std::uint32_t access,
                                           std::uint32_t sharing, std::uint32_t flags)
{
    const auto path = pathOf(directory, name);
    if (!path)
        return {0, "handle table", ERROR_INVALID_HANDLE};
    const auto opened = win32::createFile(*path, access, sharing, OPEN_EXISTING, flags);
    if (!opened)
        return failureOf(opened.error());
    return DirectAnswer::done(enter(Entry{opened.value(), std::nullopt}));
}

// "." is the current directory, under which the copy commands name the program's own files; any
// other is the listing word's directory part as written ("docs\", "C:\data\"), which must be a
// directory.
DirectAnswer Win32DirectoryFiles::openDirectory(const std::string& path)
{
    if (path != ".") {
        const auto attributes = win32::fileAttributes(toWide(path, codePage_));
        if (!attributes)
            return failureOf(attributes.error());
        if ((attributes.value() & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return {0, "GetFileAttributesW", ERROR_DIRECTORY};
    }
    return DirectAnswer::done(enter(Entry{nullptr, path == "." ? std::string() : path}));
}

// As the in-process copy opens its source.
DirectAnswer Win32DirectoryFiles::openForReading(int directory, const std::string& name, LinkAtName link)
{
    const std::uint32_t flags =
        FILE_FLAG_SEQUENTIAL_SCAN | (link == LinkAtName::notFollowed ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    return openFile(directory, name, GENERIC_READ, sharingAll, flags);
}

// A read-only or hidden file is one cmd's copy refuses to write over, on Windows; it is refused
// here too, since Wine lets the superuser open a read-only file for writing all the same.
DirectAnswer Win32DirectoryFiles::openForComparing(int directory, const std::string& name)
{
    if (const auto path = pathOf(directory, name); path && knownMissing(*path))
        return notFound();
    const DirectAnswer opened =
        openFile(directory, name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!opened)
        return opened;
    const int handle = static_cast<int>(opened.value);
    const auto facts = win32::handleFacts(fileOf(handle));
    if (!facts || (facts.value().attributes & (readOnly | FILE_ATTRIBUTE_HIDDEN)) != 0) {
        close(handle);
        return facts ? refusedAsTarget() : failureOf(facts.error());
    }
    return opened;
}

// As the program's own files are written: one that is read-only loses the attribute first, which
// Windows refuses to write over.
DirectAnswer Win32DirectoryFiles::openForWritingOver(int directory, const std::string& name)
{
    const auto path = pathOf(directory, name);
    if (!path)
        return {0, "handle table", ERROR_INVALID_HANDLE};
    const std::uint32_t flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    auto opened = win32::createFile(*path, targetAccess, FILE_SHARE_READ, OPEN_ALWAYS, flags);
    if (!opened && opened.error().code == ERROR_ACCESS_DENIED && tookOffReadOnly(*path))
        opened = win32::createFile(*path, targetAccess, FILE_SHARE_READ, OPEN_ALWAYS, flags);
    if (!opened)
        return failureOf(opened.error());
    noteMade(*path);
    return DirectAnswer::done(enter(Entry{opened.value(), std::nullopt}));
}

// Standard output's and standard error's files are looked at too, to be told from the sources.
// A file is told by its number on its volume alone (the volume's serial number costs Wine a walk
// up the path): two files of two volumes with the same number are taken for one, which only ever
// costs a file read at its turn instead of ahead.
FactsAnswer Win32DirectoryFiles::facts(int handle)
{
    win32::Handle file = nullptr;
    if (handle == static_cast<int>(StandardHandle::output))
        file = win32::standardHandle(STD_OUTPUT_HANDLE);
    else if (handle == static_cast<int>(StandardHandle::error))
        file = win32::standardHandle(STD_ERROR_HANDLE);
    else
        file = fileOf(handle);
    if (file == nullptr)
        return {{}, {0, "handle table", ERROR_INVALID_HANDLE}};
    const auto type = win32::fileType(file);
    if (!type)
        return {{}, failureOf(type.error())};
    const auto known = win32::handleFacts(file);
    if (!known)
        return {{}, failureOf(known.error())};
    // Where a file system gives no number, every such file counts as one and the same: read at
    // its turn, never ahead, when standard output goes to such a file system as well.
    const auto index = win32::fileIndex(file);
    FileFacts facts;
    facts.kind = kindOf(known.value().attributes, type.value());
    facts.size = static_cast<std::uint64_t>(known.value().size);
    facts.links = known.value().names;
    facts.attributes = known.value().attributes;
    facts.lastWriteTime = known.value().lastWriteTime;
    facts.inode = index ? index.value() : 0;
    facts.ownedByThisUser = true;
    return {facts, DirectAnswer::done()};
}

FactsAnswer Win32DirectoryFiles::factsAt(int directory, const std::string& name)
{
    if (const auto path = pathOf(directory, name); path && knownMissing(*path))
        return {{}, notFound()};
    const DirectAnswer opened = openFile(directory, name, FILE_READ_ATTRIBUTES, sharingAll, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!opened)
        return {{}, opened};
    const int handle = static_cast<int>(opened.value);
    const FactsAnswer found = facts(handle);
    close(handle);
    return found;
}

DirectAnswer Win32DirectoryFiles::readAt(int handle, std::span<char> buffer, std::uint64_t offset)
{
    const win32::Handle file = fileOf(handle);
    if (file == nullptr)
        return {0, "handle table", ERROR_INVALID_HANDLE};
    if (offset != 0) {
        if (const auto moved = win32::setFilePointer(file, static_cast<std::int64_t>(offset), win32::SeekFrom::start);
            !moved)
            return failureOf(moved.error());
    }
    std::size_t done = 0;
    while (done < buffer.size()) {
        const auto got = win32::readFile(file, buffer.subspan(done));
        if (!got)
            return failureOf(got.error());
        done += got.value();
        // A disk file's read cut short has met its end.
        if (got.value() < buffer.size() - (done - got.value()) || got.value() == 0)
            break;
    }
    return DirectAnswer::done(static_cast<std::int64_t>(done));
}

DirectAnswer Win32DirectoryFiles::writeAll(int handle, std::string_view bytes)
{
    const win32::Handle file = fileOf(handle);
    if (file == nullptr)
        return {0, "handle table", ERROR_INVALID_HANDLE};
    return answerOf(win32::writeAll(file, bytes));
}

DirectAnswer Win32DirectoryFiles::cut(int handle, std::uint64_t length)
{
    const win32::Handle file = fileOf(handle);
    if (file == nullptr)
        return {0, "handle table", ERROR_INVALID_HANDLE};
    if (const auto moved = win32::setFilePointer(file, static_cast<std::int64_t>(length), win32::SeekFrom::start);
        !moved)
        return failureOf(moved.error());
    return answerOf(win32::setEndOfFile(file));
}

// A file refused only for its read-only attribute is one the program writes all the same: it
// takes that attribute off its own files first.
bool Win32DirectoryFiles::mayWrite(int directory, const std::string& name)
{
    const DirectAnswer opened = openFile(directory, name, GENERIC_WRITE, sharingAll, FILE_FLAG_OPEN_REPARSE_POINT);
    if (opened) {
        close(static_cast<int>(opened.value));
        return true;
    }
    if (opened.error != ERROR_ACCESS_DENIED)
        return false;
    const auto path = pathOf(directory, name);
    const auto attributes = win32::fileAttributes(*path);
    return attributes && (attributes.value() & readOnly) != 0;
}

CopyMarks Win32DirectoryFiles::marksOfACopy(const CopyMarks& source, base::CommandTarget kind)
{
    std::uint32_t attributes = source.attributes;
    if (kind == base::CommandTarget::scratch)
        attributes &= ~readOnly;
    return {0, orNormal(attributes), source.lastWriteTime};
}

CopyMarks Win32DirectoryFiles::marksOfFileWrittenNow(const FactsAnswer& found, std::optional<std::uint32_t>)
{
    const std::uint32_t attributes = found.answer ? found.facts.attributes & ~readOnly : newFileAttributes;
    return {0, orNormal(attributes), win32::systemTimeNow()};
}

DirectAnswer Win32DirectoryFiles::giveMarksBeforeBytes(int, const FileFacts*, const CopyMarks&)
{
    return DirectAnswer::done();
}

DirectAnswer Win32DirectoryFiles::giveMarksAfterBytes(int handle, const CopyMarks& marks)
{
    const win32::Handle file = fileOf(handle);
    if (file == nullptr)
        return {0, "handle table", ERROR_INVALID_HANDLE};
    return answerOf(win32::setAttributesAndWriteTime(file, marks.attributes, marks.lastWriteTime));
}

DirectAnswer Win32DirectoryFiles::giveMarksOfKeptCopy(int handle, const FileFacts&, const CopyMarks& marks)
{
    return giveMarksAfterBytes(handle, marks);
}

// As the in-process copy makes a missing target: by its name (a direct one where it is known to
// be missing, which Wine then looks for in no other case of letters), then the bytes, the
// attributes and the time; a target that cannot be completed goes again.
DirectAnswer Win32DirectoryFiles::makeCopy(int directory, const std::string& name, std::string_view bytes,
                                           const CopyMarks& marks)
{
    const auto path = pathOf(directory, name);
    if (!path)
        return {0, "handle table", ERROR_INVALID_HANDLE};
    Result<win32::Handle> made = CallError{"CreateFileW", ERROR_FILE_NOT_FOUND};
    if (knownMissing(*path)) {
        if (const auto direct = directNameOf(*path))
            made = win32::createFile(*direct, targetAccess, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    }
    if (!made)
        made = win32::createFile(*path, targetAccess, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (!made)
        return failureOf(made.error());
    noteMade(*path);
    Outcome completed = win32::writeAll(made.value(), bytes);
    if (completed)
        completed = win32::setAttributesAndWriteTime(made.value(), marks.attributes, marks.lastWriteTime);
    const Outcome closed = win32::closeHandle(made.value());
    if (completed)
        completed = closed;
    if (!completed)
        static_cast<void>(win32::deleteFile(*path));
    return answerOf(completed);
}

bool Win32DirectoryFiles::isMissing(const DirectAnswer& refused) const
{
    return refused.error == ERROR_FILE_NOT_FOUND;
}

bool Win32DirectoryFiles::isNameTaken(const DirectAnswer& refused) const
{
    return refused.error == ERROR_FILE_EXISTS || refused.error == ERROR_ALREADY_EXISTS;
}

DirectAnswer Win32DirectoryFiles::remove(int directory, const std::string& name)
{
    const auto path = pathOf(directory, name);
    if (!path)
        return {0, "handle table", ERROR_INVALID_HANDLE};
    return answerOf(win32::deleteFile(*path));
}

DirectAnswer Win32DirectoryFiles::close(int handle)
{
    win32::Handle file = nullptr;
    {
        const std::lock_guard held(lock_);
        const Entry* entry = entries_.find(handle);
        if (entry == nullptr)
            return {0, "handle table", ERROR_INVALID_HANDLE};
        file = entry->file;
        entries_.takeOut(handle);
    }
    if (file == nullptr)
        return DirectAnswer::done();
    return answerOf(win32::closeHandle(file));
}

// Windows sets no limit of its own below the file system's.
std::uint64_t Win32DirectoryFiles::fileSizeLimit()
{
    return std::numeric_limits<std::uint64_t>::max();
}

}  // namespace topscan::host
