#pragma once
// A parsed JSON document on simdjson's DOM.
//
// simdjson keeps repeated keys of an object (so duplicates stay detectable),
// tells int64, uint64 and double apart, refuses integers beyond 64 bits and
// reports no line or column in its errors. It needs padding after the text, so
// the text is copied once into a padded buffer owned by the document.

#include <memory>
#include <string_view>

#include <simdjson.h>

#include "core/result.hpp"

namespace pb::json {

using Element = simdjson::dom::element;
using Object = simdjson::dom::object;
using Array = simdjson::dom::array;
using ElementType = simdjson::dom::element_type;

class Document {
public:
    // Parses `text` (any bytes). The error text is the parser's own message.
    static Result<Document> parse(std::string_view text);

    // The root element; valid while this document lives (moves keep it valid).
    Element root() const { return m_root; }

private:
    Document() = default;
    std::unique_ptr<simdjson::dom::parser> m_parser;
    Element m_root;
};

// Short names of an element's JSON type in the manner of the host's error
// texts ("string", "integer", "floating point", "boolean", "null", "map",
// "sequence"), and the unexpected-value phrase used by "invalid type: {}"
// (for example `string "x"`, `integer `5``, `floating point `1.5``).
std::string_view type_name(const Element& e);
std::string unexpected_phrase(const Element& e);

}  // namespace pb::json
