// The help and the version line, the two texts a user asks for, in the user's language.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/locale_choice.h"

namespace topscan {

// The lines that follow the usage line when the help is asked for, as code page 437 bytes.
std::span<const std::string_view> helpLines(base::Language);

// The author and version line; the German one is the banner's second line.
std::string versionLine(base::Language);

}  // namespace topscan
