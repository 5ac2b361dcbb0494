// The count syntax: textToNumber against a reference reader of the decimal, "&H" and "&O"
// grammar written afresh from its rules. Inputs are drawn from the bytes the grammar cares
// about, so that nearly every input says something about it. A few corners of the grammar are
// open (what a prefix without digits reads as, for instance); there the model lists every
// acceptable outcome.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/count_conversion.h"
#include "model_check.h"
#include "report/failure.h"

namespace topscan::fuzz {
namespace {

constexpr std::size_t longestText = 48;
constexpr int exponentLimit = 32767;
constexpr int significantDigits = 18;

// Digits twice, so that long numbers come up often.
constexpr char alphabetBytes[] = "01234567890123456789.+-eEdD&hHoOfFaA !#%\t\n\rx]\0";
constexpr std::string_view alphabet{alphabetBytes, sizeof alphabetBytes - 1};  // the NUL is one of them

struct Outcome {
    FailureCode failure = 0;
    std::optional<double> value;  // without a failure: empty when any value will do

    std::string describe() const
    {
        if (failure != 0)
            return "failure " + std::to_string(failure);
        if (!value)
            return "any value";
        char shown[64];
        std::snprintf(shown, sizeof shown, "%.17g%s", *value, std::signbit(*value) ? " (negative sign)" : "");
        return shown;
    }
};

Outcome valueOutcome(double value)
{
    return Outcome{0, value};
}
Outcome failureOutcome(FailureCode code)
{
    return Outcome{code, std::nullopt};
}

bool accepts(const Outcome& expected, const Outcome& actual)
{
    if (expected.failure != 0 || actual.failure != 0)
        return expected.failure == actual.failure;
    if (!expected.value)
        return true;
    // Exactly, sign included: a count of -0 or a last-bit slip must show. The program rounds
    // correctly, as the model does.
    return *expected.value == *actual.value && std::signbit(*expected.value) == std::signbit(*actual.value);
}

bool isWhite(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDecimalDigit(int c)
{
    return c >= '0' && c <= '9';
}
int upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// Where the grammar is read two ways, the model follows both.
enum class SecondPointWithoutDigits { endsTheNumber, isReadOver };

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // -1 at the end of the text.
    int at() const { return position_ < text_.size() ? static_cast<unsigned char>(text_[position_]) : -1; }
    int pastWhite()
    {
        while (isWhite(at()))
            ++position_;
        return at();
    }
    void skip() { ++position_; }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Type marks "%" and "&" demand a whole number in their type's range.
std::optional<FailureCode> typeMarkFailure(int mark, bool whole, double value)
{
    if (mark == '%' && !(whole && value >= -32768.0 && value <= 32767.0))
        return failure::typeMismatch;
    if (mark == '&' && !(whole && value >= -2147483648.0 && value <= 2147483647.0))
        return failure::typeMismatch;
    return std::nullopt;
}

Outcome readDecimal(Reader reader, SecondPointWithoutDigits secondPoint)
{
    bool negative = false;
    if (reader.pastWhite() == '+' || reader.at() == '-') {
        negative = reader.at() == '-';
        reader.skip();
    }
    std::string wholePart;
    std::string fraction;
    bool point = false;
    bool digitless = false;  // a second point with no digit before it
    for (;;) {
        const int c = reader.pastWhite();
        if (isDecimalDigit(c)) {
            (point ? fraction : wholePart) += static_cast<char>(c);
        } else if (c == '.' && !point) {
            point = true;
        } else if (c == '.' && wholePart.empty() && fraction.empty() &&
                   secondPoint == SecondPointWithoutDigits::isReadOver) {
            digitless = true;
        } else {
            break;
        }
        reader.skip();
    }
    const bool hasDigit = !digitless && !(wholePart.empty() && fraction.empty());

    bool exponentLetter = false;
    long exponent = 0;
    if (upper(reader.pastWhite()) == 'E' || upper(reader.at()) == 'D') {
        exponentLetter = true;
        reader.skip();
        bool exponentNegative = false;
        if (reader.pastWhite() == '+' || reader.at() == '-') {
            exponentNegative = reader.at() == '-';
            reader.skip();
        }
        while (isDecimalDigit(reader.pastWhite())) {
            exponent = std::min<long>(exponent * 10 + (reader.at() - '0'), exponentLimit);
            reader.skip();
        }
        if (exponentNegative)
            exponent = -exponent;
    }

    // The digits as one whole number, its leading zeros gone, cut after the 18th significant
    // digit: later digits count as zeros before the point and are dropped after it, which both
    // come to setting them to zero.
    std::string digits = hasDigit ? wholePart + fraction : std::string();
    digits.erase(0, digits.find_first_not_of('0') == std::string::npos ? digits.size() : digits.find_first_not_of('0'));
    double value = 0.0;
    if (!digits.empty()) {
        for (std::size_t i = significantDigits; i < digits.size(); ++i)
            digits[i] = '0';
        const std::string decimal = (negative ? "-" : "") + digits + "e" +
                                    std::to_string(exponent - static_cast<long>(fraction.size()));
        value = std::strtod(decimal.c_str(), nullptr);
        if (std::fabs(value) >= DBL_MAX)
            return failureOutcome(failure::overflow);
        if (value == 0.0)
            value = 0.0;  // an underflow of a negative number is no -0
    }
    const bool whole = hasDigit && !point && !exponentLetter;
    if (const auto failed = typeMarkFailure(reader.pastWhite(), whole, value))
        return failureOutcome(*failed);
    return valueOutcome(value);
}

// After "&": the base letter, a sign, the digits, and the type mark right after them.
std::vector<Outcome> readPrefixed(std::string_view text)
{
    std::size_t i = 1;
    auto at = [&](std::size_t index) { return index < text.size() ? static_cast<unsigned char>(text[index]) : -1; };
    unsigned base = 8;
    if (upper(at(i)) == 'H' || upper(at(i)) == 'O') {
        base = upper(at(i)) == 'H' ? 16 : 8;
        ++i;
    }
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    auto digitOf = [&](int c) -> int {
        int d = isDecimalDigit(c) ? c - '0' : (upper(c) >= 'A' && upper(c) <= 'F') ? upper(c) - 'A' + 10 : 99;
        return d < static_cast<int>(base) ? d : -1;
    };
    std::uint64_t magnitude = 0;
    bool anyDigit = false;
    bool beyond32Bits = false;
    for (; digitOf(at(i)) >= 0; ++i) {
        anyDigit = true;
        magnitude = magnitude * base + static_cast<unsigned>(digitOf(at(i)));
        if (magnitude > 0xFFFFFFFFu) {
            beyond32Bits = true;
            magnitude &= 0xFFFFFFFFu;
        }
    }
    const int mark = at(i);
    if (!anyDigit || beyond32Bits) {
        // The value is left open here, and whether a type mark still fails on it.
        std::vector<Outcome> open{Outcome{}};
        if (mark == '%' || mark == '&')
            open.push_back(failureOutcome(failure::typeMismatch));
        return open;
    }
    const auto bits = static_cast<std::uint32_t>(negative ? (0x100000000u - magnitude) & 0xFFFFFFFFu : magnitude);
    const double asSigned = static_cast<std::int32_t>(bits);
    double result = asSigned;
    if (mark != '&' && bits <= 0xFFFF)
        result = static_cast<std::int16_t>(bits);
    std::vector<Outcome> outcomes;
    // The value a type mark judges is the one before the 16-bit reading; whether that is the
    // 32 bits taken as signed or as unsigned is not said, so both are accepted.
    for (const double judged : {asSigned, static_cast<double>(bits)}) {
        const auto failed = typeMarkFailure(mark, true, judged);
        outcomes.push_back(failed ? failureOutcome(*failed) : valueOutcome(result));
    }
    return outcomes;
}

std::vector<Outcome> modelOf(std::string_view text)
{
    // The start skips blanks, tabs and line feeds, but no carriage return: a CR ahead of "&"
    // leads into the decimal reading, which skips it.
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n'))
        ++start;
    if (start < text.size() && text[start] == '&')
        return readPrefixed(text.substr(start));
    Reader reader(text.substr(start));
    return {readDecimal(reader, SecondPointWithoutDigits::endsTheNumber),
            readDecimal(reader, SecondPointWithoutDigits::isReadOver)};
}

Outcome programOf(std::string_view text)
{
    try {
        return valueOutcome(textToNumber(Text(text)));
    } catch (const Failure& raised) {
        return failureOutcome(raised.code);
    }
}

}  // namespace
}  // namespace topscan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace topscan::fuzz;
    std::string text;
    for (std::size_t i = 0; i < size && text.size() < longestText; ++i)
        text += alphabet[data[i] % alphabet.size()];

    const Outcome actual = programOf(text);
    const std::vector<Outcome> expected = modelOf(text);
    for (const Outcome& acceptable : expected) {
        if (accepts(acceptable, actual))
            return 0;
    }
    std::string listed;
    for (const Outcome& acceptable : expected)
        listed += (listed.empty() ? "" : " or ") + acceptable.describe();
    disagree("textToNumber reads the count syntax as its rules say", text, actual.describe(), listed);
}
