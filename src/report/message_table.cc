/*
 * Looks up fixed texts by code in a constant table. The results are views of string literals, so
 * they stay valid for the whole run and nobody frees them. messageText maps plain failure numbers
 * to table keys before it asks, and uses the cannotBeShown entry when a key is missing, so that
 * entry must stay in the table. A literal has to be split after an umlaut when the next letter is
 * a hex digit, as in "\x9A" "berlauf", or the escape would take in that letter.
 */
#include "report/message_table.h"

#include <utility>

namespace topscan {

namespace {

using namespace std::string_view_literals;

// Umlauts: \x84 a-umlaut, \x94 o-umlaut, \x81 u-umlaut, \x9A capital U-umlaut.
constexpr std::pair<FailureCode, std::string_view> messages[] = {
    {0x1005, "Unzul\x84ssiger Funktionsaufruf"sv},
    {0x1006, "\x9A" "berlauf"sv},
    {0x1007, "Speicherkapazit\x84t reicht nicht aus"sv},
    {0x100B, "Division durch Null"sv},
    {0x100D, "Unvertr\x84gliche Datentypen"sv},
    {0x100E, "Platz f\x81r Zeichenkette nicht ausreichend"sv},
    {0x1018, "Laufzeitfehler am Ger\x84t"sv},
    {0x1019, "Ger\x84" "tefehler"sv},
    {0x101B, "Papier zu Ende"sv},
    {0x1034, "Falscher Dateiname oder Dateinummer"sv},
    {0x1035, "Datei nicht gefunden"sv},
    {0x1036, "Falscher Dateimodus"sv},
    {0x1037, "Datei bereits ge\x94" "ffnet"sv},
    {0x1039, "Ger\x84te-E/A-Fehler"sv},
    {0x103D, "Diskette/Festplatte voll"sv},
    {0x103E, "Eingabe nach Dateiende"sv},
    {0x103F, "Falsche Datensatznummer"sv},
    {0x1040, "Unzul\x84ssiger Dateiname"sv},
    {0x1043, "Zu viele Dateien"sv},
    {0x1044, "Ger\x84t nicht verf\x81gbar"sv},
    {0x1046, "Zugriff nicht gestattet"sv},
    {0x1047, "Diskette nicht bereit"sv},
    {0x1048, "Datentr\x84gerfehler"sv},
    {0x104B, "Pfad-/Datei-Zugriffsfehler"sv},
    {0x104C, "Pfad nicht gefunden"sv},
    {0x10FF, "Fehler kann nicht ausgegeben werden"sv},
    {0x8007, "Beliebige Taste zum Fortsetzen dr\x81" "cken"sv},
    {0x8008, " in "sv},
    {0x800A, "Zeile "sv},
    {0x800B, "Modul "sv},
    {0x800C, " an Adresse "sv},
    {0x800D, "*Unterbrochen*"sv},
    {0x9000, "Zeichenkettenbereich besch\x84" "digt"sv},
    {0x9400, "Keine Zeilennummer in "sv},
    {0x9800, "DOS 2.10 oder h\x94here Version erforderlich"sv},
    {0x9802, "Speicherkapazit\x84t reicht nicht aus"sv},
    {0x9803, "DOS-Speicherbereich Fehler"sv},
    {0x9804, "Far Heap besch\x84" "digt"sv},
    {0x9AFF, "\r\nLaufzeitfehler "sv},
    {0x9A02, "R6002\r\n- Gleitkomma nicht geladen\r\n"sv},
    {0x9A03, "R6003\r\n- Ganzzahl dividiert durch 0\r\n"sv},
};

}  // namespace

// Takes the key as it stands: failure 53 is 35h and must arrive as 1035h to find "Datei nicht
// gefunden".
std::optional<std::string_view> findMessage(FailureCode code)
{
    // A plain scan, so the entries need no particular order.
    for (const auto& [entryCode, text] : messages) {
        if (entryCode == code)
            return text;
    }
    // Failure 9, for example, arrives as 1009h, which has no entry.
    return std::nullopt;
}

}  // namespace topscan
