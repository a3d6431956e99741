/*
 * Decodes texts into the record types with decode_text and compares either the fields or the exact
 * error text, then checks what encode_text writes. Success and failure often share one column of a
 * table, because read_error turns a result into a single string. The wording of errors is part of
 * what is tested, so changing a message in the reader means changing the tables too.
 */
#include "core/json/record.hpp"
#include "core/json/record_cases.hpp"
#include "support/wide_numbers.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pb::json {
namespace {

using namespace cases;

// Returns the error, or "<read>" on success, so that a text which reads when it should not shows
// up as an ordinary string mismatch.
template <class T>
std::string read_error(const std::string& text) {
    auto result = decode_text<T>(text);
    return result.ok() ? "<read>" : result.error();
}

// The keys stand in exactly the reverse of the declared order, and the integers sit at an end of
// their type's range. The text also covers the two spellings of an enum value, a plain string and
// an object with a null member, and an integer given to a double member.
TEST(RecordReader, ReadsEveryKindInAnyOrder) {
    auto doc = decode_text<Doc>(
        R"({"items":[{"at":null,"mood":{"very_happy":null},"name":"n"},{"name":"m","mood":"calm","at":7}],)"
        R"("label":"한글","flag":false,"ratio":2,"gen":18446744073709551615,"big":-9223372036854775808,)"
        R"("x":-2147483648,"u32":4294967295,"count":65535,"version":255})");
    // ASSERT and not EXPECT, since the lines below dereference the result.
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->version, 255);
    EXPECT_EQ(doc->count, 65535);
    EXPECT_EQ(doc->u32, 4294967295u);
    // The literal 2147483648 does not fit an int, so it takes a wider type and the negation cannot
    // overflow.
    EXPECT_EQ(doc->x, -2147483648);
    EXPECT_EQ(doc->big, INT64_MIN);
    EXPECT_EQ(doc->gen, UINT64_MAX);
    EXPECT_EQ(doc->ratio, 2.0);
    EXPECT_FALSE(doc->flag);
    EXPECT_EQ(doc->label, "한글");
    ASSERT_EQ(doc->items.size(), 2u);
    EXPECT_EQ(doc->items[0].mood, Mood::VeryHappy);
    // An explicit null reads as an absent optional, the same as leaving the key out.
    EXPECT_FALSE(doc->items[0].at.has_value());
    EXPECT_EQ(doc->items[1].at, 7u);
}

TEST(RecordReader, RefusesBadRecords) {
    for (const auto& c : bad_doc_cases()) EXPECT_EQ(read_error<Doc>(c.text), c.error) << c.text;
}

TEST(RecordReader, RefusesMalformedText) {
    // Only the refusal is checked here, not the wording of the error.
    for (const auto& text : malformed_doc_texts()) {
        auto result = decode_text<Doc>(text);
        EXPECT_FALSE(result.ok()) << text;
    }
}

// A number beyond the parser's ranges fails only its member, as that
// member's type mismatch.
TEST(RecordReader, NumbersBeyondTheRangesAreMismatches) {
    for (const auto& n : pb::testing::kWideNumbers) {
        const std::string v = n.text;
        const std::string phrase = n.phrase;
        struct Case {
            std::string error;
            std::string expected;
        };
        // The "zzz" case inserts its member right after the opening brace, and the unknown key is
        // what gets reported, not its number. The Look case tells the two outcomes apart by
        // spelling: a text with an 'e' must overflow to infinity and fail, while plain digits must
        // widen to a finite double and read. Entries added to kWideNumbers have to keep to that
        // split.
        const Case cases[] = {
            {read_error<Doc>(good_doc_with("gen", v)), "invalid type: " + phrase + ", expected u64"},
            {read_error<Doc>(good_doc_with("big", v)), "invalid type: " + phrase + ", expected i64"},
            {read_error<Doc>(good_doc_with("version", v)), "invalid type: " + phrase + ", expected u8"},
            {read_error<Doc>(good_doc_with("items", R"([{"name":"n","mood":"calm","at":)" + v + "}]")),
             "invalid type: " + phrase + ", expected u64"},
            {read_error<Doc>(std::string(kGoodDoc).insert(1, R"("zzz":)" + v + ",")),
             "unknown field `zzz`, expected one of `version`, `count`, `u32`, `x`, `big`, `gen`, `ratio`, "
             "`flag`, `label`, `items`"},
            {read_error<Prefs>(R"({"enabled":true,"x":)" + v + "}"),
             "invalid type: " + phrase + ", expected i32"},
            // A double member reads a widened integer; an infinity is its mismatch.
            {read_error<Look>(R"({"edge":"e","opacity":1,"y":)" + v + "}"),
             v.find('e') == std::string::npos ? "<read>" : "invalid type: " + phrase + ", expected f64"},
        };
        for (const auto& c : cases) EXPECT_EQ(c.error, c.expected) << v;

        // Elsewhere in the record it changes nothing.
        auto prefs =
            decode_text<Prefs>(R"({"other":[)" + v + R"(,{"k":)" + v + R"(}],"enabled":true,"x":-5})");
        // The number sits under an ignored key, once directly in an array and once in a nested
        // object. Skipping it must leave the reader at the right place for `enabled` and `x`,
        // which follow.
        ASSERT_TRUE(prefs.ok()) << v << ": " << prefs.error();
        EXPECT_TRUE(prefs->enabled);
        EXPECT_EQ(prefs->x, -5);
    }
    // A double member reads the widened integer as the double nearest to it.
    auto doc = decode_text<Doc>(good_doc_with("ratio", "18446744073709551616"));
    ASSERT_TRUE(doc.ok()) << doc.error();
    // The value is 2^64, one more than UINT64_MAX, and a double holds it exactly, so plain
    // equality is enough.
    EXPECT_EQ(doc->ratio, 18446744073709551616.0);
}

