#include "shell/command_line.h"

#include "base/ascii_case.h"
#include "base/letter_switch.h"
#include "shell/command_refusal.h"
#include "shell/messages.h"

#include <array>

namespace topscan::shell {

namespace {

constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

constexpr bool isRefusedOperator(char c)
{
    return c == '<' || c == '|' || c == '&';
}

// Where a word ends besides a blank or an operator outside quotes.
enum class WordEnd { atBlankOrOperator, alsoAtSlash };

// Whether a word began with "/" outside quotes.
enum class SlashStart { no, yes };

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void skipBlanks()
    {
        while (position_ < text_.size() && isBlank(text_[position_]))
            ++position_;
    }
    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return text_[position_]; }
    void advance() { ++position_; }

    // A word ends at a blank or an operator outside quotes. The command word also ends at a "/",
    // so "dir/b" reads as "dir" with the switch "b". The bytes between those that matter are taken
    // over a run at a time, into `word`, which is empty to begin with: the caller's own string, so
    // that a parsed line can keep the storage of its words.
    SlashStart readWord(WordEnd end, std::string& word)
    {
        const SlashStart start = !atEnd() && peek() == '/' ? SlashStart::yes : SlashStart::no;
        while (!atEnd()) {
            std::size_t runEnd = position_;
            while (runEnd < text_.size() && !endsUnquotedRun(text_[runEnd]))
                ++runEnd;
            if (runEnd > position_)
                word.append(text_.substr(position_, runEnd - position_));
            position_ = runEnd;
            if (atEnd())
                break;
            char c = peek();
            if (c == '"') {
                advance();
                readQuoted(word);
                continue;
            }
            if (c != '/' || (end == WordEnd::alsoAtSlash && !word.empty()))
                break;
            word += c;
            advance();
        }
        return start;
    }

private:
    // The bytes that end a run of a word's plain bytes outside quotes, looked up in a table: every
    // byte of every command passes here.
    static bool endsUnquotedRun(char c)
    {
        static constexpr auto table = [] {
            std::array<bool, 256> ends{};
            for (std::size_t b = 0; b < 256; ++b) {
                const char byte = static_cast<char>(b);
                ends[b] = isBlank(byte) || byte == '>' || isRefusedOperator(byte) || byte == '"' || byte == '/';
            }
            return ends;
        }();
        return table[static_cast<unsigned char>(c)];
    }

    // Up to the closing quote, which is passed over. A quote that is never closed leaves it open
    // where the name ends, so the line is refused rather than guessed at.
    void readQuoted(std::string& into)
    {
        std::size_t closing = text_.find('"', position_);
        if (closing == std::string_view::npos)
            refuseCommand(std::string(texts::syntaxError));
        into.append(text_.substr(position_, closing - position_));
        position_ = closing + 1;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

// "/b/w" carries two switches: the pieces between the slashes, lower-cased.
std::vector<std::string> switchesIn(std::string_view word)
{
    std::vector<std::string> pieces;
    std::size_t start = 1;
    while (true) {
        std::size_t next = word.find('/', start);
        pieces.push_back(base::asciiLowerCased(word.substr(start, next == std::string_view::npos ? next : next - start)));
        if (next == std::string_view::npos)
            break;
        start = next + 1;
    }
    return pieces;
}

bool isKnownSwitch(std::string_view commandWord, std::string_view piece)
{
    if (commandWord == "dir") {
        return piece == "b" || piece == "w" || piece == "p" || piece == "s" || base::isLetterSwitch(piece, 'a', "drhasilo") ||
               base::isLetterSwitch(piece, 'o', "nsedg");
    }
    if (commandWord == "copy")
        return piece == "y" || piece == "-y" || piece == "b" || piece == "a" || piece == "v";
    return false;
}

// A word beginning with "/" is a run of switches only when every piece is one that the command
// knows; anything else ("/var/log/*.log", "/tmp") is a path.
std::optional<std::vector<std::string>> switchRun(std::string_view commandWord, std::string_view word)
{
    std::vector<std::string> pieces = switchesIn(word);
    for (const auto& piece : pieces) {
        if (!isKnownSwitch(commandWord, piece))
            return std::nullopt;
    }
    return pieces;
}

void readRedirection(CommandLine& line, Scanner& scanner)
{
    scanner.advance();
    Redirection redirection;
    if (!scanner.atEnd() && scanner.peek() == '>') {
        redirection.mode = Redirection::Mode::append;
        scanner.advance();
    }
    scanner.skipBlanks();
    scanner.readWord(WordEnd::atBlankOrOperator, redirection.target);
    if (line.redirection || redirection.target.empty())
        refuseCommand(std::string(texts::syntaxError));
    line.redirection = std::move(redirection);
}

}  // namespace

CommandLine parseCommandLine(std::string_view text)
{
    CommandLine line;
    parseCommandLine(text, line);
    return line;
}

void parseCommandLine(std::string_view text, CommandLine& line)
{
    line.commandWord.clear();
    line.switches.clear();
    line.redirection.reset();
    // The arguments of the line before are written over one by one and only the rest removed.
    std::size_t argumentsRead = 0;
    Scanner scanner(text);
    bool commandWordRead = false;
    while (true) {
        scanner.skipBlanks();
        if (scanner.atEnd())
            break;
        char c = scanner.peek();
        if (isRefusedOperator(c))
            refuseCommand(std::string(texts::notSupported));
        if (c == '>') {
            readRedirection(line, scanner);
            continue;
        }
        if (!commandWordRead) {
            scanner.readWord(WordEnd::alsoAtSlash, line.commandWord);
            for (char& letter : line.commandWord)
                letter = base::asciiLowerCase(letter);
            commandWordRead = true;
            continue;
        }
        if (argumentsRead == line.arguments.size())
            line.arguments.emplace_back();
        std::string& word = line.arguments[argumentsRead];
        word.clear();
        const SlashStart start = scanner.readWord(WordEnd::atBlankOrOperator, word);
        if (auto run = start == SlashStart::yes ? switchRun(line.commandWord, word) : std::nullopt)
            line.switches.insert(line.switches.end(), run->begin(), run->end());
        else
            ++argumentsRead;
    }
    line.arguments.resize(argumentsRead);
}

}  // namespace topscan::shell
