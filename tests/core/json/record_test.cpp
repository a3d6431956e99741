#include "core/json/record.hpp"
#include "support/wide_numbers.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pb::json {
namespace {

enum class Mood : std::uint8_t { Calm, VeryHappy };
constexpr std::string_view kMoodNames[] = {"calm", "very_happy"};
std::span<const std::string_view> json_variants(Mood) {
    return kMoodNames;
}

struct Item {
    std::string name;
    Mood mood = Mood::Calm;
    std::optional<std::uint64_t> at;
};
constexpr Member<Item> kItemMembers[] = {
    member<&Item::name>("name"),
    member<&Item::mood>("mood"),
    member<&Item::at>("at"),
};
constexpr Record<Item> kItem{"Item", kItemMembers};
Status read_json(const Element& e, Item& out) {
    return read_record(e, kItem, out);
}
void write_json(Writer& w, const Item& v) {
    write_record(w, kItem, v);
}

// Every width and kind once.
struct Doc {
    std::uint8_t version = 0;
    std::uint16_t count = 0;
    std::uint32_t u32 = 0;
    std::int32_t x = 0;
    std::int64_t big = 0;
    std::uint64_t gen = 0;
    double ratio = 0;
    bool flag = false;
    std::string label;
    std::vector<Item> items;
};
constexpr Member<Doc> kDocMembers[] = {
    member<&Doc::version>("version"), member<&Doc::count>("count"),
    member<&Doc::u32>("u32"),         member<&Doc::x>("x"),
    member<&Doc::big>("big"),         member<&Doc::gen>("gen"),
    member<&Doc::ratio>("ratio"),     member<&Doc::flag>("flag"),
    member<&Doc::label>("label"),     member<&Doc::items>("items"),
};
constexpr Record<Doc> kDoc{"Doc", kDocMembers, UnknownKeys::Refuse, ArrayForm::Accept};
Status read_json(const Element& e, Doc& out) {
    return read_record(e, kDoc, out);
}
void write_json(Writer& w, const Doc& v) {
    write_record(w, kDoc, v);
}

// Defaulted members, array form from two elements.
struct Look {
    std::string edge;
    double opacity = 0;
    std::string anchor = "left-middle";
    double y = 0.5;
    std::optional<std::string> screen;
    bool follow = false;
};
constexpr Member<Look> kLookMembers[] = {
    member<&Look::edge>("edge"), member<&Look::opacity>("opacity"), defaulted<&Look::anchor>("anchor"),
    defaulted<&Look::y>("y"),    member<&Look::screen>("screen"),   defaulted<&Look::follow>("follow"),
};
constexpr Record<Look> kLook{"Look", kLookMembers, UnknownKeys::Refuse, ArrayForm::Accept, 2};
Status read_json(const Element& e, Look& out) {
    return read_record(e, kLook, out);
}
void write_json(Writer& w, const Look& v) {
    write_record(w, kLook, v);
}

// Unknown keys ignored, as in a settings file.
struct Prefs {
    bool enabled = false;
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;
};
constexpr Member<Prefs> kPrefsMembers[] = {member<&Prefs::enabled>("enabled"), member<&Prefs::x>("x"),
                                           member<&Prefs::y>("y")};
constexpr Record<Prefs> kPrefs{"Prefs", kPrefsMembers, UnknownKeys::Ignore, ArrayForm::Accept};
Status read_json(const Element& e, Prefs& out) {
    return read_record(e, kPrefs, out);
}

struct Empty {};
constexpr Record<Empty> kEmpty{"Empty", {}};
Status read_json(const Element& e, Empty& out) {
    return read_record(e, kEmpty, out);
}

constexpr const char* kGoodDoc =
    R"({"version":1,"count":2,"u32":3,"x":-4,"big":-5,"gen":6,"ratio":0.5,"flag":true,"label":"l",)"
    R"("items":[{"name":"n","mood":"calm"}]})";

// kGoodDoc with the member `key` replaced by `replacement` (or removed when
// it is empty).
std::string good_doc_with(const std::string& key, const std::string& replacement) {
    std::string text = kGoodDoc;
    const std::string needle = "\"" + key + "\":";
    const std::size_t start = text.find(needle);
    std::size_t end = start + needle.size();
    int depth = 0;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}') {
            if (depth == 0) break;
            --depth;
        } else if (c == ',' && depth == 0)
            break;
    }
    if (replacement.empty()) {
        if (text[end] == ',')
            ++end;
        else if (text[start - 1] == ',')
            return text.substr(0, start - 1) + text.substr(end);
        return text.substr(0, start) + text.substr(end);
    }
    return text.substr(0, start) + needle + replacement + text.substr(end);
}