TEST(RecordReader, ArrayFormInDeclaredOrder) {
    // Ten elements for the ten members of Doc. The item inside is still in object form and leaves
    // out `at`, so the two forms may be mixed between levels.
    auto doc = decode_text<Doc>(R"([1,2,3,-4,-5,6,1,true,"l",[{"name":"n","mood":"very_happy"}]])");
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->x, -4);
    EXPECT_EQ(doc->ratio, 1.0);
    ASSERT_EQ(doc->items.size(), 1u);
    EXPECT_EQ(doc->items[0].mood, Mood::VeryHappy);
}

TEST(RecordReader, DefaultedMembers) {
    for (const auto& c : defaulted_look_cases()) {
        auto look = decode_text<Look>(c.text);
        // A text that reads is compared by encoding it again, which makes the defaults that were
        // filled in visible in the output.
        EXPECT_EQ(look.ok() ? encode_text(*look) : look.error(), c.written) << c.text;
    }
}

TEST(RecordReader, IgnoringUnknownKeys) {
    for (const auto& c : ignoring_prefs_cases()) {
        auto prefs = decode_text<Prefs>(c.text);
        EXPECT_EQ(prefs.ok(), c.ok) << c.text;
        // `x` is looked at only if reading succeeded and was meant to. A disagreement has already
        // been reported, and a failed result must not be dereferenced.
        if (prefs.ok() && c.ok) {
            EXPECT_EQ(prefs->x, c.x) << c.text;
        }
    }
    // In object form `y` may be left out, as in the cases above, but an array this short is
    // refused with the full member count.
    EXPECT_EQ(read_error<Prefs>("[true]"), "invalid length 1, expected struct Prefs with 3 elements");
}

// The wording depends on the length of the list: one name stands alone, two are joined by "or",
// three are listed after "one of", and an empty list has its own sentence. Empty then shows the
// last form coming out of the decoder itself.
TEST(RecordReader, ExpectedLists) {
    const std::string_view one[] = {"a"};
    const std::string_view two[] = {"a", "b"};
    const std::string_view three[] = {"a", "b", "c"};
    EXPECT_EQ(unknown_field_error("f", one), "unknown field `f`, expected `a`");
    EXPECT_EQ(unknown_field_error("f", two), "unknown field `f`, expected `a` or `b`");
    EXPECT_EQ(unknown_field_error("f", three), "unknown field `f`, expected one of `a`, `b`, `c`");
    EXPECT_EQ(unknown_field_error("f", {}), "unknown field `f`, there are no fields");
    EXPECT_EQ(unknown_variant_error("v", three), "unknown variant `v`, expected one of `a`, `b`, `c`");
    EXPECT_EQ(unknown_variant_error("v", {}), "unknown variant `v`, there are no variants");
    EXPECT_EQ(read_error<Empty>(R"({"a":1})"), "unknown field `a`, there are no fields");
    EXPECT_EQ(read_error<Empty>("{}"), "<read>");
}

TEST(RecordWriter, MemberOrderAndAbsentOptionals) {
    Doc doc;
    doc.version = 1;
    doc.x = -1;
    doc.gen = UINT64_MAX;
    doc.ratio = 0.67;
    doc.label = "a\"b\n한";
    doc.items.push_back({"n", Mood::VeryHappy, std::nullopt});
    // An optional that holds 0 is written as `"at":0`, while the nullopt of the item before leaves
    // out the key, so zero and absent stay distinct.
    doc.items.push_back({"m", Mood::Calm, 0});
    EXPECT_EQ(encode_text(doc),
              R"({"version":1,"count":0,"u32":0,"x":-1,"big":0,"gen":18446744073709551615,"ratio":0.67,)"
              R"("flag":false,"label":"a\"b\n한","items":[{"name":"n","mood":"very_happy"},)"
              R"({"name":"m","mood":"calm","at":0}]})");

    // What is written reads back to the same bytes.
    auto again = decode_text<Doc>(encode_text(doc));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(encode_text(*again), encode_text(doc));
}

}  // namespace
}  // namespace pb::json
