#include "base/locale_choice.h"

#include "base/ascii_case.h"
#include "base/code_page.h"

namespace topscan::base {

namespace {

// The value of the first of `names` that is set and not empty, as the C library picks a locale.
std::string_view firstSet(const std::vector<std::string>& environment, std::initializer_list<std::string_view> names)
{
    for (std::string_view name : names) {
        for (std::string_view entry : environment) {
            if (entry.size() > name.size() + 1 && entry.substr(0, name.size()) == name && entry[name.size()] == '=')
                return entry.substr(name.size() + 1);
        }
    }
    return {};
}

// The code set of a locale name language[_territory][.codeset][@modifier], in lower case and
// without "-" or "_" ("utf8", "iso88591"); empty when it names none.
std::string codeSet(std::string_view locale)
{
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos)
        return {};
    std::string set;
    for (char c : locale.substr(dot + 1, locale.find('@') == std::string_view::npos ? std::string_view::npos
                                                                                      : locale.find('@') - dot - 1)) {
        if (c != '-' && c != '_')
            set += asciiLowerCase(c);
    }
    return set;
}

Encoding encodingOf(std::string_view locale)
{
    const std::string set = codeSet(locale);
    if (set == "iso88591" || set == "iso885915" || set == "latin1")
        return Encoding::latin1;
    // A language with a territory and no code set is the C library's Latin-1 locale of that place.
    if (set.empty() && locale.find('_') != std::string_view::npos)
        return Encoding::latin1;
    return Encoding::codePage437;
}

Language languageOf(std::string_view locale)
{
    const bool german = locale.size() >= 2 && asciiLowerCase(locale[0]) == 'd' && asciiLowerCase(locale[1]) == 'e'
                        && (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
    return german ? Language::german : Language::english;
}

}  // namespace

LocaleChoice localeChoice(const std::vector<std::string>& environment)
{
    // UTF-8 exactly where the console shows the program's texts translated to it.
    return {languageOf(firstSet(environment, {"LC_ALL", "LC_MESSAGES", "LANG"})),
            localeUsesUtf8(environment) ? Encoding::utf8 : encodingOf(firstSet(environment, {"LC_ALL", "LC_CTYPE", "LANG"}))};
}

std::string encodedAs(Encoding encoding, std::string_view codePage437Bytes)
{
    switch (encoding) {
    case Encoding::utf8:
        return codePage437ToUtf8(codePage437Bytes);
    case Encoding::latin1:
        return codePage437ToLatin1(codePage437Bytes);
    case Encoding::codePage437:
        break;
    }
    return std::string(codePage437Bytes);
}

}  // namespace topscan::base
