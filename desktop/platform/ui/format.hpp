#pragma once
// Number and text formatting shared by the dumps: numbers with at most two
// decimals, no trailing zeros and no "-0", so dumps are stable from run to
// run; texts quoted on one line.

#include <string>
#include <string_view>

namespace pb::ui {

std::string format_number(double v);

// A text in double quotes, with '"' and '\' escaped by a backslash and a
// line break written as "\n", so every dumped text keeps to its line.
std::string quoted_text(std::string_view text);

}  // namespace pb::ui