template <class T>
std::string read_error(const std::string& text) {
    auto result = decode_text<T>(text);
    return result.ok() ? "<read>" : result.error();
}

TEST(RecordReader, ReadsEveryKindInAnyOrder) {
    auto doc = decode_text<Doc>(
        R"({"items":[{"at":null,"mood":{"very_happy":null},"name":"n"},{"name":"m","mood":"calm","at":7}],)"
        R"("label":"한글","flag":false,"ratio":2,"gen":18446744073709551615,"big":-9223372036854775808,)"
        R"("x":-2147483648,"u32":4294967295,"count":65535,"version":255})");
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->version, 255);
    EXPECT_EQ(doc->count, 65535);
    EXPECT_EQ(doc->u32, 4294967295u);
    EXPECT_EQ(doc->x, -2147483648);
    EXPECT_EQ(doc->big, INT64_MIN);
    EXPECT_EQ(doc->gen, UINT64_MAX);
    EXPECT_EQ(doc->ratio, 2.0);
    EXPECT_FALSE(doc->flag);
    EXPECT_EQ(doc->label, "한글");
    ASSERT_EQ(doc->items.size(), 2u);
    EXPECT_EQ(doc->items[0].mood, Mood::VeryHappy);
    EXPECT_FALSE(doc->items[0].at.has_value());
    EXPECT_EQ(doc->items[1].at, 7u);
}

