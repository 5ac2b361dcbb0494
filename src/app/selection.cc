#include "app/selection.h"

namespace topscan {

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
}  // namespace

bool selectionChangesTheCommand(std::string_view fileSpec)
{
    bool quoted = false;
    for (char c : fileSpec) {
        if (c == '\n')
            return true;
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '&' || c == '|' || c == '<' || c == '>'))
            return true;
    }
    return quoted;
}

std::string selectionDirectory(std::string_view fileSpec)
{
    std::string name;
    bool quoted = false;
    for (char c : fileSpec) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && isBlank(c))
            return {};
        else
            name += c;
    }
    const std::size_t lastSeparator = name.find_last_of("\\/");
    return lastSeparator == std::string::npos ? std::string() : name.substr(0, lastSeparator + 1);
}

}  // namespace topscan
