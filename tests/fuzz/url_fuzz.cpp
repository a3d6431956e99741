// The URL parser and the deep-link predicate on any text: a parsed URL's
// serialisation parses to itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "platform/shell/url/url.hpp"
#include "src/widget_snapshot/app_deep_link.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)pb::is_app_deep_link(text);
    auto parsed = pb::shell::parse_url(text);
    if (!parsed.ok()) return 0;
    auto again = pb::shell::parse_url(parsed->serialized);
    PB_FUZZ_CHECK(again.ok());
    PB_FUZZ_CHECK(again->serialized == parsed->serialized);
    PB_FUZZ_CHECK(pb::is_app_deep_link(parsed->serialized) == pb::is_app_deep_link(again->serialized));
    return 0;
}
