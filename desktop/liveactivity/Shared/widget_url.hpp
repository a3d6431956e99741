#pragma once
// The URLs the widgets open: links of the program's own scheme, built from
// parts (every query byte outside the unreserved set percent-encoded) or parsed
// from a stored link text as an RFC 3986 URI reference.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pb::liveactivity {

// A URL the widget hands to the system when tapped. Holds the URL's text as
// it was built or parsed; two URLs are equal when their texts are.
struct WidgetURL {
    std::string absoluteString;

    bool operator==(const WidgetURL&) const = default;
};

namespace links {

inline constexpr std::string_view kScheme = "plumeboard";

// "plumeboard://<host>" or "plumeboard://<host>?n1=v1&n2=v2" with names and
// values percent-encoded so that "&", "=", "+" and "#" cannot split the query.
WidgetURL build(std::string_view host,
                const std::vector<std::pair<std::string_view, std::string_view>>& query);

// The text parsed unchanged as a URI reference (absolute or relative). The
// empty text and texts that are not URI references (a space, a stray "%")
// give none.
std::optional<WidgetURL> parse(std::string_view text);

// Percent-encodes every byte outside ALPHA / DIGIT / "-" / "." / "_" / "~".
std::string encodeQueryValue(std::string_view value);

// plumeboard://task?note=<noteId>&task=<taskId>, built from parts; the ids are
// not tested (an empty id gives an empty value).
WidgetURL taskLink(std::string_view noteId, std::string_view taskId);

}  // namespace links
}  // namespace pb::liveactivity
