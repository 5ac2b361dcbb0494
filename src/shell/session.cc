/*
 * Reads the locale from the process environment, once for each Session as its default
 * nameCharacters.
 */
#include "shell/session.h"

#include "base/code_page.h"
#include "host/process_environment-posix.h"

namespace topscan::shell {

NameCharacters nameCharactersOfLocale()
{
    return base::localeUsesUtf8(host::processEnvironment()) ? NameCharacters::utf8 : NameCharacters::bytes;
}

}  // namespace topscan::shell
