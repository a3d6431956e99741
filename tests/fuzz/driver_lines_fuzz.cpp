// The headless driver's line decoder on any text, line by line: what a call
// line hands on (its arguments and id) is compact JSON that writes back to
// itself, and every opened URL is a serialised URL that parses to itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/driver_lines.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "fuzz/fuzz_check.hpp"
#include "platform/shell/url/url.hpp"

namespace {

bool compact_json_stable(const std::string& text) {
    auto doc = pb::json::Document::parse(text);
    return doc.ok() && pb::json::write_compact(doc->root()) == text;
}

void check(const pb::app::driver::Line& line) {
    using namespace pb::app::driver;
    if (const auto* call = std::get_if<CallLine>(&line)) {
        PB_FUZZ_CHECK(compact_json_stable(call->id_json));
        if (const auto* args = std::get_if<pb::shell::JsonArgs>(&call->body))
            PB_FUZZ_CHECK(compact_json_stable(args->json));
    }
    if (const auto* opened = std::get_if<OpenedUrlsLine>(&line)) {
        for (const auto& url : opened->urls) {
            auto again = pb::shell::parse_url(url);
            PB_FUZZ_CHECK(again.ok() && again->serialized == url);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto decoded = pb::app::driver::decode_line(text.substr(0, end));
        if (decoded.ok()) check(*decoded);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return 0;
}
