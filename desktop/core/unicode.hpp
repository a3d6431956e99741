#pragma once
// Unicode text rules on ICU: validation, lossy decoding, counts, cuts, trims
// and the control-character sets the product checks page texts against.
// All texts are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace pb::text {

bool is_valid_utf8(std::string_view s);
// Replaces ill-formed sequences with U+FFFD by the maximal-subpart practice.
std::string decode_lossy(std::string_view bytes);

// Counts of valid UTF-8 (callers validate first; an ill-formed sequence
// counts as one U+FFFD per maximal subpart).
std::size_t count_scalars(std::string_view s);
std::size_t count_graphemes(std::string_view s);

// The first `n` scalars / extended grapheme clusters.
std::string cut_scalars(std::string_view s, std::size_t n);
std::string cut_graphemes(std::string_view s, std::size_t n);

// Unicode White_Space: U+0009-000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-200A, U+2028, U+2029, U+202F, U+205F, U+3000 (not U+200B).
bool is_white_space(char32_t c);
std::string_view trim_white_space(std::string_view s);
// "Whitespace and newlines" as the platform's character set has it.
bool is_whitespace_or_newline(char32_t c);
std::string_view trim_whitespace_and_newlines(std::string_view s);

// The control sets the product uses.
bool is_c0_control(char32_t c);                   // U+0000-001F
bool is_del_or_c1_control(char32_t c);            // U+007F-009F
bool is_bidi_control(char32_t c);                 // U+061C, U+200E, U+200F, U+202A-202E, U+2066-2069
bool is_line_or_paragraph_separator(char32_t c);  // U+2028, U+2029

// The platform's alphanumeric set: General Categories L* (letters), M*
// (marks, so a combining accent stays with its letter) and N* (numbers).
bool is_letter_or_digit(char32_t c);
// Trims characters that are not letters or digits from both ends.
std::string_view trim_non_alphanumerics(std::string_view s);

// Decodes valid UTF-8 into scalars and back.
std::u32string to_utf32(std::string_view s);
std::string to_utf8(std::u32string_view s);
void append_utf8(std::string& out, char32_t c);

}  // namespace pb::text
