/*
 * Turns doubles into decimal text that reads back to the same value. Both formatters deal with
 * non-finite values, sign and zero themselves, then take bare digits and an exponent from
 * shortest_digits and place the point by kk, the count of digits before it. They differ in that
 * only format_double_text switches to an exponent and marks whole numbers with ".0".
 */
#include "core/json/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace pb::json::detail {

ShortestDigits shortest_digits(double v) {
    // std::to_chars without a precision gives the shortest digits that read
    // back to the same value, here as "d.ddde[+-]xx".
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    ShortestDigits out;
    if (ec != std::errc{}) return out;
    const char* p = buf;
    for (; p != end && *p != 'e'; ++p) {
        if (*p != '.') out.digits += *p;
    }
    if (p != end) {
        ++p;  // 'e'
        int exponent = 0;
        // std::from_chars accepts a leading '-' but not a '+', which would leave the exponent at
        // 0.
        if (*p == '+') ++p;
        std::from_chars(p, end, exponent);
        out.exponent = exponent;
    }
    return out;
}

std::string format_double_text(double v) {
    if (!std::isfinite(v)) return "null";
    std::string out;
    // signbit rather than v < 0, so that negative zero keeps its sign.
    if (std::signbit(v)) out += '-';
    if (v == 0) {
        out += "0.0";
        return out;
    }
    const ShortestDigits d = shortest_digits(v);
    const int length = static_cast<int>(d.digits.size());
    // kk is the position of the decimal point relative to the first digit:
    // 10^(kk-1) <= |v| < 10^kk.
    const int kk = d.exponent + 1;
    // Whole number: 1500 has digits "15" and kk 4, so two zeros are added, giving "1500.0".
    if (length <= kk && kk <= 16) {
        out += d.digits;
        out.append(static_cast<std::size_t>(kk - length), '0');
        out += ".0";
    } else if (0 < kk && kk <= 16) {
        out.append(d.digits, 0, static_cast<std::size_t>(kk));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(kk));
    } else if (-5 < kk && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += d.digits;
    } else {
        out += d.digits[0];
        if (length > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

std::string positional_double(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    std::string out;
    if (std::signbit(v)) out += '-';
    if (v == 0) {
        out += '0';
        return out;
    }
    const ShortestDigits d = shortest_digits(v);
    const int length = static_cast<int>(d.digits.size());
    const int kk = d.exponent + 1;
    // No upper bound on kk here, so large values are padded with zeros to full length.
    if (kk >= length) {
        out += d.digits;
        out.append(static_cast<std::size_t>(kk - length), '0');
    } else if (kk > 0) {
        out.append(d.digits, 0, static_cast<std::size_t>(kk));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(kk));
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += d.digits;
    }
    return out;
}

}  // namespace pb::json::detail
