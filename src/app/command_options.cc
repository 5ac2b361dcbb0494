/*
 * Splits the command tail into leading options and a selection, and carries out what those options
 * ask for. The reading only fills a CommandOptions and writes nothing; the write functions send
 * the answers to the console, and the line rules are applied to the run separately. Help and
 * version lines pass through one encoding step on their way out.
 */
#include "app/command_options.h"

#include "app/banner.h"
#include "app/help_text.h"
#include "base/ascii_case.h"
#include "base/named_message.h"

namespace topscan {

namespace {

std::string_view withoutBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // A character other than a blank exists here, so the backward search finds one too: " -h "
    // gives first 1 and last 2, hence length 2.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The bytes a console line must hold to be shown in `locale`'s encoding.
std::string forTheLocale(const Console& console, base::LocaleChoice locale, std::string_view codePage437Bytes)
{
    // A terminal under a UTF-8 locale gets the program's bytes translated by the console device.
    if (locale.encoding == base::Encoding::utf8 && console.outputIsConsole())
        return std::string(codePage437Bytes);
    // Output that is not a terminal comes here under UTF-8 as well; converting the terminal's
    // bytes too would translate them twice.
    return base::encodedAs(locale.encoding, codePage437Bytes);
}

}  // namespace

// The selection and the unknown option are views into `tail`, so its characters must outlive the
// result.
CommandOptions readCommandOptions(std::string_view tail)
{
    CommandOptions options;
    const std::string_view whole = withoutBlanks(tail);
    for (std::string_view help : {"--help", "-h", "/?"}) {
        if (base::equalIgnoringAsciiCase(whole, help)) {
            options.request = CommandRequest::help;
            return options;
        }
    }
    if (base::equalIgnoringAsciiCase(whole, "--version")) {
        options.request = CommandRequest::version;
        return options;
    }

    // Taken from `tail`, not `whole`, so blanks after the selection stay in it. For a blank tail
    // the search gives npos, which min turns into the size, leaving `rest` empty.
    std::string_view rest = tail.substr(std::min(tail.size(), tail.find_first_not_of(' ')));
    auto takeWord = [&rest](std::string_view word) {
        rest.remove_prefix(word.size());
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
    };
    for (;;) {
        const std::string_view word = rest.substr(0, rest.find(' '));
        // Tested before the general "--" prefix below, which would report it as unknown.
        if (word == "--") {
            takeWord(word);
            break;
        }
        if (base::equalIgnoringAsciiCase(word, "--unix")) {
            options.lineRules = LineRules::unixText;
        } else if (base::equalIgnoringAsciiCase(word, "--names")) {
            options.summaryLines = SummaryLines::namedFirstLines;
        } else if (word.starts_with("--") && !base::equalIgnoringAsciiCase(word, "--help")
                   && !base::equalIgnoringAsciiCase(word, "--version")) {
            options.request = CommandRequest::unknownOption;
            options.unknownOption = word;
            return options;
        } else {
            // An empty word also ends here, so "--unix " gives an empty selection, while "--unix
            // --help" gives the selection "--help".
            break;
        }
        takeWord(word);
    }
    options.selection = rest;
    return options;
}

void writeHelp(Console& console, base::LocaleChoice locale)
{
    for (std::string_view line : helpLines(locale.language))
        console.writeConsoleLine(forTheLocale(console, locale, line));
}

void writeVersion(Console& console, base::LocaleChoice locale)
{
    console.writeConsoleLine(forTheLocale(console, locale, versionLine(locale.language)));
}

void writeUnknownOption(Console& console, base::Language language, std::string_view option)
{
    const std::string_view text = language == base::Language::german ? "Unbekannte Option" : "Unknown option";
    console.writeErrorLine(base::namedMessage(text, option));
    console.writeErrorLine(banner::usageLine);
}

void useLineRules(Run& run, LineRules rules)
{
    run.files.useLineRules(rules);
    if (rules == LineRules::unixText)
        run.console.endLinesWithLineFeed();
}

}  // namespace topscan
