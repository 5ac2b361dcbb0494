/*
 * Keeps two tables of help lines, one per language, and hands out a view of the fitting one, while
 * the version line is put together on each call from the banner's parts and, in English, two texts
 * of its own. Both functions test for German alone; any other language value gets English. In the
 * German table a hex escape takes in every hex digit that follows, so a literal is split before
 * such a letter: "R\x81" "ckgabewert" keeps the c out of the escape, while "f\x81r" needs no
 * split.
 */
#include "app/help_text.h"

#include <array>

#include "app/banner.h"

namespace topscan {

namespace {

// Code page 437, like every text of the program: \x81 is ü, \x84 is ä, \x94 is ö.
constexpr std::array<std::string_view, 30> germanHelp = {
    "",
    "  TopScan [--unix] [--names] [--] DATEIAUSWAHL [n]   Auswahl untersuchen",
    "  TopScan --help | -h | /?                           diese Hilfe",
    "  TopScan --version                                  die Versionszeile",
    "",
    "DATEIAUSWAHL  ein Dateiname oder ein Muster mit * und ?, auch mit Verzeichnis",
    "              (sub/*.txt, /var/log/*.log); Namen mit Leerzeichen in \"...\".",
    "              In einer Unix-Shell alles in '...' setzen: topscan '*.txt [3]'",
    "[n]           am Ende nach einem Leerzeichen: die ersten n Zeilen je Datei.",
    "",
    "  --unix   Unix-Textdateien: LF, CR LF und CR beenden je eine Zeile, und",
    "           jede geschriebene Zeile endet mit LF.",
    "  --names  in topscan.out vor jeder 1. Zeile der Dateiname und ein TAB,",
    "           eine Zeile je untersuchte Datei, auch f\x81r leere Dateien.",
    "  --       beendet die Optionen (f\x81r eine Auswahl, die mit -- beginnt).",
    "",
    "Geschrieben werden:",
    "  topscan.out   die 1. Zeile jeder nicht leeren Datei (aktuelles Verzeichnis)",
    "  NAME.lns      bei n > 1 die ersten n Zeilen, neben der Datei NAME",
    "  topscan.tmp, topscan.sng, topscan.ous   Hilfsdateien (aktuelles Verzeichnis)",
    "",
    "Zeilen: ohne --unix DOS-Text (CR und CR LF beenden eine Zeile, LF allein",
    "  nicht; geschrieben wird CR LF). Byte 26 beendet die Datei.",
    "",
    "Tasten: Strg+C bricht ab, Strg+Z h\x84lt an, Strg+\\ schaltet das Druckerecho.",
    "COMSPEC nennt den Befehlsinterpreter; ohne COMSPEC arbeitet der eingebaute.",
    "",
    "R\x81" "ckgabewert: 0 fertig; 2 unvollst\x84ndig (ein Befehl schlug fehl);",
    "  1 bis 255 die Fehlernummer (70: ein anderer Lauf im selben Verzeichnis);",
    "  130 abgebrochen; 255 schwerer Laufzeitfehler.",
};

// Follows the German table line for line, so a change to an option, a file name or an exit status
// has to be made in both. The array's size is fixed at 30: one line more does not compile, but one
// line less does and leaves an empty view at the end.
constexpr std::array<std::string_view, 30> englishHelp = {
    "",
    "  TopScan [--unix] [--names] [--] SELECTION [n]   examine the selection",
    "  TopScan --help | -h | /?                        this help",
    "  TopScan --version                               the version line",
    "",
    "SELECTION  a file name or a pattern with * and ?, also with a directory",
    "           (sub/*.txt, /var/log/*.log); names with blanks in \"...\".",
    "           On a Unix shell put all of it in '...': topscan '*.txt [3]'",
    "[n]        at the end after a blank: the first n lines of each file.",
    "",
    "  --unix   Unix text files: LF, CR LF and CR each end a line, and every",
    "           line written ends in LF.",
    "  --names  in topscan.out the file's name and a TAB before each first line,",
    "           one line for every file examined, empty files too.",
    "  --       ends the options (for a selection that begins with --).",
    "",
    "Written:",
    "  topscan.out   the first line of every non-empty file (current directory)",
    "  NAME.lns      with n > 1 the first n lines, beside the file NAME",
    "  topscan.tmp, topscan.sng, topscan.ous   scratch files (current directory)",
    "",
    "Lines: without --unix DOS text (CR and CR LF end a line, LF alone does",
    "  not; lines are written with CR LF). Byte 26 ends the file.",
    "",
    "Keys: Ctrl+C breaks, Ctrl+Z pauses, Ctrl+\\ switches the printer echo.",
    "COMSPEC names the command interpreter; without it the bundled one works.",
    "",
    "Exit status: 0 done; 2 incomplete (a command failed);",
    "  1 to 255 the failure number (70: another run in the same directory);",
    "  130 broken off; 255 fatal run-time error.",
};

// Ends in a blank, and the text below begins with one, because versionLine puts nothing between
// the parts.
constexpr std::string_view englishAuthorNotice = "TopScan (C) the TopScan developers, version ";
// Stands apart from the banner's date text that the German line uses, so the two have to be
// changed together.
constexpr std::string_view englishDateText = " of 7 October 2007";

}  // namespace

// The span points into a constant table that lives as long as the program, so a caller may keep it
// and frees nothing.
std::span<const std::string_view> helpLines(base::Language language)
{
    if (language == base::Language::german)
        return germanHelp;
    return englishHelp;
}

// Both languages take the version text from the banner, so a new version number is entered there
// once.
std::string versionLine(base::Language language)
{
    if (language == base::Language::german)
        return std::string(banner::authorNotice) + std::string(banner::versionText) + std::string(banner::dateText);
    return std::string(englishAuthorNotice) + std::string(banner::versionText) + std::string(englishDateText);
}

}  // namespace topscan
