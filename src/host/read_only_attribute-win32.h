// The read-only attribute on the program's own files. cmd's copy carries it over from a read-only
// source, and Windows then refuses to write over or remove the file, in this run and every later
// one; the program takes it off its own files. The attribute belongs to the file, not to one of
// its names: a file with a second name is someone else's file too, and a reparse point's
// attribute is the link's, so those keep it, as directories do.
#pragma once

#include <string>

#include "host/system_calls-win32.h"

namespace topscan::host {

// The file at `name`; true when it had the attribute and lost it.
bool tookOffReadOnly(const std::wstring& name);
// The file open as `handle` (with FILE_WRITE_ATTRIBUTES), of which `facts` were learnt.
bool tookOffReadOnly(win32::Handle handle, const win32::HandleFacts& facts);

}  // namespace topscan::host
