// The interpreter's name patterns against a model built another way: a memoised recursive matcher
// where the interpreter backtracks to its last "*", and the extension field of a DOS name as a
// pattern rewritten for a name without a dot where the interpreter tries a second match. "*" takes
// any run of bytes, "?" any one byte, ASCII letters match either case while other bytes match only
// themselves, and a name that begins with "." needs a pattern that does too. The listing order and
// the case-blind comparison are checked as the orders they claim to be.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii_case.h"
#include "model_check.h"
#include "shell/name_pattern.h"

namespace topscan::fuzz {
namespace {

constexpr std::size_t longestPart = 20;
constexpr std::string_view alphabet{"aAbB..**?xX\x84\x8E~-_"};

char folded(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Memoised, so that a pattern of many stars stays cheap.
class Glob {
public:
    Glob(std::string_view pattern, std::string_view name) : pattern_(pattern), name_(name) {}

    bool matches(std::size_t p = 0, std::size_t n = 0)
    {
        if (const auto known = memo_.find({p, n}); known != memo_.end())
            return known->second;
        bool result;
        if (p == pattern_.size())
            result = n == name_.size();
        else if (pattern_[p] == '*')
            result = matches(p + 1, n) || (n < name_.size() && matches(p, n + 1));
        else
            result = n < name_.size() && (pattern_[p] == '?' || folded(pattern_[p]) == folded(name_[n])) &&
                     matches(p + 1, n + 1);
        memo_[{p, n}] = result;
        return result;
    }

private:
    std::string_view pattern_;
    std::string_view name_;
    std::map<std::pair<std::size_t, std::size_t>, bool> memo_;
};

bool globMatches(std::string_view pattern, std::string_view name)
{
    return Glob(pattern, name).matches();
}

// A DOS name always had an extension field, empty for a name without a dot. So, for such a name,
// a pattern's own extension field at its end, "*" or nothing, asks for nothing and is left off;
// any other pattern keeps its dot, which no letter of the name can match. "." and ".." name
// directories and have no extension field to leave off.
std::string_view patternFor(std::string_view pattern, std::string_view name)
{
    if (name.find('.') != std::string_view::npos || pattern.find_first_not_of('.') == std::string_view::npos)
        return pattern;
    for (std::string_view emptyExtension : {".*", "."}) {
        if (pattern.size() >= emptyExtension.size()
            && pattern.compare(pattern.size() - emptyExtension.size(), emptyExtension.size(), emptyExtension) == 0)
            return pattern.substr(0, pattern.size() - emptyExtension.size());
    }
    return pattern;
}

bool modelMatches(std::string_view pattern, std::string_view name)
{
    if (pattern.empty() || name.empty())
        return false;
    const bool hidden = name.front() == '.';
    if (hidden && pattern.front() != '.')
        return false;
    return globMatches(patternFor(pattern, name), name);
}

bool modelEqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i]))
            return false;
    }
    return true;
}

std::string folded(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = folded(c);
    return out;
}

std::string yesNo(bool value)
{
    return value ? "yes" : "no";
}

}  // namespace
}  // namespace topscan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace topscan::fuzz;
    using namespace topscan::shell;
    // The input splits at its first byte 0 into pattern and name.
    std::string pattern;
    std::string name;
    bool inName = false;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && !inName) {
            inName = true;
            continue;
        }
        std::string& part = inName ? name : pattern;
        if (part.size() < longestPart)
            part += alphabet[data[i] % alphabet.size()];
    }
    const std::string input = pattern + " | " + name;

    expectSame("matchesNamePattern agrees with the recursive matcher", input, yesNo(matchesNamePattern(pattern, name)),
               yesNo(modelMatches(pattern, name)));
    expectSame("hasWildcards sees a * or ?", input, yesNo(hasWildcards(pattern)),
               yesNo(pattern.find_first_of("*?") != std::string::npos));
    expectSame("equalIgnoringAsciiCase folds ASCII letters only", input,
               yesNo(topscan::base::equalIgnoringAsciiCase(pattern, name)),
               yesNo(modelEqualsIgnoringCase(pattern, name)));

    // The listing order is total and strict, and two names that differ other than in case sort
    // as their case-folded forms do.
    const bool before = comesBeforeInListing(pattern, name);
    const bool after = comesBeforeInListing(name, pattern);
    if (pattern == name) {
        expectSame("no name comes before itself", input, yesNo(before || after), "no");
    } else {
        expectSame("of two different names exactly one comes first", input, yesNo(before != after), "yes");
        const std::string a = folded(pattern);
        const std::string b = folded(name);
        if (a != b) {
            // std::string compares bytes as unsigned char, a prefix first.
            expectSame("the listing sorts by the case-folded names", input, yesNo(before), yesNo(a < b));
        }
    }
    return 0;
}
