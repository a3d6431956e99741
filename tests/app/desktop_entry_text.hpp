#pragma once

// Reading the desktop entries the install rules and install-desktop-entry
// write, for the tests that check them.

#include <string>

namespace pb::testing {

// The value of `key` in a desktop entry's text ("" when missing).
inline std::string entry_value(const std::string& entry, const std::string& key) {
    const std::string text = "\n" + entry;
    const std::string needle = "\n" + key + "=";
    const auto at = text.find(needle);
    if (at == std::string::npos) return "";
    const auto start = at + needle.size();
    const auto end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace pb::testing
