#include "app/command_options.h"

#include <array>

#include "app/banner.h"
#include "base/ascii_case.h"

namespace topscan {

namespace {

// Code page 437, like every text of the program: \x81 is ü, \x84 is ä.
constexpr std::array<std::string_view, 27> helpLines = {
    "",
    "  TopScan DATEIAUSWAHL [n]              Auswahl untersuchen",
    "  TopScan --unix [--] DATEIAUSWAHL [n]  dasselbe mit Unix-Textdateien",
    "  TopScan --help | -h | /?              diese Hilfe",
    "  TopScan --version                     die Versionszeile",
    "",
    "DATEIAUSWAHL  ein Dateiname oder ein Muster mit * und ?, auch mit Verzeichnis",
    "              (sub/*.txt, /var/log/*.log); Namen mit Leerzeichen in \"...\".",
    "              In einer Unix-Shell alles in '...' setzen: topscan '*.txt [3]'",
    "[n]           am Ende nach einem Leerzeichen: die ersten n Zeilen je Datei.",
    "",
    "Geschrieben werden:",
    "  topscan.out   die 1. Zeile jeder nicht leeren Datei (aktuelles Verzeichnis)",
    "  NAME.lns      bei n > 1 die ersten n Zeilen, neben der Datei NAME",
    "  topscan.tmp, topscan.sng, topscan.ous   Hilfsdateien (aktuelles Verzeichnis)",
    "",
    "Zeilen: ohne --unix DOS-Text (CR und CR LF beenden eine Zeile, LF allein",
    "  nicht; geschrieben wird CR LF). Mit --unix beenden LF, CR LF und CR je eine",
    "  Zeile, und jede geschriebene Zeile endet mit LF. Byte 26 beendet die Datei.",
    "  --  beendet die Optionen (f\x81" "r eine Auswahl, die mit -- beginnt).",
    "",
    "Tasten: Strg+C bricht ab, Strg+Z h\x84" "lt an, Strg+\\ schaltet das Druckerecho.",
    "COMSPEC nennt den Befehlsinterpreter; ohne COMSPEC arbeitet der eingebaute.",
    "",
    "R\x81" "ckgabewert: 0 fertig; 2 unvollst\x84" "ndig (ein Befehl schlug fehl);",
    "  1 bis 255 die Fehlernummer (70: ein anderer Lauf im selben Verzeichnis);",
    "  130 abgebrochen; 255 schwerer Laufzeitfehler.",
};

std::string_view withoutBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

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

    std::string_view rest = tail.substr(std::min(tail.size(), tail.find_first_not_of(' ')));
    for (;;) {
        const std::string_view word = rest.substr(0, rest.find(' '));
        const bool unixOption = base::equalIgnoringAsciiCase(word, "--unix");
        if (!unixOption && word != "--")
            break;
        if (unixOption)
            options.lineRules = LineRules::unixText;
        rest.remove_prefix(word.size());
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
        if (!unixOption)
            break;
    }
    options.selection = rest;
    return options;
}

std::string versionLine()
{
    return std::string(banner::authorNotice) + std::string(banner::versionText) + std::string(banner::dateText);
}

void writeHelp(Console& console)
{
    for (std::string_view line : helpLines)
        console.writeConsoleLine(line);
}

void useLineRules(Run& run, LineRules rules)
{
    run.files.useLineRules(rules);
    if (rules == LineRules::unixText)
        run.console.endLinesWithLineFeed();
}

}  // namespace topscan
