/*
 * Checks the UTF-8 text helpers with tables of inputs and expected results: counting and cutting,
 * validation, lossy decoding, character classes, trimming and conversion. The tests share no
 * state. Table loops put the current row in a scoped trace, so a failure names its input. Many
 * rows sit on either side of a range's edge, so an off-by-one in a range shows up as one failing
 * row.
 */
#include "core/unicode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace pb::text;

// One text measured in three units. The family emoji has three 4-byte emoji and two 3-byte
// joiners: 18 bytes, 5 scalars, 1 grapheme.
struct CountCase {
    const char* label;
    std::string text;
    std::size_t bytes;
    std::size_t scalars;
    std::size_t graphemes;
};

TEST(UnicodeCounts, BytesScalarsAndGraphemes) {
    // Regional indicators pair from the left, so four of them make two flags. A full syllable
    // after a trailing jamo starts a new grapheme, which is why that row expects 2.
    const CountCase cases[] = {
        {"empty", "", 0, 0, 0},
        {"ascii", "abc", 3, 3, 3},
        {"hangul syllables", "한국어", 9, 3, 3},
        {"conjoining jamo", "\u1100\u1161\u11A8", 9, 3, 1},
        {"jamo then syllable", "\u1100\u1161\u11A8한", 12, 4, 2},
        {"combining acute", "e\u0301", 3, 2, 1},
        {"two combining marks", "a\u0308\u0323b", 6, 4, 2},
        {"family zwj sequence", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 18, 5, 1},
        {"flag", "\U0001F1F0\U0001F1F7", 8, 2, 1},
        {"two flags", "\U0001F1F0\U0001F1F7\U0001F1EF\U0001F1F5", 16, 4, 2},
        {"skin tone", "\U0001F44D\U0001F3FD", 8, 2, 1},
        {"crlf", "\r\n", 2, 2, 1},
        {"mixed", "안녕 \U0001F44B\U0001F3FB!", 16, 6, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(is_valid_utf8(c.text));
        EXPECT_EQ(c.text.size(), c.bytes);
        EXPECT_EQ(count_scalars(c.text), c.scalars);
        EXPECT_EQ(count_graphemes(c.text), c.graphemes);
    }
}

TEST(UnicodeCuts, ScalarsAndGraphemes) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // The same limit of 1 keeps the whole joined family when counting graphemes, but only its
    // first emoji when counting scalars.
    EXPECT_EQ(cut_graphemes(family + "abc", 1), family);
    EXPECT_EQ(cut_scalars(family + "abc", 1), "\U0001F468");
    EXPECT_EQ(cut_graphemes("e\u0301x", 1), "e\u0301");
    EXPECT_EQ(cut_scalars("e\u0301x", 1), "e");
    EXPECT_EQ(cut_scalars("한국어", 2), "한국");
    EXPECT_EQ(cut_graphemes("\u1100\u1161\u11A8한", 1), "\u1100\u1161\u11A8");
    EXPECT_EQ(cut_graphemes("한국어", 0), "");
    EXPECT_EQ(cut_scalars("한국어", 10), "한국어");
    // A limit above the count returns the whole text: there are two flags here and the limit is 5.
    EXPECT_EQ(cut_graphemes("\U0001F1F0\U0001F1F7\U0001F1EF\U0001F1F5", 5),
              "\U0001F1F0\U0001F1F7\U0001F1EF\U0001F1F5");
    EXPECT_EQ(cut_graphemes("", 3), "");
}

TEST(UnicodeCuts, IllFormedInputStaysInBounds) {
    // Each maximal subpart counts as one scalar; nothing reads past the end.
    EXPECT_EQ(count_scalars("a\xE2\x82"), 2u);
    // E2 82 starts a three-byte sequence that never ends, so both bytes form one unit. A cut at 1
    // falls before them, and a cut at 2 keeps them as they are, without replacement.
    EXPECT_EQ(cut_scalars("a\xE2\x82", 1), "a");
    EXPECT_EQ(cut_scalars("a\xE2\x82", 2), "a\xE2\x82");
    // Neither byte can start a sequence, so each counts by itself.
    EXPECT_EQ(count_graphemes("\xFF\xFE"), 2u);
}

TEST(UnicodeValidation, WellFormedTable) {
    const struct {
        // A std::string with an explicit length keeps the bytes after an embedded NUL, which a
        // plain C string would lose.
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {std::string("nul\0inside", 10), true},
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},
        {"\xEE\x80\x80", true},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\x80", false},
        {"\xC0\x80", false},          // overlong NUL
        {"\xC1\xBF", false},          // overlong
        {"\xE0\x9F\xBF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF0\x8F\xBF\xBF", false},  // overlong
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\xE2\x82", false},  // truncated at the end
        {"\xE2\x82x", false},
    };
    // Neighbouring rows fix the limits: ED 9F BF is U+D7FF and valid, while ED A0 80 would be the
    // surrogate U+D800. F4 8F BF BF is U+10FFFF, the last code point, and F4 90 80 80 is one past
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    }
}

TEST(UnicodeLossy, MaximalSubpartReplacement) {
    // One replacement stands for the longest run that could still begin a valid sequence. F0 9F 98
    // lacks only its last byte and gives one. In ED A0 80, A0 may not follow ED, so all three
    // bytes are replaced separately.
    const std::string R = "\uFFFD";
    const struct {
        // A hex escape takes in every hex digit after it, so the last row splits its literal to
        // keep the letter b out of the escape.
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"valid 한글 \U0001F600", "valid 한글 \U0001F600"},
        // The standard's own example: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + R + R + R + "b" + R + "c" + R + R + "d"},
        {"\xC0\xAF", R + R},
        {"\xE0\x80\x80", R + R + R},
        {"\xED\xA0\x80", R + R + R},
        {"\xF4\x90\x80\x80", R + R + R + R},
        {"\xF0\x9F\x98", R},
        {"\xF0\x9F\x98x", R + "x"},
        {"\xE2\x82", R},
        {"\xFF\xFE", R + R},
        {"a\x80"
         "b",
         "a" + R + "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const std::string out = decode_lossy(c.bytes);
        EXPECT_EQ(out, c.expected);
        EXPECT_TRUE(is_valid_utf8(out));
    }
}

