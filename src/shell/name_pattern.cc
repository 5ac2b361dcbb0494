#include "shell/name_pattern.h"

#include "host/ascii_case.h"

namespace topscan::shell {

namespace {

unsigned char folded(char c)
{
    return static_cast<unsigned char>(host::asciiLowerCase(c));
}

// "*" and "?" over the whole name, with backtracking to the last "*" only, which keeps the cost
// linear in practice.
bool globMatches(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t nameAtStar = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            nameAtStar = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || folded(pattern[p]) == folded(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++nameAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

bool hasWildcards(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool matchesNamePattern(std::string_view pattern, std::string_view name)
{
    if (name.empty() || pattern.empty())
        return false;
    if (name.front() == '.' && pattern.front() != '.')
        return false;
    if (globMatches(pattern, name))
        return true;
    // A DOS name always had an extension field, so "NAME.*" also takes a name without a dot, and
    // "NAME." takes only names without one.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return name.find('.') == std::string_view::npos && globMatches(pattern.substr(0, pattern.size() - 2), name);
    if (pattern.back() == '.' && pattern.find_first_not_of('.') != std::string_view::npos)
        return name.find('.') == std::string_view::npos && globMatches(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

bool comesBeforeInListing(std::string_view a, std::string_view b)
{
    std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        if (folded(a[i]) != folded(b[i]))
            return folded(a[i]) < folded(b[i]);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;  // std::string_view compares as unsigned char
}

}  // namespace topscan::shell
