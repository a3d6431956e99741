#pragma once
// Numbers the JSON grammar allows but the 64-bit ranges do not hold: each as
// text, as the strict readers name it in a mismatch, and as a double (none
// beyond the double range). Decoder tests put them in required, lenient and
// unknown members.

#include <optional>

namespace pb::testing {

struct WideNumber {
    const char* text;
    const char* phrase;
    std::optional<double> value;
};

inline const WideNumber kWideNumbers[] = {
    {"18446744073709551616", "floating point `18446744073709552000.0`", 18446744073709551616.0},
    {"-9223372036854775809", "floating point `-9223372036854778000.0`", -9223372036854777856.0},
    {"1e400", "floating point `inf`", std::nullopt},
    {"-1e400", "floating point `-inf`", std::nullopt},
    {"1234567890123456789012345678901234567890",
     "floating point `1234567890123456800000000000000000000000.0`",
     1234567890123456789012345678901234567890.0},
};

}  // namespace pb::testing
