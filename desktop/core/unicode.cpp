// UTF-8 handling is done by hand (validation, lossy decoding, scalar walks);
// ICU answers the property questions (general categories) and finds
// extended grapheme cluster boundaries.
//
// Every function here is safe on ill-formed input: walks that meet a bad
// sequence treat it as one U+FFFD per maximal subpart, the same way
// decode_lossy does, so counts and cuts never run past the text.

#include "core/unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <cstdint>
#include <memory>

namespace pb::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    char32_t scalar;     // kReplacement for an ill-formed sequence
    std::size_t length;  // bytes consumed, at least 1
    bool valid;
};

std::uint8_t byte_at(std::string_view s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}

// Decodes the sequence at `i` by the well-formed byte table of UTF-8. An
// ill-formed sequence consumes its maximal subpart: the longest prefix that
// could still begin a well-formed sequence, or one byte when there is none.
Decoded decode_at(std::string_view s, std::size_t i) {
    const std::uint8_t b0 = byte_at(s, i);
    if (b0 < 0x80) return {b0, 1, true};

    std::size_t need = 0;
    char32_t value = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0Fu;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07u;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {kReplacement, 1, false};  // C0, C1, F5-FF or a stray continuation
    }

    std::size_t consumed = 1;
    for (std::size_t k = 0; k < need; ++k) {
        const std::size_t j = i + consumed;
        if (j >= s.size()) return {kReplacement, consumed, false};
        const std::uint8_t b = byte_at(s, j);
        // Only the first continuation has a narrowed range.
        const std::uint8_t low = k == 0 ? lo : 0x80;
        const std::uint8_t high = k == 0 ? hi : 0xBF;
        if (b < low || b > high) return {kReplacement, consumed, false};
        value = (value << 6) | (b & 0x3Fu);
        ++consumed;
    }
    return {value, consumed, true};
}

// Start of the scalar that ends right before `end` (end > 0), for trims
// from the back. Falls back to a one-byte step over ill-formed bytes.
std::size_t previous_start(std::string_view s, std::size_t end) {
    std::size_t start = end - 1;
    std::size_t steps = 0;
    while (start > 0 && steps < 3 && (byte_at(s, start) & 0xC0u) == 0x80u) {
        --start;
        ++steps;
    }
    const Decoded d = decode_at(s, start);
    if (d.valid && start + d.length == end) return start;
    return end - 1;
}

template <class Pred>
std::string_view trim_by(std::string_view s, Pred pred) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const Decoded d = decode_at(s, begin);
        if (!d.valid || !pred(d.scalar)) break;
        begin += d.length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        const std::size_t start = previous_start(s, end);
        const Decoded d = decode_at(s, start);
        if (!d.valid || start + d.length != end || !pred(d.scalar)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

bool category_in(char32_t c, std::uint32_t mask) {
    if (c > 0x10FFFF) return false;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & mask) != 0;
}

// Byte offset after the first `n` extended grapheme clusters (the whole
// text when it has fewer); also counts clusters when n is the maximum.
struct GraphemeWalk {
    std::size_t clusters = 0;
    std::size_t end = 0;
};

GraphemeWalk walk_graphemes(std::string_view s, std::size_t n) {
    GraphemeWalk out;
    if (s.empty() || n == 0) return out;

    // The iterator is expensive to create; each thread keeps its own.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();

    // ICU reads ill-formed UTF-8 as U+FFFD per maximal subpart, as we do.
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    if (U_FAILURE(status) || !iterator) {
        if (ut) utext_close(ut);
        // Without ICU's iterator every scalar counts as a cluster.
        std::size_t i = 0;
        while (i < s.size() && out.clusters < n) {
            i += decode_at(s, i).length;
            ++out.clusters;
        }
        out.end = i;
        return out;
    }
    iterator->setText(ut, status);
    std::int32_t pos = iterator->first();
    while (out.clusters < n) {
        const std::int32_t next = iterator->next();
        if (next == icu::BreakIterator::DONE) break;
        pos = next;
        ++out.clusters;
    }
    out.end = static_cast<std::size_t>(pos);
    // The iterator keeps a shallow clone of `ut` that still points into `s`;
    // it is not read again before the next setText replaces it.
    utext_close(ut);
    return out;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (byte_at(s, i) < 0x80) {
            ++i;
            continue;
        }
        const Decoded d = decode_at(s, i);
        if (!d.valid) return false;
        i += d.length;
    }
    return true;
}

std::string decode_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Decoded d = decode_at(bytes, i);
        if (d.valid) {
            out.append(bytes.substr(i, d.length));
        } else {
            append_utf8(out, kReplacement);
        }
        i += d.length;
    }
    return out;
}

std::size_t count_scalars(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += decode_at(s, i).length) ++count;
    return count;
}

std::size_t count_graphemes(std::string_view s) {
    return walk_graphemes(s, static_cast<std::size_t>(-1)).clusters;
}

std::string cut_scalars(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) i += decode_at(s, i).length;
    return std::string(s.substr(0, i));
}

std::string cut_graphemes(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, walk_graphemes(s, n).end));
}

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim_white_space(std::string_view s) {
    return trim_by(s, is_white_space);
}

bool is_whitespace_or_newline(char32_t c) {
    if ((c >= 0x0009 && c <= 0x000D) || c == 0x0085) return true;
    return category_in(c, U_GC_Z_MASK);
}

std::string_view trim_whitespace_and_newlines(std::string_view s) {
    return trim_by(s, is_whitespace_or_newline);
}

bool is_c0_control(char32_t c) {
    return c <= 0x001F;
}

bool is_del_or_c1_control(char32_t c) {
    return c >= 0x007F && c <= 0x009F;
}

bool is_bidi_control(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool is_line_or_paragraph_separator(char32_t c) {
    return c == 0x2028 || c == 0x2029;
}

bool is_letter_or_digit(char32_t c) {
    return category_in(c, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
}

std::string_view trim_non_alphanumerics(std::string_view s) {
    return trim_by(s, [](char32_t c) { return !is_letter_or_digit(c); });
}

std::u32string to_utf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Decoded d = decode_at(s, i);
        out.push_back(d.scalar);
        i += d.length;
    }
    return out;
}

std::string to_utf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append_utf8(out, c);
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace pb::text