TEST(RecordReader, RefusesBadRecords) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        // Shape of the record.
        {"{}", "missing field `version`"},
        {good_doc_with("label", ""), "missing field `label`"},
        {R"({"version":1,"u32":3,"x":-4,"big":-5,"gen":6,"ratio":0.5,"flag":true,"items":[]})",
         "missing field `count`"},
        {std::string(kGoodDoc).insert(1, R"("version":1,)"), "duplicate field `version`"},
        {std::string(kGoodDoc).insert(1, R"("zzz":1,)"),
         "unknown field `zzz`, expected one of `version`, `count`, `u32`, `x`, `big`, `gen`, `ratio`, "
         "`flag`, `label`, `items`"},
        {std::string(kGoodDoc).insert(1, R"("Version":1,)"),
         "unknown field `Version`, expected one of `version`, `count`, `u32`, `x`, `big`, `gen`, `ratio`, "
         "`flag`, `label`, `items`"},
        // The first problem in document order wins.
        {R"({"label":5,"zzz":1})", "invalid type: integer `5`, expected a string"},
        {R"({"version":1,"version":"x"})", "duplicate field `version`"},
        {R"({"version":"x","version":1})", R"(invalid type: string "x", expected u8)"},
        // Integer widths and kinds.
        {good_doc_with("version", "256"), "invalid value: integer `256`, expected u8"},
        {good_doc_with("version", "-1"), "invalid value: integer `-1`, expected u8"},
        {good_doc_with("version", "5.0"), "invalid type: floating point `5.0`, expected u8"},
        {good_doc_with("version", "1e0"), "invalid type: floating point `1.0`, expected u8"},
        {good_doc_with("version", "\"1\""), R"(invalid type: string "1", expected u8)"},
        {good_doc_with("version", "null"), "invalid type: null, expected u8"},
        {good_doc_with("version", "true"), "invalid type: boolean `true`, expected u8"},
        {good_doc_with("count", "65536"), "invalid value: integer `65536`, expected u16"},
        {good_doc_with("u32", "4294967296"), "invalid value: integer `4294967296`, expected u32"},
        {good_doc_with("x", "2147483648"), "invalid value: integer `2147483648`, expected i32"},
        {good_doc_with("x", "-2147483649"), "invalid value: integer `-2147483649`, expected i32"},
        {good_doc_with("x", "1.5"), "invalid type: floating point `1.5`, expected i32"},
        {good_doc_with("big", "9223372036854775808"),
         "invalid value: integer `9223372036854775808`, expected i64"},
        {good_doc_with("gen", "-1"), "invalid value: integer `-1`, expected u64"},
        {good_doc_with("gen", "1e3"), "invalid type: floating point `1000.0`, expected u64"},
        {good_doc_with("gen", "[]"), "invalid type: sequence, expected u64"},
        // Other kinds.
        {good_doc_with("ratio", "\"0.5\""), R"(invalid type: string "0.5", expected f64)"},
        {good_doc_with("ratio", "null"), "invalid type: null, expected f64"},
        {good_doc_with("flag", "1"), "invalid type: integer `1`, expected a boolean"},
        {good_doc_with("flag", "\"true\""), R"(invalid type: string "true", expected a boolean)"},
        {good_doc_with("label", "5"), "invalid type: integer `5`, expected a string"},
        {good_doc_with("label", "{}"), "invalid type: map, expected a string"},
        {good_doc_with("items", "{}"), "invalid type: map, expected a sequence"},
        {good_doc_with("items", "null"), "invalid type: null, expected a sequence"},
        // Nested records and enumerations refuse the whole document.
        {good_doc_with("items", "[5]"), "invalid type: integer `5`, expected struct Item"},
        {good_doc_with("items", R"([["n","calm",null]])"), "invalid type: sequence, expected struct Item"},
        {good_doc_with("items", R"([{"name":"n","mood":"calm"},{"name":"n"}])"), "missing field `mood`"},
        {good_doc_with("items", R"([{"name":"n","mood":"calm","extra":1}])"),
         "unknown field `extra`, expected one of `name`, `mood`, `at`"},
        {good_doc_with("items", R"([{"name":"n","mood":"Calm"}])"),
         "unknown variant `Calm`, expected `calm` or `very_happy`"},
        {good_doc_with("items", R"([{"name":"n","mood":3}])"),
         "invalid type: integer `3`, expected string or map"},
        {good_doc_with("items", R"([{"name":"n","mood":{"calm":1}}])"),
         "invalid type: integer `1`, expected unit variant"},
        {good_doc_with("items", R"([{"name":"n","mood":{"calm":null,"very_happy":null}}])"),
         "invalid value: map, expected map with a single key"},
        {good_doc_with("items", R"([{"name":"n","mood":{}}])"),
         "invalid value: map, expected map with a single key"},
        {good_doc_with("items", R"([{"name":"n","mood":{"angry":null}}])"),
         "unknown variant `angry`, expected `calm` or `very_happy`"},
        {good_doc_with("items", R"([{"name":"n","mood":"calm","at":-1}])"),
         "invalid value: integer `-1`, expected u64"},
        // Not a record at all.
        {R"("x")", R"(invalid type: string "x", expected struct Doc)"},
        {"null", "invalid type: null, expected struct Doc"},
        {"5", "invalid type: integer `5`, expected struct Doc"},
        // The array form.
        {"[1,2]", "invalid length 2, expected struct Doc with 10 elements"},
        {"[]", "invalid length 0, expected struct Doc with 10 elements"},
        {R"([1,2,3,-4,-5,6,0.5,true,"l",[],0])", "invalid length 11, expected fewer elements in array"},
        {R"([256,2,3,-4,-5,6,0.5,true,"l",[]])", "invalid value: integer `256`, expected u8"},
        {R"([1,2])", "invalid length 2, expected struct Doc with 10 elements"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<Doc>(c.text), c.error) << c.text;
}

