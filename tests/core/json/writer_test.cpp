/*
 * Pins down the exact bytes of JSON output, from single doubles and string literals up to nested
 * containers and whole parsed documents. Calls on Writer chain, and the output follows the order
 * of the calls. Parsed documents go through Document::parse and come out in document order or
 * sorted by key. Several tests also read the output back, so a change of format has to keep values
 * as well as text.
 */
#include "core/json/writer.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace pb::json {
namespace {

// Finite values get the shortest digits that identify them, plus a point or an exponent, so that
// they do not read back as integers. Plain notation holds from 1e-5 up to just below 1e16: 1e15
// gives "1000000000000000.0" and 1e16 gives "1e16", while 1e-5 gives "0.00001" and 1e-6 gives
// "1e-6". JSON has no infinity or NaN, so these become null.
TEST(FormatDouble, ShortestWithPointOrExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // 0.1 + 0.2 needs all 17 digits to differ from 0.3. The literal 9007199254740993.0 is 2^53 +
    // 1, which no double holds, so it is already ...992 before it is formatted.
    const Case cases[] = {
        {1.0, "1.0"},
        {127.0, "127.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.67, "0.67"},
        {0.5, "0.5"},
        {1.25, "1.25"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e15, "1000000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {-1e16, "-1e16"},
        {1e20, "1e20"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {1e-5, "0.00001"},
        {1.5e-5, "0.000015"},
        {1e-6, "1e-6"},
        {1e-7, "1e-7"},
        {-1.25e-7, "-1.25e-7"},
        {5e-324, "5e-324"},
        {9007199254740993.0, "9007199254740992.0"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_double(c.value), c.text) << c.text;
}

TEST(FormatDouble, ReadsBackToTheSameValue) {
    // These stay in the normal range of double, because std::stod may throw on subnormal results.
    const double values[] = {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-300, 123.456e200, 4.35, 1e22, 0.000123};
    for (double v : values) {
        // Compared without tolerance: losing even the last bit is a failure.
        const std::string text = format_double(v);
        EXPECT_EQ(std::stod(text), v) << text;
    }
}

TEST(StringLiteral, EscapesOnlyQuoteBackslashAndControls) {
    struct Case {
        std::string input;
        const char* literal;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"/", R"("/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {"\x1b", R"("\u001b")"},
        {"\x7f", "\"\x7f\""},
        {"할 일 \"완료\"", "\"할 일 \\\"완료\\\"\""},
        {"\u2028\u00e9", "\"\u2028\u00e9\""},
        {"</script>", R"("</script>")"},
    };
    for (const auto& c : cases) EXPECT_EQ(string_literal(c.input), c.literal) << c.literal;
}

// Plain text is passed over a word at a time: every byte that needs escaping,
// and the plain bytes next to those values, at every offset of a text longer
// than two words, must come out as escaping byte by byte would write them.
TEST(StringLiteral, EscapesAtEveryOffsetOfLongText) {
    // The reference to compare with: it decides on one byte at a time and shares no code with
    // string_literal.
    auto one_by_one = [](const std::string& s) {
        std::string out = "\"";
        for (char byte : s) {
            // Plain char may be signed. Without the cast, bytes from 0x80 up would be negative and
            // fall into the branch for controls.
            const auto c = static_cast<unsigned char>(byte);
            static constexpr const char* kNamed[] = {"\\b", "\\t", "\\n", nullptr, "\\f", "\\r"};
            if (c == '"') {
                out += "\\\"";
            } else if (c == '\\') {
                out += "\\\\";
            } else if (c >= 0x08 && c <= 0x0d && kNamed[c - 0x08]) {
                out += kNamed[c - 0x08];
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += byte;
            }
        }
        return out + "\"";
    };
    // Besides the bytes that need escaping, the table holds their neighbours, such as 0x21 and
    // 0x23 around the quote, and their twins with the high bit set: 0xa2 is 0x22 + 0x80 and 0xdc
    // is 0x5c + 0x80. A word-wide test that mishandles carries or the high bit would go wrong on
    // these.
    const unsigned char bytes[] = {0x00, 0x01, 0x08, 0x09, 0x0a, 0x0c, 0x0d, 0x1f, '"',  '\\',
                                   0x20, 0x21, 0x23, 0x5b, 0x5d, 0x7f, 0x80, 0xa2, 0xdc, 0xff};
    for (unsigned char b : bytes) {
        for (std::size_t at = 0; at < 20; ++at) {
            std::string text = "0123456789abcdefghij";
            text[at] = static_cast<char>(b);
            EXPECT_EQ(string_literal(text), one_by_one(text)) << "byte " << int{b} << " at " << at;
            // Two in one word, and the text cut short of a whole word.
            text[(at + 3) % 20] = static_cast<char>(b);
            EXPECT_EQ(string_literal(text), one_by_one(text)) << "byte " << int{b} << " at " << at;
            const std::string cut = text.substr(0, 13);
            EXPECT_EQ(string_literal(cut), one_by_one(cut)) << "byte " << int{b} << " at " << at;
        }
    }
}

TEST(Writer, MembersInCallOrder) {
    Writer w;
    // Commas and colons come from the writer, also after a closed container and around empty ones.
    // The text given to raw takes the place of a value and appears unchanged.
    w.begin_object()
        .key("z")
        .integer(-1)
        .key("a")
        .unsigned_integer(std::numeric_limits<std::uint64_t>::max())
        .key("list")
        .begin_array()
        .number(1.0)
        .boolean(true)
        .null()
        .string("x")
        .begin_object()
        .end_object()
        .end_array()
        .key("nested")
        .begin_object()
        .key("k")
        .raw("[1,2]")
        .end_object()
        .key("empty")
        .begin_array()
        .end_array()
        .end_object();
    EXPECT_EQ(
        w.str(),
        R"({"z":-1,"a":18446744073709551615,"list":[1.0,true,null,"x",{}],"nested":{"k":[1,2]},"empty":[]})");
}

TEST(Writer, TopLevelScalars) {
    // The temporary Writer lives until the end of the full expression, so its text can be compared
    // in place.
    EXPECT_EQ(Writer().number(2.0).str(), "2.0");
    EXPECT_EQ(Writer().number(NAN).str(), "null");
    EXPECT_EQ(Writer().integer(std::numeric_limits<std::int64_t>::min()).str(), "-9223372036854775808");
}

TEST(Writer, ReserialisesParsedDocuments) {
    // `compact` keeps the members in document order, while `sorted` orders the keys at every
    // level, including objects inside arrays.
    struct Case {
        const char* input;
        const char* compact;
        const char* sorted;
    };
    const Case cases[] = {
        {R"( { "b" : 1 , "a" : [ 2 , { "d" : 1 , "c" : 2 } ] } )", R"({"b":1,"a":[2,{"d":1,"c":2}]})",
         R"({"a":[2,{"c":2,"d":1}],"b":1})"},
        // Numbers keep their kind: integers stay integers, doubles get ".0".
        {R"({"u":18446744073709551615,"i":-5,"d":1.0,"e":1e2,"z":-0.0})",
         R"({"u":18446744073709551615,"i":-5,"d":1.0,"e":100.0,"z":-0.0})",
         R"({"d":1.0,"e":100.0,"i":-5,"u":18446744073709551615,"z":-0.0})"},
        // Keys sort by bytes: upper case before lower case, UTF-8 after ASCII.
        {R"({"b":0,"B":0,"가":0,"a":0,"":0})", R"({"b":0,"B":0,"가":0,"a":0,"":0})",
         R"({"":0,"B":0,"a":0,"b":0,"가":0})"},
        // Escapes are re-written in the writer's own form.
        {R"({"s":"\/\u00e9\u0001\n"})", "{\"s\":\"/\u00e9\\u0001\\n\"}", "{\"s\":\"/\u00e9\\u0001\\n\"}"},
        // A repeated key keeps its last value when sorted, like a map.
        {R"({"a":1,"b":2,"a":3})", R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        {"[]", "[]", "[]"},
        {"\"x\"", "\"x\"", "\"x\""},
        // Integers beyond 64 bits were read as doubles; numbers beyond the
        // double range are written so that they read back the same.
        {R"({"b":[18446744073709551616,-9223372036854775809,1234567890123456789012345678901234567890],"a":1e400,"c":-1e400})",
         R"({"b":[1.8446744073709552e19,-9.223372036854778e18,1.2345678901234568e39],"a":1e400,"c":-1e400})",
         R"({"a":1e400,"b":[1.8446744073709552e19,-9.223372036854778e18,1.2345678901234568e39],"c":-1e400})"},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(c.input);
        ASSERT_TRUE(doc.ok()) << c.input;
        EXPECT_EQ(write_compact(doc->root()), c.compact) << c.input;
        EXPECT_EQ(write_sorted(doc->root()), c.sorted) << c.input;
        // Compact output is a fixed point: parsing and writing it again changes nothing. For
        // example, 18446744073709551616 becomes 1.8446744073709552e19 the first time and stays so.
        auto again = Document::parse(c.compact);
        ASSERT_TRUE(again.ok()) << c.compact;
        EXPECT_EQ(write_compact(again->root()), c.compact) << c.input;
    }
}

TEST(Writer, ElementInsideOpenContainer) {
    auto doc = Document::parse(R"({"y":2,"x":1})");
    ASSERT_TRUE(doc.ok());
    Writer w;
    // Both calls write into an array that is already open, so the separating comma has to come
    // from the state of this writer.
    w.begin_array().element(doc->root()).element_sorted(doc->root()).end_array();
    EXPECT_EQ(w.str(), R"([{"y":2,"x":1},{"x":1,"y":2}])");
}

}  // namespace
}  // namespace pb::json
