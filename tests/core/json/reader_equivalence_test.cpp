// Both record readers over the same texts: the fast path alone
// (read_text_fast) and the DOM reader (Document::parse, then decode_as).
// Whenever the fast path reads a value, the DOM reader reads the same one;
// whenever the DOM reader refuses a text, the fast path does not handle it.
// The texts are the decoder cases of record_test.cpp, hand cases for every
// reason the fast path declines and for values that must come out identical,
// and the fuzz corpora of the readers with single-byte mutations of each file.

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/on_demand_record.hpp"
#include "core/json/on_demand_text.hpp"
#include "core/json/record.hpp"
#include "core/json/record_cases.hpp"
#include "core/json/writer.hpp"
#include "src/mac_notch/wire.hpp"
#include "support/files.hpp"
#include "support/wide_numbers.hpp"

namespace pb::json {
namespace {

using namespace cases;

// A list inside an optional, a record with an optional member inside an
// optional, lists of lists.
struct Nest {
    // An absent or null xs or item reads as an empty optional, while an absent grid keeps its
    // default, an empty list. The text {} is therefore a complete Nest, and the fast path reads
    // it.
    std::optional<std::vector<std::int32_t>> xs;
    std::optional<Item> item;
    std::vector<std::vector<double>> grid;

    // Doubles compare by value here, so a -0.0 in grid equals 0.0. Where the sign of a zero
    // matters, the tests compare bits() instead.
    bool operator==(const Nest&) const = default;
};
bool read_json_fast(OnDemandValue& v, Nest& out);
// Both readers and the writer work from this one table, so a difference between the fast and the
// DOM value of a Nest cannot come from two member lists drifting apart.
constexpr Member<Nest> kNestMembers[] = {
    member<&Nest::xs>("xs"),
    member<&Nest::item>("item"),
    defaulted<&Nest::grid>("grid"),
};
// The two-argument form takes the default policies. Item uses the same form, and its decoder cases
// show them: an unknown key is refused, and so is an array in place of the object.
constexpr Record<Nest> kNest{"Nest", kNestMembers};
Status read_json(const Element& e, Nest& out) {
    return read_record(e, kNest, out);
}
bool read_json_fast(OnDemandValue& v, Nest& out) {
    return read_record_fast(v, kNest, out);
}
void write_json(Writer& w, const Nest& v) {
    write_record(w, kNest, v);
}

// A parse error and a decoding error both come back in the Result, so callers see one kind of
// refusal. The parsed document lives only until the return, so a T must own what it keeps and not
// refer back into the document.
template <class T>
Result<T> read_on_dom(std::string_view text) {
    auto doc = Document::parse(text);
    if (!doc.ok()) return Err{doc.error()};
    return decode_as<T>(doc->root());
}

// Whether both readers agree on `text` read as T; `fast_read` tells whether
// the fast path read it.
template <class T>
::testing::AssertionResult readers_agree(std::string_view text, bool& fast_read) {
    // The fast path fills a fresh value, and the DOM reader builds its own, so neither result can
    // leak into the other. After a declined read, the contents of fast are not looked at.
    T fast{};
    fast_read = read_text_fast(text, fast);
    const Result<T> dom = read_on_dom<T>(text);
    // Declining counts as agreement, whatever the DOM reader made of the text. For instance,
    // [true,7,null] read as Prefs is declined by the fast path although the DOM reader accepts it.
    // A test that needs a fast read must check fast_read itself.
    if (!fast_read) return ::testing::AssertionSuccess();
    if (!dom.ok())
        return ::testing::AssertionFailure()
               << "the fast path read what the DOM reader refuses (" << dom.error() << "): " << text;
    // Comparing the written forms first lets the failure message show both values. The member
    // comparison below then covers differences that the written form leaves out.
    const std::string fast_text = encode_text(fast);
    const std::string dom_text = encode_text(*dom);
    if (fast_text != dom_text)
        return ::testing::AssertionFailure()
               << "fast " << fast_text << " but DOM " << dom_text << ": " << text;
    if (!(fast == *dom)) return ::testing::AssertionFailure() << "fields differ: " << text;
    return ::testing::AssertionSuccess();
}

// For callers that do not care which path read the text, or that have already asserted the fast
// read themselves.
template <class T>
::testing::AssertionResult readers_agree(std::string_view text) {
    bool fast_read = false;
    return readers_agree<T>(text, fast_read);
}

// Runs every type over `text`; the count of fast reads goes to `fast_reads`.
template <class... Ts>
void expect_agreement(std::string_view text, std::size_t& fast_reads) {
    // The type cannot be deduced from an argument, so it is passed explicitly to the call
    // operator. The fold over the comma operator then runs the types one after another in the
    // order listed.
    auto one = [&]<class T>() {
        bool fast_read = false;
        // A mismatch is reported without stopping, so the remaining types are still tried on the
        // same text. The name from typeid is implementation-defined and serves only to tell the
        // types apart in the output.
        EXPECT_TRUE(readers_agree<T>(text, fast_read)) << "as " << typeid(T).name();
        // This must follow the check above, which sets fast_read. The count adds up over types
        // and, as the caller keeps the variable, over texts: one text read fast as two types adds
        // 2.
        fast_reads += fast_read ? 1 : 0;
    };
    (one.template operator()<Ts>(), ...);
}

// Each text is read as all seven types, not just the one it was written for. Most pairs do not
// match, which exercises refusals, and std::vector<Item> is the one type here with an array at the
// root.
void expect_test_records_agree(std::string_view text, std::size_t& fast_reads) {
    expect_agreement<Doc, Look, Prefs, Item, Empty, Nest, std::vector<Item>>(text, fast_reads);
}

TEST(ReaderEquivalence, DecoderCases) {
    std::vector<std::string> texts = {kGoodDoc};
    // Only the texts are taken from the case tables. The expected messages do not matter here,
    // since the readers are compared on values and on whether they read at all.
    for (const auto& c : bad_doc_cases()) texts.push_back(c.text);
    for (const auto& text : malformed_doc_texts()) texts.push_back(text);
    for (const auto& c : defaulted_look_cases()) texts.emplace_back(c.text);
    for (const auto& c : ignoring_prefs_cases()) texts.emplace_back(c.text);
    // Each number yields nine texts: four replace a Doc member of a different numeric type, and
    // the others put it into an optional member of an Item, under a key unknown to Doc, and into
    // Prefs and Look members or ignored values.
    for (const auto& n : pb::testing::kWideNumbers) {
        const std::string v = n.text;
        for (const char* key : {"gen", "big", "version", "ratio"}) texts.push_back(good_doc_with(key, v));
        texts.push_back(good_doc_with("items", R"([{"name":"n","mood":"calm","at":)" + v + "}]"));
        texts.push_back(std::string(kGoodDoc).insert(1, R"("zzz":)" + v + ","));
        texts.push_back(R"({"enabled":true,"x":)" + v + "}");
        texts.push_back(R"({"edge":"e","opacity":1,"y":)" + v + "}");
        // Here the number sits in values that Prefs ignores, once directly in a list and once in
        // an object inside it. This covers numbers which are skipped over and never stored in a
        // member.
        texts.push_back(R"({"other":[)" + v + R"(,{"k":)" + v + R"(}],"enabled":true,"x":-5})");
    }
    // Without a lower bound on this count, the test would also pass if the fast path declined
    // every text, because declining counts as agreement.
    std::size_t fast_reads = 0;
    for (const auto& text : texts) expect_test_records_agree(text, fast_reads);
    // The good texts among them are read fast.
    EXPECT_GE(fast_reads, 5u);
}

template <class T>
bool reads_fast(std::string_view text) {
    // The value is thrown away; only the verdict is returned. Fixing T gives a plain function of
    // one signature, so the case table can store a pointer to it for each record type.
    T out{};
    return read_text_fast(text, out);
}

// Each reason the fast path does not handle a text, whether or not the DOM
// reader then reads it.
TEST(ReaderEquivalence, DeclinesWhatItDoesNotHandle) {
    // The reason only labels the failure message. The check sees that the text was declined, not
    // why, so a case must break just the rule it names to be of use.
    struct Case {
        const char* why;
        std::string text;
        bool (*fast)(std::string_view);
    };
    const auto doc = &reads_fast<Doc>;
    const auto look = &reads_fast<Look>;
    const auto prefs = &reads_fast<Prefs>;
    const auto items = &reads_fast<std::vector<Item>>;
    const std::string good = kGoodDoc;
    // The integer cases sit just past a limit: 256 follows the u8 maximum 255, 65536 the u16
    // maximum 65535, 2147483648 the i32 maximum, and 9223372036854775808 is 2^63, one above the
    // i64 maximum. 18446744073709551616 is 2^64, which no longer fits even an unsigned 64-bit
    // integer.
    const Case cases[] = {
        {"simdjson error", good.substr(0, good.size() - 1), doc},
        {"simdjson error", good_doc_with("label", "\"\xc3\x28\""), doc},
        {"simdjson error", good_doc_with("label", "\"a\tb\""), doc},
        {"simdjson error", good_doc_with("label", R"("a\qb")"), doc},
        {"simdjson error", good_doc_with("label", R"("\ud800")"), doc},
        {"simdjson error", R"({"enabled":tru})", prefs},
        {"simdjson error", R"({"enabled":true "x":1})", prefs},
        {"simdjson error", R"({"enabled":true,})", prefs},
        {"simdjson error", "", prefs},
        {"simdjson error", "  ", prefs},
        {"unbalanced", R"({"enabled":true,"x":{"a":1})", prefs},
        {"unbalanced", R"([{"name":"n","mood":"calm"})", items},
        {"unbalanced", R"([[{"name":"n","mood":"calm"}])", items},
        {"duplicate key", std::string(good).insert(1, R"("version":1,)"), doc},
        {"duplicate key", R"({"enabled":true,"x":1,"x":1})", prefs},
        {"unknown key", std::string(good).insert(1, R"("zzz":1,)"), doc},
        {"unknown key, ignored by the record", R"({"enabled":true,"other":1})", prefs},
        {"unknown key, ignored by the record", R"({"enabled":true,"other":[1,{"a":2}],"x":1})", prefs},
        {"key with an escape", R"({"enabl\u0065d":true})", prefs},
        {"key with an escape", R"({"enabled":true,"\u0078":1})", prefs},
        {"missing required member", R"({"x":1})", prefs},
        {"missing required member", good_doc_with("label", ""), doc},
        {"type mismatch", good_doc_with("label", "5"), doc},
        {"type mismatch", good_doc_with("flag", "1"), doc},
        {"type mismatch", good_doc_with("items", "{}"), doc},
        {"type mismatch", good_doc_with("ratio", "\"0.5\""), doc},
        {"null for a required member", good_doc_with("version", "null"), doc},
        {"null for a defaulted member", R"({"edge":"e","opacity":1,"anchor":null})", look},
        {"integer out of its width", good_doc_with("version", "256"), doc},
        {"integer out of its width", good_doc_with("version", "-1"), doc},
        {"integer out of its width", good_doc_with("count", "65536"), doc},
        {"integer out of its width", good_doc_with("x", "2147483648"), doc},
        {"integer out of its width", good_doc_with("x", "-2147483649"), doc},
        {"integer out of its width", good_doc_with("big", "9223372036854775808"), doc},
        {"integer out of its width", good_doc_with("gen", "-1"), doc},
        {"negative zero for an unsigned member", good_doc_with("version", "-0"), doc},
        {"integer beyond 64 bits", good_doc_with("gen", "18446744073709551616"), doc},
        {"integer beyond 64 bits", good_doc_with("big", "-9223372036854775809"), doc},
        {"integer beyond 64 bits, into a double", good_doc_with("ratio", "18446744073709551616"), doc},
        {"integer beyond 64 bits, into a double", good_doc_with("ratio", "-9223372036854775809"), doc},
        {"number beyond the double range", good_doc_with("ratio", "1e400"), doc},
        {"number beyond the double range", good_doc_with("ratio", "-1e400"), doc},
        {"more significant digits than 64 bits hold",
         good_doc_with("ratio", "3.141592653589793238462643383279"), doc},
        {"more significant digits than 64 bits hold",
         good_doc_with("ratio", "-0.8890000000000000000000000000000000000000000000000008"), doc},
        {"more significant digits than 64 bits hold", good_doc_with("ratio", "0.00000000000000000000001"),
         doc},
        {"a longer exponent than a double needs", good_doc_with("ratio", "1e0001"), doc},
        {"a longer exponent than a double needs", good_doc_with("ratio", "1e-9999999999999999999"), doc},
        {"exponent on an integer", good_doc_with("version", "1e0"), doc},
        {"exponent on an integer", good_doc_with("gen", "1e3"), doc},
        {"exponent on an integer", good_doc_with("x", "1E2"), doc},
        {"fraction on an integer", good_doc_with("version", "5.0"), doc},
        {"enumeration object form", good_doc_with("items", R"([{"name":"n","mood":{"calm":null}}])"), doc},
        {"unknown variant", good_doc_with("items", R"([{"name":"n","mood":"Calm"}])"), doc},
        {"variant with an escape", good_doc_with("items", R"([{"name":"n","mood":"c\u0061lm"}])"), doc},
        {"array form", R"([1,2,3,-4,-5,6,1,true,"l",[]])", doc},
        {"array form", R"(["e",0.5])", look},
        {"array form", R"([true,7,null])", prefs},
        {"trailing content", good + " x", doc},
        {"trailing content", good + "{}", doc},
        {"trailing content", good + "}", doc},
        {"trailing content", R"({"enabled":true} 1)", prefs},
        {"trailing content", R"([] [])", items},
        {"root neither object nor array", R"("x")", prefs},
        {"root neither object nor array", "5", prefs},
        {"root neither object nor array", "null", prefs},
        {"root neither object nor array", "true", prefs},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.fast(c.text)) << c.why << ": " << c.text;
        // The helper needs a counter, but its value is not checked. The aim is that no other
        // record type makes the readers disagree on the same text.
        std::size_t fast_reads = 0;
        expect_test_records_agree(c.text, fast_reads);
    }
}

// The bits of a double: -0.0 and 0.0 compare equal but differ here.
std::uint64_t bits(double v) {
    // With IEEE 754 doubles, -0.0 gives 0x8000000000000000 and 0.0 gives 0, so a lost sign shows
    // up as different integers.
    return std::bit_cast<std::uint64_t>(v);
}

TEST(ReaderEquivalence, ValuesComeOutIdentical) {
    // The check is a plain function pointer, so the lambdas in the table must not capture
    // anything.
    struct Case {
        std::string text;
        // Checks the fast path's value beyond agreement with the DOM reader.
        bool (*check)(const Doc&);
    };
    const Case cases[] = {
        {good_doc_with("label", R"("a\"b\\c\/d\b\f\n\r\t")"),
         [](const Doc& d) { return d.label == "a\"b\\c/d\b\f\n\r\t"; }},
        {good_doc_with("label", R"("\u0000\u001f\u00e9")"),
         [](const Doc& d) { return d.label == std::string("\0\x1f\xc3\xa9", 4); }},
        {good_doc_with("label", R"("\ud83d\ude00")"),
         [](const Doc& d) { return d.label == "\xf0\x9f\x98\x80"; }},
        {good_doc_with("label", R"("한글 텍스트")"), [](const Doc& d) { return d.label == "한글 텍스트"; }},
        {good_doc_with("label", R"("\ud55c\uae00")"), [](const Doc& d) { return d.label == "한글"; }},
        {good_doc_with("label", R"("")"), [](const Doc& d) { return d.label.empty(); }},
        {good_doc_with("gen", "9007199254740993"), [](const Doc& d) { return d.gen == 9007199254740993u; }},
        {good_doc_with("ratio", "9007199254740993"),
         [](const Doc& d) { return d.ratio == static_cast<double>(9007199254740993); }},
        {good_doc_with("ratio", "1e308"), [](const Doc& d) { return d.ratio == 1e308; }},
        {good_doc_with("ratio", "1.7976931348623157e308"),
         [](const Doc& d) { return d.ratio == 1.7976931348623157e308; }},
        {good_doc_with("ratio", "5e-324"), [](const Doc& d) { return d.ratio == 5e-324; }},
        {good_doc_with("ratio", "1e-400"), [](const Doc& d) { return bits(d.ratio) == bits(0.0); }},
        {good_doc_with("ratio", "-1e-400"), [](const Doc& d) { return bits(d.ratio) == bits(-0.0); }},
        {good_doc_with("ratio", "-0.0"), [](const Doc& d) { return bits(d.ratio) == bits(-0.0); }},
        // "-0" is the integer 0 to the DOM reader, so a positive zero.
        {good_doc_with("ratio", "-0"), [](const Doc& d) { return bits(d.ratio) == bits(0.0); }},
        {good_doc_with("ratio", "0.1"), [](const Doc& d) { return d.ratio == 0.1; }},
        {good_doc_with("ratio", "3.14159265358979323"),
         [](const Doc& d) { return d.ratio == 3.141592653589793; }},
        {good_doc_with("ratio", "0e400"), [](const Doc& d) { return bits(d.ratio) == bits(0.0); }},
        {good_doc_with("ratio", "-0e400"), [](const Doc& d) { return bits(d.ratio) == bits(-0.0); }},
        {good_doc_with("ratio", "-0.0e-999"), [](const Doc& d) { return bits(d.ratio) == bits(-0.0); }},
        {good_doc_with("ratio", "1.5E+10"), [](const Doc& d) { return d.ratio == 1.5e10; }},
        {good_doc_with("ratio", "-12345678901234567"),
         [](const Doc& d) { return d.ratio == static_cast<double>(-12345678901234567); }},
        {good_doc_with("x", "-0"), [](const Doc& d) { return d.x == 0; }},
        {good_doc_with("gen", "18446744073709551615"), [](const Doc& d) { return d.gen == UINT64_MAX; }},
        {good_doc_with("big", "-9223372036854775808"), [](const Doc& d) { return d.big == INT64_MIN; }},
        {good_doc_with("big", "9223372036854775807"), [](const Doc& d) { return d.big == INT64_MAX; }},
        {good_doc_with("items", "[]"), [](const Doc& d) { return d.items.empty(); }},
        {good_doc_with("items",
                       R"([{"at":null,"mood":"very_happy","name":"b"},{"name":"a","mood":"calm","at":7}])"),
         [](const Doc& d) {
             // The size is tested first, so the indexing is reached only with two items. The first
             // item lists its keys in another order than the member table, and its null leaves the
             // optional empty.
             return d.items.size() == 2 && d.items[0].name == "b" && !d.items[0].at && d.items[1].at == 7u;
         }},
        {" \n\t{ \"version\" : 1 , \"count\":2,\"u32\":3,\"x\":-4,\"big\":-5,\"gen\":6,\"ratio\":0.5,"
         "\"flag\" :\ttrue,\"label\": \"l\" ,\"items\":[ { \"name\" : \"n\" , \"mood\" : \"calm\" } ] }\r\n ",
         [](const Doc& d) { return d.label == "l" && d.items.size() == 1; }},
    };
    for (const auto& c : cases) {
        Doc fast;
        // An assertion, because checking a value that was not read would say nothing. It ends the
        // whole test, so the cases after a failing one do not run.
        ASSERT_TRUE(read_text_fast(c.text, fast)) << c.text;
        EXPECT_TRUE(c.check(fast)) << c.text;
        EXPECT_TRUE(readers_agree<Doc>(c.text)) << c.text;
        const auto dom = read_on_dom<Doc>(c.text);
        ASSERT_TRUE(dom.ok()) << dom.error();
        // Needed besides the agreement check, because the equality there treats -0.0 and 0.0 as
        // the same value.
        EXPECT_EQ(bits(dom->ratio), bits(fast.ratio)) << c.text;
    }

    // The third text is picked by its index further down for the check on the negative zero, so
    // new texts belong at the end.
    const std::string nests[] = {
        R"({})",
        R"({"xs":null,"item":null})",
        R"({"xs":[],"grid":[[],[1,-0.0,2.5]]})",
        R"({"xs":[1,-2147483648],"item":{"name":"i","mood":"calm","at":null}})",
        R"({"item":{"mood":"very_happy","at":18446744073709551615,"name":"\u00e9"},"xs":[2147483647]})",
    };
    for (const auto& text : nests) {
        Nest fast;
        EXPECT_TRUE(read_text_fast(text, fast)) << text;
        EXPECT_TRUE(readers_agree<Nest>(text)) << text;
    }
    Nest grid;
    ASSERT_TRUE(read_text_fast(nests[2], grid));
    // In [[],[1,-0.0,2.5]] this is the second number of the second list. The sign has to survive
    // two levels of nesting, and comparing the doubles directly would not notice its loss.
    EXPECT_EQ(bits(grid.grid.at(1).at(1)), bits(-0.0));

    // Optional and defaulted members: absent, null and present.
    for (const auto& c : defaulted_look_cases()) {
        // Whether the fast path read the text is deliberately not asserted: the table also holds
        // array forms and bad texts, which it declines.
        bool fast_read = false;
        EXPECT_TRUE(readers_agree<Look>(c.text, fast_read)) << c.text;
    }
    // One text covers both ways to end up without a value: screen is null and becomes an empty
    // optional, and anchor is absent and takes its default.
    Look look;
    ASSERT_TRUE(read_text_fast(std::string_view(R"({"edge":"e","opacity":1,"screen":null})"), look));
    EXPECT_FALSE(look.screen.has_value());
    EXPECT_EQ(look.anchor, "left-middle");
}

// The text and its single-byte mutations: each byte left out, and each byte
// replaced by one of a few that change the structure.
std::vector<std::string> mutations(const std::string& text) {
    // There are 14 replacement bytes, and the position alone picks one: offset 0 gets the quote,
    // offset 14 the quote again. The result is the same on every run, so a failure can be
    // reproduced.
    constexpr std::string_view kReplacements = "\"\\,:}]{[-0e. n";
    std::vector<std::string> out = {text};
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A text of n bytes gives 1 + 2n results, so {} gives five. Work is done on bytes, not
        // characters, so a multi-byte UTF-8 sequence can be cut apart, which also tests invalid
        // encodings.
        out.push_back(std::string(text).erase(i, 1));
        std::string replaced = text;
        replaced[i] = kReplacements[i % kReplacements.size()];
        out.push_back(std::move(replaced));
    }
    return out;
}

