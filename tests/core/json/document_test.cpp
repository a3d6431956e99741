/*
 * Exercises the JSON document layer by parsing short literal texts and checking the resulting
 * elements, or the error of a text that is refused. Parsing yields a Result, which is checked
 * before the root is taken from it and read by kind, key or index. Much of the code concerns
 * numbers outside simdjson's ranges: these must come back as doubles, without changing their
 * neighbours and without making malformed text acceptable. The rest covers repeated keys, nesting
 * depth, the reuse of parsers between live documents, ownership of the input, and the wording that
 * describes an unexpected element.
 */
#include "core/json/document.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace pb::json {
namespace {

// Takes the Result by reference, so the caller's local goes on holding the document while the
// returned element is read.
Element parse_root(const Result<Document>& doc) {
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error());
    return doc->root();
}

TEST(Document, KeepsRepeatedKeysInDocumentOrder) {
    auto doc = Document::parse(R"({"a":1,"b":2,"a":3})");
    const Object object = parse_root(doc).get_object().value();
    std::string keys;
    // Iteration visits both "a" fields, where a lookup by key could give just one. Merged keys
    // would shorten the string, and sorted keys would give "a=1;a=3;b=2;".
    for (auto field : object)
        keys += std::string(field.key) + "=" + std::to_string(field.value.get_int64().value()) + ";";
    EXPECT_EQ(keys, "a=1;b=2;a=3;");
}

TEST(Document, TellsNumberKindsApart) {
    struct Case {
        const char* text;
        ElementType type;
    };
    // The whole numbers stand on both sides of each limit: 9223372036854775807 is the last INT64
    // and the next number up is UINT64, as far as 18446744073709551615. A fraction or an exponent
    // makes the element a DOUBLE even when the value is whole, as with 5.0 and 1e3.
    const Case cases[] = {
        {"0", ElementType::INT64},
        {"-1", ElementType::INT64},
        {"9223372036854775807", ElementType::INT64},
        {"-9223372036854775808", ElementType::INT64},
        {"9223372036854775808", ElementType::UINT64},
        {"18446744073709551615", ElementType::UINT64},
        {"5.0", ElementType::DOUBLE},
        {"1e3", ElementType::DOUBLE},
        {"-0.0", ElementType::DOUBLE},
        // Unlike "-0.0", "-0" is kept as the integer 0.
        {"-0", ElementType::INT64},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(c.text);
        // ASSERT rather than EXPECT, because the next line needs a document to read.
        ASSERT_TRUE(doc.ok()) << c.text;
        EXPECT_EQ(doc->root().type(), c.type) << c.text;
    }
}

TEST(Document, RefusesMalformedInput) {
    // The inputs are std::string because one of them contains a NUL. Its length of 5 counts quote,
    // a, NUL, b, quote; built from the bare literal it would end after the a and test an
    // unterminated string instead.
    const std::string inputs[] = {
        "",
        "   ",
        "{\"a\":1} x",               // trailing bytes
        "[1] [2]",                   // a second value
        "{\"a\":\"x\ny\"}",          // raw control character in a string
        std::string("\"a\0b\"", 5),  // raw NUL in a string
        "\"\xff\"",                  // not UTF-8
        "\"\xc3\"",                  // truncated UTF-8 sequence
        "\"\\ud800\"",               // lone surrogate escapes
        "\"\\udc00x\"",
        "\"\\x\"",     // unknown escape
        "{\"a\":1,}",  // trailing comma
        "[1,]",
        "{'a':1}",  // single quotes
        "01",       // leading zero
        "NaN",
        "{\"a\" 1}",
        "[1",
        "tru",
    };
    for (const auto& text : inputs) {
        auto doc = Document::parse(text);
        EXPECT_FALSE(doc.ok()) << "accepted: " << text;
        if (!doc.ok()) {
            EXPECT_FALSE(doc.error().empty());
            // simdjson reports no position.
            EXPECT_EQ(doc.error().find("line"), std::string::npos) << doc.error();
        }
    }
}

