#include "core/json/document.hpp"

#include <string>

#include <gtest/gtest.h>

namespace pb::json {
namespace {

Element parse_root(const Result<Document>& doc) {
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error());
    return doc->root();
}

TEST(Document, KeepsRepeatedKeysInDocumentOrder) {
    auto doc = Document::parse(R"({"a":1,"b":2,"a":3})");
    const Object object = parse_root(doc).get_object().value();
    std::string keys;
    for (auto field : object)
        keys += std::string(field.key) + "=" + std::to_string(field.value.get_int64().value()) + ";";
    EXPECT_EQ(keys, "a=1;b=2;a=3;");
}

TEST(Document, TellsNumberKindsApart) {
    struct Case {
        const char* text;
        ElementType type;
    };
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
        ASSERT_TRUE(doc.ok()) << c.text;
        EXPECT_EQ(doc->root().type(), c.type) << c.text;
    }
}

TEST(Document, RefusesMalformedInput) {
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
        "\"\\x\"",               // unknown escape
        "18446744073709551616",  // integer beyond 64 bits
        "-9223372036854775809",  // negative integer beyond 64 bits
        "{\"a\":1,}",            // trailing comma
        "[1,]",
        "{'a':1}",  // single quotes
        "01",       // leading zero
        "NaN",
        "1e400",  // beyond the double range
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

TEST(Document, CapsNestingDepth) {
    const std::string ok = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
    EXPECT_TRUE(Document::parse(ok).ok());
    const std::string deep = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
    EXPECT_FALSE(Document::parse(deep).ok());
}

TEST(Document, ParseOwnedAndSurroundingWhitespace) {
    std::string text = " \n{\"k\":\"v\"}\t\r\n";
    text.shrink_to_fit();
    auto doc = Document::parse_owned(std::move(text));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc->root()["k"].get_string().value(), "v");

    // The document outlives its input and survives a move.
    Result<Document> moved = std::move(doc);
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
