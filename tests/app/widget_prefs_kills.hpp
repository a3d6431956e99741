#pragma once
// What the kill tests of "desktop-widget.json" check after each kill: the
// calendar window switched on and moved to (n, n) for one of the positions
// sent, whole.

#include <exception>
#include <optional>
#include <string>

namespace pb::testing {

inline std::string widget_prefs_at(int n) {
    return R"({"enabled":true,"x":)" + std::to_string(n) + R"(,"y":)" + std::to_string(n) + "}";
}

// None when `content` is the file at one of the positions 0..`last`; else
// what was seen.
inline std::optional<std::string> torn_widget_prefs(const std::optional<std::string>& content, int last) {
    if (!content) return std::string("<no file>");
    const std::string prefix = R"({"enabled":true,"x":)";
    if (content->rfind(prefix, 0) == 0) {
        std::size_t used = 0;
        try {
            const int n = std::stoi(content->substr(prefix.size()), &used);
            if (n >= 0 && n <= last && *content == widget_prefs_at(n)) return std::nullopt;
        } catch (const std::exception&) {
        }
    }
    return content->empty() ? std::string("<empty>") : content->substr(0, 200);
}

}  // namespace pb::testing