// The grammar allows numbers that simdjson refuses: they read as doubles.
TEST(Document, ReadsNumbersBeyondTheParsersRanges) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // A 1 and 399 zeros make 10^399, far above the largest double of about 1.8e308, so a plain run
    // of digits must overflow to infinity just as an exponent does.
    const std::string digits400 = "1" + std::string(399, '0');
    struct Case {
        std::string text;
        double value;
        std::string phrase;
    };
    // Doubles just beyond 2^63 lie 2048 apart, so the next one below -2^63 is
    // -9223372036854777856. The input ending in 6832 is exactly halfway and would round to even,
    // to -2^63; the one ending in 6833 already rounds downwards. The phrases show the shortest
    // digits that identify the double, filled up with zeros, so 2^64 appears as
    // 18446744073709552000.0. In the last case the exponent cancels the 400 zeros and leaves 0.1,
    // so a large exponent alone must not mean infinity.
    const Case cases[] = {
        {"18446744073709551616", 18446744073709551616.0, "floating point `18446744073709552000.0`"},
        {"99999999999999999999", 1e20, "floating point `100000000000000000000.0`"},
        {"1234567890123456789012345678901234567890", 1234567890123456789012345678901234567890.0,
         "floating point `1234567890123456800000000000000000000000.0`"},
        {"-1234567890123456789012345678901234567890", -1234567890123456789012345678901234567890.0,
         "floating point `-1234567890123456800000000000000000000000.0`"},
        // These round to -2^63 but are below the int64 range: they take the
        // next double down, so that no reader takes them for INT64_MIN.
        {"-9223372036854775809", -9223372036854777856.0, "floating point `-9223372036854778000.0`"},
        {"-9223372036854776832", -9223372036854777856.0, "floating point `-9223372036854778000.0`"},
        {"-9223372036854776833", -9223372036854777856.0, "floating point `-9223372036854778000.0`"},
        {"1e400", kInf, "floating point `inf`"},
        {"-1e400", -kInf, "floating point `-inf`"},
        {"1E+400", kInf, "floating point `inf`"},
        {"-0.5e99999999999999999999", -kInf, "floating point `-inf`"},
        {"1.7976931348623159e308", kInf, "floating point `inf`"},
        {digits400, kInf, "floating point `inf`"},
        {"-" + digits400, -kInf, "floating point `-inf`"},
        {digits400 + ".5", kInf, "floating point `inf`"},
        // Numbers simdjson reads as they are keep their values.
        {"1.7976931348623157e308", 1.7976931348623157e308,
         "floating point `" + std::string("17976931348623157") + std::string(292, '0') + ".0`"},
        {"1e-400", 0.0, "floating point `0.0`"},
        {"0e99999999999999999999", 0.0, "floating point `0.0`"},
        {"0." + std::string(400, '0') + "1e400", 0.1, "floating point `0.1`"},
    };
    for (const auto& c : cases) {
        // Each number is read both as the whole document and inside an array, since a scalar root
        // has no brackets around it.
        for (const std::string& text : {c.text, "[" + c.text + "]"}) {
            auto doc = Document::parse(text);
            ASSERT_TRUE(doc.ok()) << text << ": " << doc.error();
            const Element e = doc->root().is_array() ? doc->root().at(0).value() : doc->root();
            ASSERT_EQ(e.type(), ElementType::DOUBLE) << text;
            EXPECT_EQ(e.get_double().value(), c.value) << text;
            // Equality holds between 0.0 and -0.0, so the sign needs its own check.
            EXPECT_EQ(std::signbit(e.get_double().value()), std::signbit(c.value)) << text;
            EXPECT_EQ(unexpected_phrase(e), c.phrase) << text;
        }
    }
}

