/*
 * Clears the attribute by file name or through an open handle, with one shared test for the files
 * that keep it. Both ways answer true only when the attribute was there and the change succeeded.
 */
#include "host/read_only_attribute-win32.h"

#include <windows.h>

namespace topscan::host {

namespace {

constexpr std::uint32_t readOnly = FILE_ATTRIBUTE_READONLY;

bool keepsItsAttribute(std::uint32_t attributes)
{
    return (attributes & readOnly) == 0 || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

}  // namespace

bool tookOffReadOnly(const std::wstring& name)
{
    const auto attributes = win32::fileAttributes(name);
    if (!attributes || keepsItsAttribute(attributes.value()))
        return false;
    if (const auto names = win32::numberOfNames(name); !names || names.value() != 1)
        return false;
    // Plain 0x1 leaves 0 here, so FILE_ATTRIBUTE_NORMAL, Windows's value for no other attribute,
    // goes in instead.
    const std::uint32_t without = attributes.value() & ~readOnly;
    return win32::setFileAttributes(name, without == 0 ? FILE_ATTRIBUTE_NORMAL : without).ok();
}

bool tookOffReadOnly(win32::Handle handle, const win32::HandleFacts& facts)
{
    if (keepsItsAttribute(facts.attributes) || facts.names != 1)
        return false;
    return win32::setAttributesAndWriteTime(handle, facts.attributes & ~readOnly, 0).ok();
}

}  // namespace topscan::host
