// The interpreter's own texts, German and in code page 437 like everything TopScan shows. Texts
// that name a file are built as "TEXT - NAME" (base/named_message.h).
#pragma once

#include <string>
#include <string_view>

namespace topscan::shell::texts {

inline constexpr std::string_view lineEnd = "\r\n";

inline constexpr std::string_view fileNotFound = "Datei nicht gefunden";
inline constexpr std::string_view pathNotFound = "Pfad nicht gefunden";
inline constexpr std::string_view accessDenied = "Zugriff verweigert";
// Several names differ from the one given in case only, and none is it exactly.
inline constexpr std::string_view ambiguousName = "Mehrdeutiger Dateiname";
inline constexpr std::string_view unknownCommand = "Befehl oder Dateiname nicht gefunden";
inline constexpr std::string_view invalidSwitch = "Ung\x81ltiger Schalter";
inline constexpr std::string_view wrongParameterCount = "Ung\x81ltige Anzahl von Parametern";
inline constexpr std::string_view syntaxError = "Syntaxfehler";
inline constexpr std::string_view notSupported =
    "Eingabeumleitung, Pipes und Befehlsverkettung werden nicht unterst\x81tzt, Befehl nicht ausgef\x81hrt";
inline constexpr std::string_view interrupted = "Befehl abgebrochen";
inline constexpr std::string_view sourceIsDirectory = "Quelle ist ein Verzeichnis";
inline constexpr std::string_view notARegularFile = "Keine gew\x94hnliche Datei (Ger\x84t oder Pipe)";
inline constexpr std::string_view copyOntoItself = "Datei kann nicht auf sich selbst kopiert werden";
inline constexpr std::string_view diskFull = "Zu wenig Speicherplatz auf dem Datentr\x84ger";
inline constexpr std::string_view readFault = "Fehler beim Lesen";
inline constexpr std::string_view writeFault = "Fehler beim Schreiben";
inline constexpr std::string_view unusableName =
    "Name mit Anf\x81hrungszeichen, Steuerzeichen oder \\ ausgelassen";
inline constexpr std::string_view filesCopied = "        1 Datei(en) kopiert";
inline constexpr std::string_view directoryHeading = " Verzeichnis von ";
inline constexpr std::string_view filesCounted = " Datei(en)";
inline constexpr std::string_view bytesCounted = " Bytes";

}  // namespace topscan::shell::texts
