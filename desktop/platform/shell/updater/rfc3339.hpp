#pragma once
// RFC 3339 date-times (section 5.6): "YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)".
// The separator may be "T", "t" or a space and the zone letter "Z" or "z", as
// the RFC allows; fields are range-checked, days against the month and leap
// years, and a leap second (60) is accepted.

#include <string_view>

namespace pb::shell::updater {

bool is_rfc3339_date_time(std::string_view text);

}  // namespace pb::shell::updater
