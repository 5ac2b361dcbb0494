// What the extraction reads from the file selection before it hands it to the listing command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/file_table.h"
#include "host/interpreter_characters.h"
#include "host/name_rules.h"

namespace topscan {

// Whether the selection would make the listing command do more than list: a command separator,
// a pipe, a redirection or a byte that DOS's interpreters read as a blank ("," ";" "=") outside
// double quotes, a line feed anywhere, a double quote left open,
// which would take the command's own redirection into the quotes, or a byte that the host's
// interpreter reads specially (cmd expands "%" also between quotes, and escapes with "^").
bool selectionChangesTheCommand(std::string_view fileSpec, host::InterpreterCharacters);

// Whether a word of the selection (blanks outside double quotes separate them, the quotes are no
// part of a name) names one of the host's devices by its last component ("aux.txt", "sub\con"):
// its listing would name the device, and a copy from it read the serial port or nothing.
bool selectionNamesDevice(std::string_view fileSpec, host::NameRules);

// The directory that a selection of one name or pattern (one word; double quotes group, and are
// no part of the name) lists from, byte for byte as written: the name itself with a separator
// added when it has no wildcards and names a directory, whose files the listing then names;
// otherwise its directory part as the host reads it (everything up to and including its last "\"
// or "/", on Windows a leading drive). Empty when the selection names no directory, or holds
// several words: each of them is listed on its own (`selectionWords`).
std::string selectionDirectory(std::string_view fileSpec, FileTable& files);

// One listing of the selection: a word that names files, listed on its own so that the names
// listed for it can be given its directory part.
struct SelectionWord {
    // What follows "dir " in its listing command: the word, with every switch word of the
    // selection in the place it was written, one blank between them.
    std::string listed;
    // The word alone, with its letters as the user wrote them.
    std::string asWritten;
};

// The words of the selection, split as the interpreter splits them (blanks outside double
// quotes), in the order written. A selection of switches alone is one listing of itself.
// `asWritten` is the same selection with its letters as written, byte for byte at the same
// places.
std::vector<SelectionWord> selectionWords(std::string_view fileSpec, std::string_view asWritten,
                                          host::InterpreterCharacters);

}  // namespace topscan
