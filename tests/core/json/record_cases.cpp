/*
 * Defines how the test records are read and written, and supplies the texts that the reader tests
 * share. Each record has one constexpr member table, and its DOM reader, fast reader and writer
 * all pass that table to the generic record functions, so the three cannot differ in names or
 * policies. The case tables pair texts with the expected error, written form or values. Many are
 * built by changing one member of kGoodDoc through good_doc_with, so they rely on that document
 * being valid and holding the changed key.
 */
#include "core/json/record_cases.hpp"

#include "core/json/on_demand_record.hpp"

namespace pb::json::cases {

// Names match exactly, including case: Calm is an unknown variant. Their order is also the order
// in which the error message lists the expected names.
constexpr std::string_view kMoodNames[] = {"calm", "very_happy"};
// The argument only selects the overload for this enumeration. The span refers to an array with
// static storage, so it stays valid after the return.
std::span<const std::string_view> json_variants(Mood) {
    return kMoodNames;
}

// The at member may be missing, as in {"name":"n","mood":"calm"}, whereas leaving out mood is an
// error. The table order is the order of names in the unknown-field message.
constexpr Member<Item> kItemMembers[] = {
    member<&Item::name>("name"),
    member<&Item::mood>("mood"),
    member<&Item::at>("at"),
};
// With no policies given, Item refuses unknown keys and the array form, so ["n","calm",null] is an
// error even inside a Doc, which itself may be an array.
constexpr Record<Item> kItem{"Item", kItemMembers};
Status read_json(const Element& e, Item& out) {
    return read_record(e, kItem, out);
}
bool read_json_fast(OnDemandValue& v, Item& out) {
    return read_record_fast(v, kItem, out);
}
void write_json(Writer& w, const Item& v) {
    write_record(w, kItem, v);
}

// The order is part of the behaviour: the array form assigns elements by position, so
// [1,2,3,-4,-5,6,0.5,true,"l",[]] puts 1 into version and the empty list into items. The
// unknown-field message lists the names in this order too.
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
// The array form that kDoc accepts applies to the DOM reader only; the fast path declines such a
// text and leaves it to the other reader.
bool read_json_fast(OnDemandValue& v, Doc& out) {
    return read_record_fast(v, kDoc, out);
}
void write_json(Writer& w, const Doc& v) {
    write_record(w, kDoc, v);
}

// A defaulted member may be absent but not null: "anchor":null is an error, while "screen":null is
// an empty optional. In the array form the elements follow this order, as in
// ["e",0.5,"a",0.25,null,true].
constexpr Member<Look> kLookMembers[] = {
    member<&Look::edge>("edge"), member<&Look::opacity>("opacity"), defaulted<&Look::anchor>("anchor"),
    defaulted<&Look::y>("y"),    member<&Look::screen>("screen"),   defaulted<&Look::follow>("follow"),
};
// An array may stop after opacity: ["e",0.5] is read and the remaining members take their
// defaults. ["e"] is too short, and a seventh element is too many.
constexpr Record<Look> kLook{"Look", kLookMembers, UnknownKeys::Refuse, ArrayForm::Accept, 2};
Status read_json(const Element& e, Look& out) {
    return read_record(e, kLook, out);
}
bool read_json_fast(OnDemandValue& v, Look& out) {
    return read_record_fast(v, kLook, out);
}
void write_json(Writer& w, const Look& v) {
    write_record(w, kLook, v);
}

constexpr Member<Prefs> kPrefsMembers[] = {member<&Prefs::enabled>("enabled"), member<&Prefs::x>("x"),
                                           member<&Prefs::y>("y")};
// Ignoring covers unknown keys only. Repeating an unknown key is accepted, but repeating x is
// still an error. The array form needs all three elements, so an empty optional must be written as
// null there.
constexpr Record<Prefs> kPrefs{"Prefs", kPrefsMembers, UnknownKeys::Ignore, ArrayForm::Accept};
Status read_json(const Element& e, Prefs& out) {
    return read_record(e, kPrefs, out);
}
bool read_json_fast(OnDemandValue& v, Prefs& out) {
    return read_record_fast(v, kPrefs, out);
}
void write_json(Writer& w, const Prefs& v) {
    write_record(w, kPrefs, v);
}

// With no members and the default policies, the only object it accepts is {}, so it tests how the
// readers treat a record without any fields.
constexpr Record<Empty> kEmpty{"Empty", {}};
Status read_json(const Element& e, Empty& out) {
    return read_record(e, kEmpty, out);
}
bool read_json_fast(OnDemandValue& v, Empty& out) {
    return read_record_fast(v, kEmpty, out);
}
void write_json(Writer& w, const Empty& v) {
    write_record(w, kEmpty, v);
}

// Returns kGoodDoc with the value of one member replaced, or with the whole member removed if the
// replacement is empty. The key must occur in the document, since the search result is used
// unchecked, and the first match is taken at whatever depth it stands.
std::string good_doc_with(const std::string& key, const std::string& replacement) {
    std::string text = kGoodDoc;
    const std::string needle = "\"" + key + "\":";
    const std::size_t start = text.find(needle);
    // Starts at the first byte of the value. For the key count the needle is "count": with its
    // quotes and colon, 8 bytes, so the value begins 8 bytes after start.
    std::size_t end = start + needle.size();
    int depth = 0;
    // Finds the end of the value by counting brackets. For a list of objects the depth rises to 2,
    // so the commas inside are passed over, and the scan ends at the first comma back at depth 0.
    // Brackets within strings are counted as well, so the values in the document must not contain
    // unbalanced ones.
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}') {
            // A closing bracket at depth 0 belongs to the enclosing object, so the value was its
            // last member. It has to be tested before the decrement, or the scan would run past
            // the end of the object.
            if (depth == 0) break;
            --depth;
        } else if (c == ',' && depth == 0)
            break;
    }
    // Removing a member must take exactly one comma with it to leave valid JSON: the one after it,
    // or, for the last member, the one before it. A sole member has neither, and only the member
    // itself goes.
    if (replacement.empty()) {
        if (text[end] == ',')
            ++end;
        else if (text[start - 1] == ',')
            return text.substr(0, start - 1) + text.substr(end);
        return text.substr(0, start) + text.substr(end);
    }
    // The replacement goes in verbatim, without quoting or checking, so a caller can insert
    // malformed text; a string value must bring its own quotes.
    return text.substr(0, start) + needle + replacement + text.substr(end);
}

