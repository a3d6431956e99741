#include "src/widget_snapshot/app_deep_link.hpp"

#include "core/unicode.hpp"

namespace pb {

bool is_app_deep_link(std::string_view text) {
    static constexpr std::string_view kPrefix = "plumeboard://";
    if (text.size() < kPrefix.size() || text.size() > 2048) return false;
    if (text.substr(0, kPrefix.size()) != kPrefix) return false;
    // Invalid UTF-8 decodes lossily to U+FFFD, which is no control; the
    // URL parser hands over valid text anyway.
    for (char32_t c : text::to_utf32(text::decode_lossy(text)))
        if (text::is_c0_control(c) || text::is_del_or_c1_control(c) ||
            text::is_line_or_paragraph_separator(c))
            return false;
    return true;
}

}  // namespace pb