TEST(RecordReader, RefusesMalformedText) {
    const std::string inputs[] = {
        std::string(kGoodDoc) + " x",
        std::string(kGoodDoc) + "{}",
        good_doc_with("label", "\"a\tb\""),
        good_doc_with("label", "\"\xc3\x28\""),
        std::string(kGoodDoc, std::string(kGoodDoc).size() - 1),
    };
    for (const auto& text : inputs) {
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
        ASSERT_TRUE(prefs.ok()) << v << ": " << prefs.error();
        EXPECT_TRUE(prefs->enabled);
        EXPECT_EQ(prefs->x, -5);
    }
    // A double member reads the widened integer as the double nearest to it.
    auto doc = decode_text<Doc>(good_doc_with("ratio", "18446744073709551616"));
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->ratio, 18446744073709551616.0);
}

TEST(RecordReader, ArrayFormInDeclaredOrder) {
    auto doc = decode_text<Doc>(R"([1,2,3,-4,-5,6,1,true,"l",[{"name":"n","mood":"very_happy"}]])");
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->x, -4);
    EXPECT_EQ(doc->ratio, 1.0);
    ASSERT_EQ(doc->items.size(), 1u);
    EXPECT_EQ(doc->items[0].mood, Mood::VeryHappy);
}

TEST(RecordReader, DefaultedMembers) {
    struct Case {
        const char* text;
        const char* written;  // or the error
    };
    const Case cases[] = {
        {R"({"edge":"left","opacity":1})",
         R"({"edge":"left","opacity":1.0,"anchor":"left-middle","y":0.5,"follow":false})"},
        {R"({"follow":true,"screen":null,"y":0,"opacity":0.4,"edge":"e","anchor":"a"})",
         R"({"edge":"e","opacity":0.4,"anchor":"a","y":0.0,"follow":true})"},
        {R"({"edge":"e","opacity":1,"screen":"S"})",
         R"({"edge":"e","opacity":1.0,"anchor":"left-middle","y":0.5,"screen":"S","follow":false})"},
        {R"(["e",0.5])", R"({"edge":"e","opacity":0.5,"anchor":"left-middle","y":0.5,"follow":false})"},
        {R"(["e",0.5,"a",0.25,null,true])",
         R"({"edge":"e","opacity":0.5,"anchor":"a","y":0.25,"follow":true})"},
        {R"({"opacity":1})", "missing field `edge`"},
        {R"({"edge":"e","opacity":1,"anchor":null})", "invalid type: null, expected a string"},
        {R"({"edge":"e","opacity":1,"follow":null})", "invalid type: null, expected a boolean"},
        {R"(["e"])", "invalid length 1, expected struct Look with 6 elements"},
        {R"(["e",0.5,"a",0.25,null,true,1])", "invalid length 7, expected fewer elements in array"},
    };
    for (const auto& c : cases) {
        auto look = decode_text<Look>(c.text);
        EXPECT_EQ(look.ok() ? encode_text(*look) : look.error(), c.written) << c.text;
    }
}

TEST(RecordReader, IgnoringUnknownKeys) {
    struct Case {
        const char* text;
        bool ok;
        std::optional<std::int32_t> x;
    };
    const Case cases[] = {
        {R"({"enabled":true,"other":[1,{}],"x":-5})", true, -5},
        {R"({"enabled":true,"other":1,"other":2})", true, std::nullopt},
        {R"({"enabled":true,"x":null,"y":null})", true, std::nullopt},
        {R"([true,7,null])", true, 7},
        {R"({"enabled":true,"x":1,"x":1})", false, std::nullopt},
        {R"({"x":1})", false, std::nullopt},
        {R"({"enabled":true,"x":1.5})", false, std::nullopt},
        {R"({"enabled":true,"x":4294967296})", false, std::nullopt},
        {R"([true])", false, std::nullopt},
        {R"([true,1,2,3])", false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto prefs = decode_text<Prefs>(c.text);
        EXPECT_EQ(prefs.ok(), c.ok) << c.text;
        if (prefs.ok() && c.ok) {
            EXPECT_EQ(prefs->x, c.x) << c.text;
        }
    }
    EXPECT_EQ(read_error<Prefs>("[true]"), "invalid length 1, expected struct Prefs with 3 elements");
}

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