std::vector<ErrorCase> bad_doc_cases() {
    // The messages are exact. A number with an exponent is a floating point value even if it is
    // whole, so 1e3 for gen is reported as 1000.0. A repeated key is refused before its second
    // value is looked at: "version":1,"version":"x" reports the duplicate, not the string.
    return {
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
}

std::vector<std::string> malformed_doc_texts() {
    // These fail as JSON text, whichever record is read: content after the root, a raw tab in a
    // string, a byte pair that is not UTF-8 (\xc3 needs a continuation byte, and \x28 is none),
    // and a document cut off before its last byte.
    return {
        std::string(kGoodDoc) + " x",
        std::string(kGoodDoc) + "{}",
        good_doc_with("label", "\"a\tb\""),
        good_doc_with("label", "\"\xc3\x28\""),
        std::string(kGoodDoc, std::string(kGoodDoc).size() - 1),
    };
}

std::span<const WrittenCase> defaulted_look_cases() {
    // The second text is what the record is written back as, or the error if it is refused.
    // Written members follow the table order, not the input order, a whole double gains .0, and an
    // empty screen is left out. The table is static because the returned span only refers to it.
    static const WrittenCase cases[] = {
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
    return cases;
}

std::span<const PrefsCase> ignoring_prefs_cases() {
    // The flag tells whether the text is read, and the last value is the x expected then; for
    // refused texts it is left empty. An ignored value may be nested, as in [1,{}], and x after it
    // must still be found. 4294967296 is 2^32, too large for x.
    static const PrefsCase cases[] = {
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
    return cases;
}

}  // namespace pb::json::cases
