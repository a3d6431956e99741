/*
 * Formats numbers and quotes texts so that equal values give equal dump output.
 */
#include "platform/ui/format.hpp"

#include <cmath>
#include <cstdio>

namespace pb::ui {

std::string format_number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    double rounded = std::round(v * 100.0) / 100.0;
    if (rounded == 0) rounded = 0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", rounded);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // Zeros are stripped only up to the decimal point, which goes last: "10.00" becomes "10." and
    // then "10", while "12.50" becomes "12.5".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace pb::ui