TEST(Document, WidensOnlyTheRefusedNumbers) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The same digits occur as values, inside a string and as a key. The escaped quote in "d"
    // matters: a scan that ended the string there would take the second 1e400 for a number to be
    // widened. The spaces and line break around the last key and its colon check that a key is
    // still told from a value.
    auto doc = Document::parse_owned(
        R"({"a":1,"b":18446744073709551616,"c":[1e400,2.5,-7,{"k":-1e400}],"d":"1e400 \" 1e400",)"
        "\n\t\"18446744073709551616\" : 18446744073709551615 ,\"e\":-1e400,\"f\":-0,\"g\":1e-400}");
    ASSERT_TRUE(doc.ok()) << doc.error();
    const Element root = doc->root();
    EXPECT_EQ(root["a"].get_int64().value(), 1);
    EXPECT_EQ(root["b"].get_double().value(), 18446744073709551616.0);
    EXPECT_EQ(root["c"].at(0).get_double().value(), kInf);
    EXPECT_EQ(root["c"].at(1).get_double().value(), 2.5);
    EXPECT_EQ(root["c"].at(2).get_int64().value(), -7);
    EXPECT_EQ(root["c"].at(3)["k"].get_double().value(), -kInf);
    EXPECT_EQ(root["d"].get_string().value(), "1e400 \" 1e400");
    // The key keeps its digits although the same text is widened as the value of "b", and its own
    // value, the largest uint64, stays an integer.
    EXPECT_EQ(root["18446744073709551616"].get_uint64().value(), UINT64_MAX);
    EXPECT_EQ(root["e"].get_double().value(), -kInf);
    EXPECT_EQ(root["f"].get_int64().value(), 0);
    EXPECT_EQ(root["g"].get_double().value(), 0.0);
}

// A text that is malformed elsewhere stays malformed, with the error it has
// today where that is a number's.
TEST(Document, WideNumbersDoNotMendMalformedText) {
    struct Case {
        const char* text;
        const char* error;  // empty: any error
    };
    // The fault stands before, after or directly against a number that would be widened. In
    // "1e400e1" and "18446744073709551616." the number itself is malformed, so being out of range
    // must not hide the bad ending.
    const Case cases[] = {
        {"[1e400x]", "Problem while parsing a number"},
        {"[x1e400]", ""},
        {"[01,1e400]", "Problem while parsing a number"},
        {"[1e400,01]", "Problem while parsing a number"},
        {"[18446744073709551616,1.]", "Problem while parsing a number"},
        {"[1e400,-]", "Problem while parsing a number"},
        {"[1e400,+1]", ""},
        {"[1e400,tru]", ""},
        {"[1e400", ""},
        {"[1e400,]", ""},
        {"[1e400] 1e400", ""},
        {"[1e400 1e400]", ""},
        {"[\"1e400]", ""},
        {"{\"a\":1e400,\"a\" 1}", ""},
        {"[1e400,\"\xff\"]", ""},
        {"1e400e1", "Problem while parsing a number"},
        {"18446744073709551616.", "Problem while parsing a number"},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(c.text);
        ASSERT_FALSE(doc.ok()) << "accepted: " << c.text;
        // An empty expected string starts with its terminator, which is zero, so the comparison is
        // skipped and the refusal alone is checked.
        if (*c.error) {
            EXPECT_EQ(doc.error(), c.error) << c.text;
        }
    }
    // Too deep with the widened number too (the scalar counts as a level).
    auto deep = Document::parse(std::string(kMaxDepth, '[') + "1e400" + std::string(kMaxDepth, ']'));
    // The control has the same shape with an ordinary number, so equal errors show that the
    // widened text is refused for its depth as well.
    auto plain = Document::parse(std::string(kMaxDepth, '[') + "1" + std::string(kMaxDepth, ']'));
    ASSERT_FALSE(deep.ok());
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(deep.error(), plain.error());
}

// The limit itself is allowed: kMaxDepth nested arrays parse and one more is refused. The
// innermost array is left empty because a scalar in it would count as a further level.
TEST(Document, CapsNestingDepth) {
    const std::string ok = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
    EXPECT_TRUE(Document::parse(ok).ok());
    const std::string deep = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
    EXPECT_FALSE(Document::parse(deep).ok());
}

