/*
 * Checks how loosely typed JSON is turned into C++ values. A text is parsed, its root is wrapped
 * by Keyed, and members are then read by key, directly as scalars or through a decoder function
 * such as read_pair. The readers differ in what they do with missing, null and mismatched members:
 * they fail, give none, or skip the element in an array. The conversion rules below them are
 * tested too, above all which numbers count as an int64 and which as a double.
 */
#include "core/json/lenient.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pb::json {
namespace {

TEST(Lenient, WholeNumbersAsInt64) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // What counts is the value, not the spelling: 1e3 is 1000, while 1.5 has no integer form. As a
    // double, -2^63 is exact and in range, but 9223372036854775808.0 is one past the maximum.
    // INT64_MAX itself rounds up to that same double, so a check for "at most INT64_MAX" done in
    // doubles would let it through.
    const Case cases[] = {
        {"5", 5},
        {"-5", -5},
        {"5.0", 5},
        {"1e3", 1000},
        {"-0.0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775808.0", INT64_MIN},
        {"1.5", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"9223372036854775808.0", std::nullopt},
        {"1e19", std::nullopt},
        {"true", std::nullopt},
        {"\"5\"", std::nullopt},
        {"null", std::nullopt},
        {"[5]", std::nullopt},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(c.text);
        ASSERT_TRUE(doc.ok()) << c.text;
        EXPECT_EQ(whole_int64(doc->root()), c.value) << c.text;
    }
}