void expect_wire_records_agree(std::string_view text, std::size_t& fast_reads) {
    using namespace mac_notch;
    // As with the test records, every text is tried as all seven wire types, so a corpus file need
    // not say which record it holds.
    expect_agreement<Snapshot, Appearance, Attention, NativeAction, AnchorDrop, TaskItem, TaskCounts>(
        text, fast_reads);
}

TEST(ReaderEquivalence, FuzzCorpora) {
    // The corpus is found through the source directory given by the build, not the working
    // directory. A missing subdirectory makes the iterator below throw, which fails the test.
    const std::filesystem::path corpus = std::filesystem::path(PB_TEST_SOURCE_DIR) / "fuzz" / "corpus";
    std::size_t files = 0;
    std::size_t fast_reads = 0;
    for (const char* name : {"overlay_records", "call_args"}) {
        for (const auto& entry : std::filesystem::directory_iterator(corpus / name)) {
            const std::string text = pb::testing::file_text(entry.path());
            ++files;
            std::vector<std::string> texts = mutations(text);
            // The records inside a command's arguments, as texts of their own.
            if (auto doc = Document::parse(text); doc.ok() && doc->root().is_object()) {
                // The object check in the condition is what permits taking the value without
                // looking at its error. The members belong to doc and must be used within this
                // block.
                const Object members = doc->root().get_object().value_unsafe();
                for (auto field : members) {
                    // The mutations are independent copies, so they may outlive both the compact
                    // text and doc, and they are moved, not copied, into the list.
                    for (auto& m : mutations(write_compact(field.value))) texts.push_back(std::move(m));
                }
            }
            for (const auto& t : texts) expect_wire_records_agree(t, fast_reads);
        }
    }
    // An empty corpus would run no comparison and pass, so a minimum number of files over both
    // directories is required.
    EXPECT_GE(files, 10u);
    // Enough of them are read fast for the comparison to mean something.
    EXPECT_GE(fast_reads, 100u);
}

}  // namespace
}  // namespace pb::json