// Parsers are handed from one document to the next: a live document keeps
// its own, and one that held a large or refused text leaves no trace in the
// next (the depth bound included).
TEST(Document, ParsersPassFromDocumentToDocument) {
    std::string large = "[";
    // Every item leaves a comma behind it, so the closing "0]" completes a valid array. The
    // strings take indexes 0 to 19999 and the number takes 20000.
    for (int i = 0; i < 20000; ++i) large += "\"text " + std::to_string(i) + "\",";
    large += "0]";
    // Documents of one round are destroyed at its end, so later rounds can run on parsers that
    // have already been used.
    for (int round = 0; round < 3; ++round) {
        auto first = Document::parse(R"({"k":"first"})");
        ASSERT_TRUE(first.ok());
        {
            // The inner scope ends the large document before the next parse, while `first` stays
            // alive throughout.
            auto big = Document::parse(large);
            ASSERT_TRUE(big.ok());
            EXPECT_EQ(big->root().at(19999).get_string().value(), "text 19999");
        }
        EXPECT_FALSE(Document::parse("[1,").ok());
        EXPECT_FALSE(Document::parse(std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']')).ok());
        auto wide = Document::parse("[1e400]");
        ASSERT_TRUE(wide.ok());
        auto second = Document::parse(R"({"k":"second"})");
        ASSERT_TRUE(second.ok());
        // The first document is read after all the other parses, because sharing its parser with
        // one of them would have overwritten its contents.
        EXPECT_EQ(first->root()["k"].get_string().value(), "first");
        EXPECT_EQ(second->root()["k"].get_string().value(), "second");
        EXPECT_TRUE(wide->root().at(0).is_double());
    }
}

TEST(Document, ParseOwnedAndSurroundingWhitespace) {
    std::string text = " \n{\"k\":\"v\"}\t\r\n";
    // Asks for a buffer without spare capacity. simdjson needs readable padding after its input,
    // so the text cannot count on having that room already.
    text.shrink_to_fit();
    auto doc = Document::parse_owned(std::move(text));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc->root()["k"].get_string().value(), "v");

    // The document outlives its input and survives a move.
    Result<Document> moved = std::move(doc);
    // The document is moved twice, first along with its Result and then out of it, before it is
    // read again.
    Document kept = std::move(moved).value();
    EXPECT_EQ(kept.root()["k"].get_string().value(), "v");
}

TEST(Document, UnexpectedPhrases) {
    struct Case {
        const char* text;
        const char* phrase;
        const char* type;
    };
    const Case cases[] = {
        {R"("x")", R"(string "x")", "string"},
        {R"("a\"b\\c\nd\te\u0000\u0001")", R"(string "a\"b\\c\nd\te\0\u{1}")", "string"},
        {R"("한글")", R"(string "한글")", "string"},
        {"5", "integer `5`", "integer"},
        {"-1", "integer `-1`", "integer"},
        {"18446744073709551615", "integer `18446744073709551615`", "integer"},
        {"1.5", "floating point `1.5`", "floating point"},
        {"5.0", "floating point `5.0`", "floating point"},
        {"1e20", "floating point `100000000000000000000.0`", "floating point"},
        {"1e-7", "floating point `0.0000001`", "floating point"},
        {"-0.0", "floating point `-0.0`", "floating point"},
        {"true", "boolean `true`", "boolean"},
        {"false", "boolean `false`", "boolean"},
        {"null", "null", "null"},
        {"{}", "map", "map"},
        {"[]", "sequence", "sequence"},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(c.text);
        ASSERT_TRUE(doc.ok()) << c.text;
        EXPECT_EQ(unexpected_phrase(doc->root()), c.phrase) << c.text;
        EXPECT_EQ(type_name(doc->root()), c.type) << c.text;
    }
}

}  // namespace
}  // namespace pb::json
