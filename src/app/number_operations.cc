#include "app/number_operations.h"

#include "report/failure.h"

#include <cmath>

namespace topscan {

namespace {
// Halfway between the largest finite single (2^128 - 2^104) and the next step, 2^128. A tie rounds
// to even, which is upwards here, so from this magnitude on a value would round to infinity.
constexpr double firstSingleOverflow = 0x1.ffffffp+127;
}  // namespace

float integerToSingle(std::int16_t value)
{
    return static_cast<float>(value);
}

float toSingle(double value)
{
    // Checked before converting: the conversion itself would quietly give an infinity.
    if (!(std::fabs(value) < firstSingleOverflow) && !std::isnan(value))
        raiseFailure(failure::overflow);
    return static_cast<float>(value);
}

std::int16_t toInteger16(double value)
{
    // nearbyint rounds in the current mode, which the program leaves at its default, to nearest
    // with ties to even; unlike rint it raises no inexact flag.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        raiseFailure(failure::overflow);
    return static_cast<std::int16_t>(rounded);
}

// A double holds more than twice the single significand plus two bits, so rounding the sum first
// to double and then to single gives the same single as rounding the exact sum once.
float addSingle(float a, float b)
{
    return toSingle(static_cast<double>(a) + static_cast<double>(b));
}

float subtractSingle(float a, float b)
{
    return toSingle(static_cast<double>(a) - static_cast<double>(b));
}

}  // namespace topscan