TEST(UnicodeControls, NamedSets) {
    const struct {
        char32_t c;
        // The columns of each row follow this order. No row sets more than one flag, so the four
        // sets are expected not to overlap on these characters.
        bool c0, del_c1, bidi, separator;
    } cases[] = {
        {0x0000, true, false, false, false},  {0x0009, true, false, false, false},
        {0x001F, true, false, false, false},  {0x0020, false, false, false, false},
        {0x007E, false, false, false, false}, {0x007F, false, true, false, false},
        {0x0085, false, true, false, false},  {0x009F, false, true, false, false},
        {0x00A0, false, false, false, false}, {0x061B, false, false, false, false},
        {0x061C, false, false, true, false},  {0x200D, false, false, false, false},
        {0x200E, false, false, true, false},  {0x200F, false, false, true, false},
        {0x2027, false, false, false, false}, {0x2028, false, false, false, true},
        {0x2029, false, false, false, true},  {0x202A, false, false, true, false},
        {0x202E, false, false, true, false},  {0x202F, false, false, false, false},
        {0x2065, false, false, false, false}, {0x2066, false, false, true, false},
        {0x2069, false, false, true, false},  {0x206A, false, false, false, false},
    };
    for (const auto& c : cases) {
        // The cast makes the trace print the code point as a number.
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(is_c0_control(c.c), c.c0);
        EXPECT_EQ(is_del_or_c1_control(c.c), c.del_c1);
        EXPECT_EQ(is_bidi_control(c.c), c.bidi);
        EXPECT_EQ(is_line_or_paragraph_separator(c.c), c.separator);
    }
}

TEST(UnicodeWhiteSpace, Sets) {
    const struct {
        char32_t c;
        // Both columns agree in every row. The zero-width characters 200B and FEFF are not white
        // space, and 110000, which is beyond Unicode, must simply give false.
        bool white_space;
        bool whitespace_or_newline;
    } cases[] = {
        {0x0008, false, false}, {0x0009, true, true},   {0x000D, true, true}, {0x000E, false, false},
        {0x0020, true, true},   {0x0085, true, true},   {0x00A0, true, true}, {0x1680, true, true},
        {0x180E, false, false}, {0x2000, true, true},   {0x200A, true, true}, {0x200B, false, false},
        {0x2028, true, true},   {0x2029, true, true},   {0x202F, true, true}, {0x205F, true, true},
        {0x3000, true, true},   {0xFEFF, false, false}, {'a', false, false},  {0x110000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(is_white_space(c.c), c.white_space);
        EXPECT_EQ(is_whitespace_or_newline(c.c), c.whitespace_or_newline);
    }
}

TEST(UnicodeWhiteSpace, Trims) {
    // Only the ends are trimmed: the no-break space between the two syllables is white space too,
    // yet it stays.
    EXPECT_EQ(trim_white_space("\u3000 한\u00A0글 \u2029\t"), "한\u00A0글");
    EXPECT_EQ(trim_white_space("\u200Bx\u200B"), "\u200Bx\u200B");
    EXPECT_EQ(trim_white_space(" \u0085\u1680\u205F "), "");
    EXPECT_EQ(trim_white_space(""), "");
    EXPECT_EQ(trim_whitespace_and_newlines("\n\r\u2028note\u202F"), "note");
    EXPECT_EQ(trim_whitespace_and_newlines("\uFEFFx"), "\uFEFFx");
    // Ill-formed bytes are not white space and stop the trim.
    EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");
}

TEST(UnicodeAlphanumerics, LettersMarksAndNumbers) {
    // The class is wider than letters and decimal digits: it also takes a fraction, a combining
    // mark and a Roman numeral.
    for (char32_t c : {U'a', U'Z', U'0', U'가', U'\u0663', U'\u00BD', U'\u0301', U'\u2167'}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_TRUE(is_letter_or_digit(c));
    }
    for (char32_t c : {U'-', U' ', U'!', U'_', U'\U0001F600', U'\u00AB', U'\u200B', U'\0'}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_FALSE(is_letter_or_digit(c));
    }
    EXPECT_EQ(trim_non_alphanumerics("--hello, world!!"), "hello, world");
    EXPECT_EQ(trim_non_alphanumerics("\u00AB한글\u00BB"), "한글");
    // The mark U+0301 belongs to the class, so trimming from the end stops at it and e keeps its
    // accent.
    EXPECT_EQ(trim_non_alphanumerics("\U0001F600e\u0301!"), "e\u0301");
    EXPECT_EQ(trim_non_alphanumerics("!!!"), "");
}

TEST(UnicodeConversion, RoundTripAndReplacement) {
    const std::string text = "a한\U0001F600";
    // The 8 bytes (1, 3 and 4) become three code units, one per scalar.
    EXPECT_EQ(to_utf32(text), U"a한\U0001F600");
    EXPECT_EQ(to_utf8(to_utf32(text)), text);
    std::string out;
    // A surrogate and a value above 10FFFF have no UTF-8 form, so each appends U+FFFD and what out
    // already holds is kept.
    append_utf8(out, 0xD800);
    append_utf8(out, 0x110000);
    EXPECT_EQ(out, "\uFFFD\uFFFD");
}

}  // namespace
