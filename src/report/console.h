// Console output: the banner and usage lines, on the screen route when standard output is the
// terminal, on the stream route when it is redirected, and to the printer while the printer echo
// is on. The message writer of the failure reports goes straight to standard output but moves the
// console cursor along with its line ends. What another writer of standard output holds back (the
// bundled interpreter's confirmations) is written before anything of the console's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"

namespace topscan {

// What another writer of standard output holds back to write in blocks (the bundled
// interpreter's confirmations): the console has it written before any bytes of its own, so that
// the order stays.
class HeldOutput {
public:
    virtual void writeHeldOutput() = 0;

protected:
    ~HeldOutput() = default;
};

class Console {
public:
    static constexpr int defaultScreenWidth = 80;

    explicit Console(host::ConsoleDevice& device) : device_(device) {}

    // Run once at start-up, before anything is written.
    void detect();

    bool outputIsConsole() const { return outputIsConsole_; }
    bool inputIsConsole() const { return inputIsConsole_; }
    bool printerEcho() const { return printerEcho_; }
    void togglePrinterEcho() { printerEcho_ = !printerEcho_; }
    int screenWidth() const { return screenWidth_; }

    // Console and report lines end in CR LF, or in LF alone in a run on Unix text.
    void endLinesWithLineFeed() { lineEnd_ = "\n"; }
    std::string_view lineEnd() const { return lineEnd_; }

    void writeConsoleLine(std::string_view text);
    int consoleColumn() const;  // 0-based
    void consolePutByte(std::uint8_t byte);
    void consoleLineEnd();

    // A note to the user on standard error, after what standard output holds so far: a line of
    // its own, with the run's line end.
    void writeErrorLine(std::string_view text);

    // Hands what the routes have collected to standard output.
    void flush() { flushPending(); }
    // From now on `other`'s held output is written before every write of the console's own.
    void takeHeldOutputFrom(HeldOutput& other) { heldOutput_ = &other; }
    // Has the held output written now: before a child, which writes there too, starts, and at
    // the end of the run.
    void writeHeldOutput()
    {
        if (heldOutput_ != nullptr)
            heldOutput_->writeHeldOutput();
    }

    // The message writer's byte path: standard output, unchecked, never translated by the program.
    void writeStdoutBytes(std::string_view bytes);
    // After a report line end: the console cursor stands at column 1 of the next row.
    void cursorToNextRow() { cursorColumn_ = 1; }
    // A command has written to the terminal meanwhile; the console cursor counts as column 1.
    void commandFinished() { cursorColumn_ = 1; }

private:
    void emit(host::StandardHandle, std::string_view bytes);
    void echoToPrinter(std::string_view bytes);
    void flushPending();

    host::ConsoleDevice& device_;
    HeldOutput* heldOutput_ = nullptr;
    bool outputIsConsole_ = false;
    bool inputIsConsole_ = false;
    bool printerEcho_ = false;
    int screenWidth_ = defaultScreenWidth;
    int cursorColumn_ = 1;           // screen route, may stand at screenWidth + 1
    std::uint8_t streamColumn_ = 1;  // stream route, kept in 8 bits
    std::string pendingBytes_;
    std::string_view lineEnd_ = "\r\n";
};

}  // namespace topscan
