#pragma once
// Shortest round-trip texts of doubles, shared by the writer and the error
// phrases.

#include <string>

namespace pb::json::detail {

// The shortest decimal digits that read back to |v| (finite, not zero), and
// the decimal exponent of the first digit: v = 0.d1d2d3... * 10^(exp + 1).
struct ShortestDigits {
    std::string digits;
    int exponent = 0;
};
ShortestDigits shortest_digits(double v);

// The writer's form: positional for decimal exponents from -5 to 15, else
// d.ddde<exp> with no '+' and no leading zeros; ".0" after a whole number.
// "null" when not finite.
std::string format_double_text(double v);

// Positional text with the shortest digits and no exponent (1e20 ->
// "100000000000000000000", 1e-7 -> "0.0000001", -0.0 -> "-0"); "NaN", "inf"
// and "-inf" for the non-finite values.
std::string positional_double(double v);

}  // namespace pb::json::detail