// Numbers beyond the parser's ranges are mismatches of integers; beyond the
// double range they are mismatches of doubles too.
TEST(Lenient, NumbersBeyondTheRanges) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    // The first three have a finite double, if a rounded one, and count as doubles. The last two
    // become infinite and count as neither kind.
    const Case cases[] = {
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775809", -9223372036854777856.0},
        {"1234567890123456789012345678901234567890", 1234567890123456789012345678901234567890.0},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(std::string("{\"n\":") + c.text + ",\"s\":\"x\"}");
        ASSERT_TRUE(doc.ok()) << c.text;
        const auto keyed = Keyed::of(doc->root());
        ASSERT_TRUE(keyed);
        EXPECT_EQ(keyed->try_if_present<std::int64_t>("n"), std::nullopt) << c.text;
        EXPECT_EQ(keyed->try_if_present<double>("n"), c.number) << c.text;
        EXPECT_FALSE(keyed->require<std::int64_t>("n").ok()) << c.text;
        // The error names the kind the element was given, so even 18446744073709551616, written
        // without a point, is reported as floating point.
        EXPECT_EQ(keyed->require<std::int64_t>("n").error(), "type mismatch: floating point") << c.text;
        EXPECT_EQ(keyed->require<double>("n").ok(), c.number.has_value()) << c.text;
        // A member that is a number instead of an array gives an empty list, not a list of one.
        EXPECT_EQ(keyed->lossy_array<std::int64_t>("n").size(), 0u) << c.text;
        // The other members read as ever.
        EXPECT_EQ(keyed->try_if_present<std::string>("s"), "x") << c.text;
    }
    // Mixes good and oversized numbers to show that each is judged alone. As int64, just 1, 2 and
    // 3 remain. As double, 2^64 and the number below -2^63 stay too, in their places, and the two
    // infinities are dropped.
    auto holder = Document::parse(R"({"l":[1,18446744073709551616,2,1e400,-9223372036854775809,3,-1e400]})");
    ASSERT_TRUE(holder.ok());
    EXPECT_EQ(Keyed::of(holder->root())->lossy_array<std::int64_t>("l"),
              (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(Keyed::of(holder->root())->lossy_array<double>("l"),
              (std::vector<double>{1, 18446744073709551616.0, 2, -9223372036854777856.0, 3}));
}

TEST(Lenient, ScalarKinds) {
    auto doc = Document::parse(R"([1, 1.5, 18446744073709551615, true, 0, "s", null])");
    ASSERT_TRUE(doc.ok());
    // Collects the elements so that they can be picked by position; `doc` stays in scope while
    // they are read.
    std::vector<Element> e;
    const Array items = doc->root().get_array().value();
    for (Element item : items) e.push_back(item);
    EXPECT_EQ(scalar<double>(e[0]), 1.0);
    EXPECT_EQ(scalar<double>(e[1]), 1.5);
    // The largest uint64 has no exact double. The literal rounds to 2^64 just as the conversion
    // does, so the two compare equal.
    EXPECT_EQ(scalar<double>(e[2]), 18446744073709551615.0);
    EXPECT_EQ(scalar<bool>(e[3]), true);
    EXPECT_EQ(scalar<bool>(e[4]), std::nullopt);  // 0 is not a boolean
    EXPECT_EQ(scalar<std::string>(e[5]), "s");
    EXPECT_EQ(scalar<std::string>(e[0]), std::nullopt);
    EXPECT_EQ(scalar<double>(e[5]), std::nullopt);
    EXPECT_EQ(scalar<double>(e[6]), std::nullopt);
}

struct Pair {
    std::string id;
    bool done = false;
};

// Stops at the first member that is missing or of the wrong type and returns that error, so a Pair
// comes back complete or not at all. The same decoder serves the single-record readers and the
// lossy arrays below.
Result<Pair> read_pair(const Element& e) {
    auto keyed = Keyed::of(e);
    if (!keyed) return Err{"not an object"};
    PB_TRY_ASSIGN(std::string id, keyed->require<std::string>("id"));
    PB_TRY_ASSIGN(bool done, keyed->require<bool>("done"));
    return Pair{std::move(id), done};
}

TEST(Lenient, KeyedPresenceRules) {
    // "bad" holds digits inside a string, which must not be converted to a number. "badrec" has an
    // id of the wrong type, so its decoder fails although the member is present.
    auto doc = Document::parse(
        R"({"n":5.0,"s":"x","nul":null,"bad":"7","twice":1,"twice":2,"rec":{"id":"a","done":true},"badrec":{"id":1}})");
    ASSERT_TRUE(doc.ok());
    auto keyed = Keyed::of(doc->root());
    ASSERT_TRUE(keyed.has_value());

    // require: missing, null and mismatched all fail.
    EXPECT_EQ(keyed->require<std::int64_t>("n").value_or(-1), 5);
    EXPECT_FALSE(keyed->require<std::int64_t>("missing").ok());
    EXPECT_FALSE(keyed->require<std::int64_t>("nul").ok());
    EXPECT_FALSE(keyed->require<std::int64_t>("bad").ok());

    // if_present: missing and null are none, a mismatch fails.
    auto missing = keyed->if_present<std::string>("missing");
    // Two layers are checked: the read succeeded, and the optional it returned is empty. A
    // mismatch would already fail at the outer one.
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value());
    auto null = keyed->if_present<std::string>("nul");
    ASSERT_TRUE(null.ok());
    EXPECT_FALSE(null->has_value());
    // The fallback turns a failed read into none, which differs from "x", so one comparison covers
    // both failure and a wrong value.
    EXPECT_EQ(keyed->if_present<std::string>("s").value_or(std::nullopt), "x");
    EXPECT_FALSE(keyed->if_present<std::int64_t>("bad").ok());

    // try_if_present: every failure is none.
    EXPECT_EQ(keyed->try_if_present<std::int64_t>("bad"), std::nullopt);
    EXPECT_EQ(keyed->try_if_present<std::int64_t>("n"), 5);

    // A repeated key reads its last value.
    EXPECT_EQ(keyed->try_if_present<std::int64_t>("twice"), 2);

    // Records through a decoder.
    auto rec = keyed->try_if_present("rec", read_pair);
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->id, "a");
    EXPECT_FALSE(keyed->try_if_present("badrec", read_pair).has_value());
    // The same bad record as in the line before: try_if_present turns the decoder's failure into
    // none, if_present passes it on.
    EXPECT_FALSE(keyed->if_present("badrec", read_pair).ok());
    EXPECT_FALSE(keyed->require("missing", read_pair).ok());

    // Only objects are keyed.
    auto array = Document::parse("[]");
    ASSERT_TRUE(array.ok());
    EXPECT_FALSE(Keyed::of(array->root()).has_value());
}

