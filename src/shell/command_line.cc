#include "shell/command_line.h"

#include "shell/command_refusal.h"
#include "shell/messages.h"

namespace topscan::shell {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isRefusedOperator(char c)
{
    return c == '<' || c == '|' || c == '&';
}

struct Word {
    std::string text;
    bool isSwitch = false;  // began with a "/" outside quotes
};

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
    // so "dir/b" reads as "dir" with the switch "b".
    Word readWord(bool endsAtSlash)
    {
        Word word;
        bool quoted = false;
        if (!atEnd() && peek() == '/')
            word.isSwitch = true;
        while (!atEnd()) {
            char c = peek();
            if (c == '"') {
                quoted = !quoted;
                advance();
                continue;
            }
            if (!quoted && (isBlank(c) || c == '>' || isRefusedOperator(c)))
                break;
            if (!quoted && endsAtSlash && c == '/' && !word.text.empty())
                break;
            word.text += c;
            advance();
        }
        return word;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

void addSwitches(CommandLine& line, std::string_view word)
{
    // "/b/w" carries two switches.
    std::size_t start = 1;
    while (true) {
        std::size_t next = word.find('/', start);
        line.switches.push_back(lowerCased(word.substr(start, next == std::string_view::npos ? next : next - start)));
        if (next == std::string_view::npos)
            break;
        start = next + 1;
    }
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
    Word target = scanner.readWord(false);
    if (line.redirection || target.text.empty())
        refuseCommand(std::string(texts::syntaxError));
    redirection.target = std::move(target.text);
    line.redirection = std::move(redirection);
}

}  // namespace

std::string lowerCased(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return out;
}

CommandLine parseCommandLine(std::string_view text)
{
    CommandLine line;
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
        Word word = scanner.readWord(!commandWordRead);
        if (!commandWordRead) {
            line.commandWord = lowerCased(word.text);
            commandWordRead = true;
        } else if (word.isSwitch) {
            addSwitches(line, word.text);
        } else {
            line.arguments.push_back(std::move(word.text));
        }
    }
    return line;
}

}  // namespace topscan::shell
