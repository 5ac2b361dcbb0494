// What the user's locale asks of the texts that are the user's own to read, the help and the
// version line: their language and their encoding. The program's other texts are German code page
// 437 whatever the locale says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace topscan::base {

enum class Language { english, german };
enum class Encoding { codePage437, utf8, latin1 };

struct LocaleChoice {
    Language language = Language::english;
    Encoding encoding = Encoding::codePage437;
};

// The language from the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty: German
// for a locale of the language "de" (de, de_DE.UTF-8, de_AT@euro), English for any other. The
// encoding from the first of LC_ALL, LC_CTYPE and LANG: UTF-8 where its code set says so (also
// C.UTF-8), Latin-1 where it says ISO-8859-1 or -15, or where a language and territory name none
// (de_DE, as the C library reads it); code page 437 otherwise (none set, C, POSIX).
LocaleChoice localeChoice(const std::vector<std::string>& environment);

// Code page 437 bytes as `encoding` writes them; a character Latin-1 has not becomes "?".
std::string encodedAs(Encoding encoding, std::string_view codePage437Bytes);

}  // namespace topscan::base
