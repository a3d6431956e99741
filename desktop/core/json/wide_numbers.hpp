#pragma once
// Numbers that the JSON grammar allows but simdjson refuses: integers below
// -2^63 or from 2^64 up, and numbers whose value lies beyond the double range.
//
// A document holding one is read the way a reader without big numbers reads
// it: an integer beyond 64 bits becomes the double nearest to it (or, where
// that is -2^63, the next double down, so that it stays outside the int64
// range), and a number beyond the double range becomes an infinity, which
// every typed reader of core/json takes as a mismatch of its member. The document is parsed again
// from a copy of the text in which those tokens are replaced; the infinities
// are parsed as 0.0 and set on the parsed tape afterwards, since simdjson has
// no text that reads as one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

namespace pb::json::detail {

// An infinity to set: the number's place among all numbers of the document,
// counted in document order from 0.
struct Infinity {
    std::size_t ordinal = 0;
    bool negative = false;
};

struct WidenedText {
    std::string text;
    std::vector<Infinity> infinities;
};

// The text with every refused number token replaced, or none when it holds
// no such token (its error is then another one). Tokens are looked for
// outside strings only and are replaced only when they follow the grammar and
// stand between delimiters, so a text that is malformed elsewhere stays
// malformed.
std::optional<WidenedText> widen_numbers(std::string_view text);

// Sets the infinities on a document parsed from WidenedText::text. False when
// the tape does not hold a double placeholder at an infinity's place.
bool set_infinities(simdjson::dom::document& doc, const std::vector<Infinity>& infinities);

}  // namespace pb::json::detail
