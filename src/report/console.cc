#include "report/console.h"

#include <algorithm>

#include "report/failure.h"

namespace topscan {

using host::StandardHandle;

void Console::detect()
{
    outputIsConsole_ = device_.isTerminal(StandardHandle::output);
    inputIsConsole_ = device_.isTerminal(StandardHandle::input);
    int columns = outputIsConsole_ ? device_.terminalColumns() : 0;
    screenWidth_ = columns > 0 ? columns : defaultScreenWidth;
    // A shell prompt or other output may stand on the line already; the fit rule counts from it.
    if (outputIsConsole_) {
        const int column = device_.cursorColumnAtStart();
        if (column > 1)
            cursorColumn_ = std::min(column, screenWidth_ + 1);
    }
}

int Console::consoleColumn() const
{
    return outputIsConsole_ ? cursorColumn_ - 1 : streamColumn_ - 1;
}

// Both routes collect a line's bytes and hand them to standard output in one write; the bytes and
// their order are those of writing them one at a time.
void Console::writeConsoleLine(std::string_view text)
{
    // The fit rule: a text that does not fit in the rest of the line starts on a new one, unless
    // the line is still empty.
    auto length = static_cast<long>(text.size());
    int column = consoleColumn();
    bool fits = length < 256 && screenWidth_ - column >= length;
    if (outputIsConsole_ && text.empty())
        fits = true;
    if (!fits && column != 0)
        consoleLineEnd();
    for (char c : text)
        consolePutByte(static_cast<std::uint8_t>(c));
    consoleLineEnd();
    flushPending();
}

void Console::consolePutByte(std::uint8_t byte)
{
    std::string_view one(reinterpret_cast<const char*>(&byte), 1);
    if (outputIsConsole_) {
        // The wrap is deferred: a character in the last column leaves the cursor past it, and the
        // line moves on only when the next character comes.
        if (cursorColumn_ > screenWidth_) {
            pendingBytes_ += lineEnd_;
            cursorColumn_ = 1;
        }
        pendingBytes_ += one;
        ++cursorColumn_;
        if (printerEcho_)
            echoToPrinter(one);
    } else {
        pendingBytes_ += one;
        ++streamColumn_;
    }
}

void Console::consoleLineEnd()
{
    if (outputIsConsole_) {
        pendingBytes_ += lineEnd_;
        cursorColumn_ = 1;
        if (printerEcho_) {
            for (std::size_t i = 0; i < lineEnd_.size(); ++i)
                echoToPrinter(lineEnd_.substr(i, 1));
        }
    } else {
        pendingBytes_ += lineEnd_;
        streamColumn_ = 1;
    }
}

void Console::writeStdoutBytes(std::string_view bytes)
{
    flushPending();
    emit(StandardHandle::output, bytes);
}

void Console::writeErrorLine(std::string_view text)
{
    flushPending();
    std::string line(text);
    line += lineEnd_;
    emit(StandardHandle::error, line);
}

void Console::emit(StandardHandle handle, std::string_view bytes)
{
    writeHeldOutput();
    // Console output is not checked: a closed or full standard output does not stop the run.
    (void)device_.write(handle, bytes);
}

void Console::echoToPrinter(std::string_view bytes)
{
    flushPending();
    writeHeldOutput();
    if (!device_.write(StandardHandle::printer, bytes))
        raiseFailure(failure::deviceInputOutputError);
}

void Console::flushPending()
{
    if (pendingBytes_.empty())
        return;
    std::string bytes;
    bytes.swap(pendingBytes_);
    emit(StandardHandle::output, bytes);
}

}  // namespace topscan
