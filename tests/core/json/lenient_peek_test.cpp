// peek_root_int64 against the parsed document: for every text that parses,
// a value or a none it gives is what require<std::int64_t> on the root gives.

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/json/lenient.hpp"

namespace pb::json {
namespace {

using Outcome = PeekedInt64::Outcome;

// What the full reader makes of the root's "t": none when the text does not
// parse, so that `parses` tells the two nones apart.
struct FullRead {
    bool parses = false;
    std::optional<std::int64_t> value;
};

FullRead fullRead(std::string_view text) {
    auto doc = Document::parse(text);
    if (!doc.ok()) return {};
    auto keyed = Keyed::of(doc->root());
    if (!keyed) return {true, std::nullopt};
    auto value = keyed->require<std::int64_t>("t");
    if (!value.ok()) return {true, std::nullopt};
    return {true, *value};
}

// The text with the padding the look may read after it.
std::string padded(std::string_view text) {
    std::string s(text);
    s.append(simdjson::SIMDJSON_PADDING, '\0');
    return s;
}

PeekedInt64 peekBoth(std::string_view text) {
    const PeekedInt64 copied = peek_root_int64(text, "t");
    const std::string withPadding = padded(text);
    const PeekedInt64 inPlace =
        peek_root_int64(std::string_view(withPadding.data(), text.size()), "t", Padding::follows);
    EXPECT_EQ(copied.outcome, inPlace.outcome) << text;
    EXPECT_EQ(copied.value, inPlace.value) << text;
    return copied;
}

// `expected` is what the look itself must say: a plain integer or a value
// that is no number is told at once, other numbers are left to the parser.
TEST(LenientPeek, AgreesWithTheParsedRoot) {
    struct Case {
        const char* text;
        Outcome expected;
    };
    const Case cases[] = {
        {R"({"t":5})", Outcome::value},
        {R"({"t":-12,"u":1})", Outcome::value},
        {R"({"t":0})", Outcome::value},
        {R"({"t":123456789012345678})", Outcome::value},
        {R"({"t":-123456789012345678})", Outcome::value},
        {"{ \"t\" \t:\n 7 \r\n, \"u\" : [ ] }", Outcome::value},
        {R"({"t":-0})", Outcome::unsure},
        {R"({"t":5.0})", Outcome::unsure},
        {R"({"t":1e3})", Outcome::unsure},
        {R"({"t":1E3})", Outcome::unsure},
        {R"({"t":1.5})", Outcome::unsure},
        {R"({"t":9223372036854775807})", Outcome::unsure},
        {R"({"t":-9223372036854775808})", Outcome::unsure},
        {R"({"t":9223372036854775808})", Outcome::unsure},
        {R"({"t":18446744073709551616})", Outcome::unsure},
        {R"({"t":1e400})", Outcome::unsure},
        {R"({"t":"5"})", Outcome::none},
        {R"({"t":null})", Outcome::none},
        {R"({"t":true})", Outcome::none},
        {R"({"t":false})", Outcome::none},
        {R"({"t":[5]})", Outcome::none},
        {R"({"t":{"t":5}})", Outcome::none},
        {R"({})", Outcome::none},
        {R"({"u":5})", Outcome::none},
        // Only the root's own members count.
        {R"({"a":{"t":5}})", Outcome::none},
        {R"({"a":[{"t":5}],"b":"{\"t\":6}"})", Outcome::none},
        {R"({"a":[{"t":5},{"t":"x"}],"t":6,"c":{"t":7}})", Outcome::value},
        {R"([{"t":5}])", Outcome::none},
        {R"(5)", Outcome::none},
        {R"("t")", Outcome::none},
        // A repeated key gives its last value, whatever came before.
        {R"({"t":1,"t":2})", Outcome::value},
        {R"({"t":1,"t":"x"})", Outcome::none},
        {R"({"t":"x","t":3})", Outcome::value},
        {R"({"t":{"x":[1,{"t":2}]},"t":4})", Outcome::value},
        {R"({"t":1,"t":2.5})", Outcome::unsure},
        {R"({"t":1,"u":2,"t":null})", Outcome::none},
        // Keys compare unescaped, and only whole.
        {R"({"\u0074":8})", Outcome::value},
        {R"({"t\u0000":8})", Outcome::none},
        {R"({"T":8})", Outcome::none},
        {R"({"t ":8})", Outcome::none},
        {R"({"tt":8})", Outcome::none},
        {R"({"":8})", Outcome::none},
        // Texts that hide keys, quotes and brackets.
        {R"({"a":"\\","t":9})", Outcome::value},
        {R"({"a":"\"t\":1,\"","t":9})", Outcome::value},
        {R"({"a":"}]{[","t":9})", Outcome::value},
        // Numbers the parser must widen, elsewhere in the document.
        {R"({"big":1e400,"huge":18446744073709551616,"t":10})", Outcome::value},
    };
    for (const auto& c : cases) {
        const FullRead full = fullRead(c.text);
        ASSERT_TRUE(full.parses) << c.text;
        const PeekedInt64 peeked = peekBoth(c.text);
        EXPECT_EQ(peeked.outcome, c.expected) << c.text;
        if (peeked.outcome == Outcome::value) {
            EXPECT_EQ(full.value, peeked.value) << c.text;
        } else if (peeked.outcome == Outcome::none) {
            EXPECT_EQ(full.value, std::nullopt) << c.text;
        }
    }
    // A long document, the key before and after the bulk.
    std::string bulk = R"({"t":1,"rows":[)";
    for (int i = 0; i < 2000; ++i)
        bulk += std::string(i ? "," : "") + R"({"t":)" + std::to_string(i) + R"(,"deep":[[[{"t":"]"}]]]})";
    bulk += "]";
    for (const std::string& text : {bulk + "}", bulk + R"(,"t":-3})", bulk + R"(,"t":"late"})"}) {
        const FullRead full = fullRead(text);
        const PeekedInt64 peeked = peekBoth(text);
        ASSERT_TRUE(full.parses);
        ASSERT_NE(peeked.outcome, Outcome::unsure);
        EXPECT_EQ(peeked.outcome == Outcome::value ? std::optional(peeked.value) : std::nullopt, full.value);
    }
}

// Texts that do not parse may be given any outcome, but the look stays within
// the text and its padding (the sanitisers watch) and ends.
TEST(LenientPeek, TextsThatDoNotParseAreLookedAtSafely) {
    const char* texts[] = {
        "",
        "{",
        R"({"t":5)",
        R"({"t":5,)",
        R"({"t":5,})",
        R"({"t":5} x)",
        R"({"t":5,"a":[})",
        R"({"t":5,"a":"unterminated})",
        R"({"t":05})",
        R"({"t":5x})",
        R"({"t":-})",
        R"({"t" 5})",
        R"({t:5})",
        R"({"\uZZZZ":5})",
        R"({"t":5,"t")",
        "{\"t\":5,\"a\":\"\xff\"}",
        "]]]]}}}}",
    };
    for (const char* text : texts) {
        ASSERT_FALSE(fullRead(text).parses) << text;
        (void)peekBoth(text);
    }
}

}  // namespace
}  // namespace pb::json
