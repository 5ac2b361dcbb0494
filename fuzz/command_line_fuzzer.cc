// The interpreter's command-line parser against a small model of its rules: blanks separate
// words, a '"' switches quoting on or off wherever it stands and is itself dropped, a word that
// begins with an unquoted "/" holds switches ("/b/w" two of them) when the command knows every
// one of them and is a path otherwise, the command word also ends at a "/" that is not its first
// byte, ">" and ">>" take the next word as the one output target, and an unquoted "<", "|" or
// "&" refuses the whole line. A '"' left unpaired refuses the line as a syntax error, unless an
// operator before it refused it already (whatever follows it is quoted).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "model_check.h"
#include "shell/command_line.h"
#include "shell/command_refusal.h"
#include "shell/messages.h"

namespace topscan::fuzz {
namespace {

using shell::CommandLine;
using shell::Redirection;

constexpr std::size_t longestLine = 40;
constexpr std::string_view alphabet{"dIrcOpyv/\"\"  \t>><|&*.bWAs:X\x8E-"};

// What one byte of the line is, once the quoting before it is known.
enum class Cell { text, quote, blank, greater, refused, slash };

struct Classified {
    Cell cell;
    char byte;
};

std::vector<Classified> classify(std::string_view line)
{
    std::vector<Classified> cells;
    bool quoted = false;
    for (const char c : line) {
        Cell cell = Cell::text;
        if (c == '"') {
            quoted = !quoted;
            cell = Cell::quote;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            cell = Cell::blank;
        } else if (!quoted && c == '>') {
            cell = Cell::greater;
        } else if (!quoted && (c == '<' || c == '|' || c == '&')) {
            cell = Cell::refused;
        } else if (!quoted && c == '/') {
            cell = Cell::slash;
        }
        cells.push_back({cell, c});
    }
    return cells;
}

bool belongsToWord(Cell cell)
{
    return cell == Cell::text || cell == Cell::quote || cell == Cell::slash;
}

std::string asciiLower(std::string text)
{
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return text;
}

// The switches each command knows, lower-cased: dir's attribute and order switches take letters,
// each perhaps after a "-", with or without a ":" first.
bool knownSwitch(const std::string& command, const std::string& piece)
{
    static const std::regex dirSwitch{"[bwps]|a:?(-?[drhasilo])*|o:?(-?[nsedg])*"};
    static const std::regex copySwitch{"-?y|[bav]"};
    if (command == "dir")
        return std::regex_match(piece, dirSwitch);
    if (command == "copy")
        return std::regex_match(piece, copySwitch);
    return false;
}

struct Parsed {
    std::optional<std::string> refusal;
    CommandLine line;
};

Parsed modelOf(std::string_view text)
{
    const std::vector<Classified> cells = classify(text);
    Parsed parsed;
    CommandLine& line = parsed.line;
    bool commandWordSeen = false;
    auto refuse = [&](std::string_view message) {
        parsed.refusal = std::string(message);
        return parsed;
    };
    std::size_t i = 0;
    // The text of the word starting at i; the command word stops at a "/" once it has a byte.
    auto word = [&](bool stopsAtSlash) {
        std::string bytes;
        for (; i < cells.size() && belongsToWord(cells[i].cell); ++i) {
            if (cells[i].cell == Cell::slash && stopsAtSlash && !bytes.empty())
                break;
            if (cells[i].cell != Cell::quote)
                bytes += cells[i].byte;
        }
        return bytes;
    };
    while (i < cells.size()) {
        const Cell cell = cells[i].cell;
        if (cell == Cell::blank) {
            ++i;
        } else if (cell == Cell::refused) {
            return refuse(shell::texts::notSupported);
        } else if (cell == Cell::greater) {
            Redirection redirection;
            ++i;
            if (i < cells.size() && cells[i].cell == Cell::greater) {
                redirection.mode = Redirection::Mode::append;
                ++i;
            }
            while (i < cells.size() && cells[i].cell == Cell::blank)
                ++i;
            redirection.target = word(false);
            if (line.redirection || redirection.target.empty())
                return refuse(shell::texts::syntaxError);
            line.redirection = redirection;
        } else {
            const bool isSwitch = cell == Cell::slash;
            std::string bytes = word(!commandWordSeen);
            if (!commandWordSeen) {
                line.commandWord = asciiLower(bytes);
                commandWordSeen = true;
            } else {
                // Every "/" after the first starts another switch, quoted or not; one piece that
                // the command does not know makes the whole word a path.
                std::vector<std::string> pieces;
                if (isSwitch) {
                    std::size_t start = 1;
                    for (std::size_t slash; (slash = bytes.find('/', start)) != std::string::npos; start = slash + 1)
                        pieces.push_back(asciiLower(bytes.substr(start, slash - start)));
                    pieces.push_back(asciiLower(bytes.substr(start)));
                }
                bool allKnown = isSwitch;
                for (const std::string& piece : pieces)
                    allKnown = allKnown && knownSwitch(line.commandWord, piece);
                if (allKnown)
                    line.switches.insert(line.switches.end(), pieces.begin(), pieces.end());
                else
                    line.arguments.push_back(bytes);
            }
        }
    }
    if (std::count(text.begin(), text.end(), '"') % 2 != 0)
        return refuse(shell::texts::syntaxError);
    return parsed;
}

std::string describe(const Parsed& parsed)
{
    if (parsed.refusal)
        return "refused: " + *parsed.refusal;
    const CommandLine& line = parsed.line;
    std::string shown = "command " + visible(line.commandWord) + ", arguments [";
    for (const std::string& argument : line.arguments)
        shown += visible(argument) + " ";
    shown += "], switches [";
    for (const std::string& switchText : line.switches)
        shown += visible(switchText) + " ";
    shown += "]";
    if (line.redirection)
        shown += std::string(line.redirection->mode == Redirection::Mode::append ? ", appends to " : ", writes to ") +
                 visible(line.redirection->target);
    return shown;
}

Parsed programOf(std::string_view text)
{
    Parsed parsed;
    try {
        parsed.line = shell::parseCommandLine(text);
    } catch (const shell::CommandRefusal& refusal) {
        parsed.refusal = refusal.message;
    }
    return parsed;
}

}  // namespace
}  // namespace topscan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace topscan::fuzz;
    std::string text;
    for (std::size_t i = 0; i < size && text.size() < longestLine; ++i)
        text += alphabet[data[i] % alphabet.size()];
    expectSame("the command line parses as the quoting model says", text, describe(programOf(text)),
               describe(modelOf(text)));
    return 0;
}
