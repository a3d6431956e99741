#pragma once
// The deep-link rule of the program's own scheme, shared by the run-event
// handler and the widget snapshot's "deepLink" check.

#include <string_view>

namespace pb {

// True when `text` is 13 to 2048 bytes, begins with "plumeboard://" and holds
// no character in U+0000-001F, U+007F-009F, U+2028 or U+2029.
bool is_app_deep_link(std::string_view text);

}  // namespace pb
