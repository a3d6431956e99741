#pragma once
// Number formatting shared by the dumps: at most two decimals, no trailing
// zeros, no "-0", so dumps are stable from run to run.

#include <string>

namespace pb::ui {

std::string format_number(double v);

}  // namespace pb::ui