// Small objects and objects with more members than are held inline: every
// key is found wherever it stands, a repeated key gives its last value and a
// key that is only a prefix or of the same length is not taken for another.
TEST(Lenient, KeyedFindsEveryMemberOfSmallAndLargeObjects) {
    // Each object has two members more than `size`, the repeated key0 and twelve_bytes, so 1 gives
    // 3 members and 40 gives 42.
    for (std::size_t size : {1u, 3u, 15u, 16u, 17u, 40u}) {
        std::string text = "{";
        for (std::size_t i = 0; i < size; ++i)
            text += "\"key" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // Repeats the first key near the end, so finding -1 takes a lookup that goes past the
        // first match or searches from the back.
        text += "\"key0\":-1,\"twelve_bytes\":12}";
        auto doc = Document::parse(text);
        ASSERT_TRUE(doc.ok()) << text;
        auto keyed = Keyed::of(doc->root());
        ASSERT_TRUE(keyed.has_value());
        EXPECT_EQ(keyed->try_if_present<std::int64_t>("key0"), -1) << size;
        // Starts at 1 because key0 was overwritten and is checked above.
        for (std::size_t i = 1; i < size; ++i)
            EXPECT_EQ(keyed->try_if_present<std::int64_t>("key" + std::to_string(i)),
                      static_cast<std::int64_t>(i))
                << size;
        EXPECT_EQ(keyed->try_if_present<std::int64_t>("twelve_bytes"), 12) << size;
        // Near misses of real keys: "key" and "k" are prefixes, "key00" is one character too long,
        // and the two variants of twelve_bytes have the right length but differ in the last or
        // first character.
        for (std::string_view absent : {"key", "key00", "twelve_byteZ", "Twelve_bytes", "", "k"})
            EXPECT_FALSE(keyed->find(absent).has_value()) << size << " " << absent;
    }
}

TEST(Lenient, LossyArraysSkipBadElements) {
    // Of the pairs, a and d survive; null and 5 are not objects, b lacks done, and c has the
    // number 1 where a boolean is required.
    auto doc = Document::parse(R"({
        "pairs":[{"id":"a","done":true},null,5,{"id":"b"},{"id":"c","done":1},{"id":"d","done":false}],
        "ints":[1,2.0,"3",1.5,null,4e0,9223372036854775808],
        "notArray":{"0":1},
        "text":"[1]",
        "nul":null})");
    ASSERT_TRUE(doc.ok());
    auto keyed = Keyed::of(doc->root());
    ASSERT_TRUE(keyed.has_value());

    const std::vector<Pair> pairs = keyed->lossy_array("pairs", read_pair);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].id, "a");
    EXPECT_EQ(pairs[1].id, "d");

    // 2.0 and 4e0 are whole and become 2 and 4. The string "3", 1.5, null and 2^63 are skipped
    // without ending the read.
    EXPECT_EQ(keyed->lossy_array<std::int64_t>("ints"), (std::vector<std::int64_t>{1, 2, 4}));
    EXPECT_TRUE(keyed->lossy_array<std::int64_t>("notArray").empty());
    // The string "[1]" is not parsed as an array. Like an object, a null or a missing key, it
    // gives an empty list, so callers cannot tell these cases from an array without usable
    // elements.
    EXPECT_TRUE(keyed->lossy_array<std::int64_t>("text").empty());
    EXPECT_TRUE(keyed->lossy_array<std::int64_t>("nul").empty());
    EXPECT_TRUE(keyed->lossy_array<std::int64_t>("missing").empty());
}

}  // namespace
}  // namespace pb::json
