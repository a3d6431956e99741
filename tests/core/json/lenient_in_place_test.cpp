// The in-place readers of Keyed against the ones that return their value:
// the same members read, the same failures, whatever the record held before.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/lenient.hpp"

namespace pb::json {
namespace {

// "twice" turns from a string into a number and "again" from a number into a string. As the last
// value counts, a reader that stopped at the first would succeed with the wrong type or fail where
// it should succeed.
constexpr const char* kMembers = R"({
    "int":5, "whole":5.0, "exp":1e3, "frac":1.5, "huge":18446744073709551616, "inf":1e400,
    "text":"a longer text than fits inline, with \"escapes\" and \u00e9", "short":"s", "empty":"",
    "yes":true, "no":false, "nul":null, "list":[1], "map":{"int":1},
    "twice":"first", "twice":7, "again":1, "again":"last"})";

// Lists each distinct key of kMembers, and "missing", which is not among them.
constexpr const char* kKeys[] = {"int", "whole", "exp", "frac", "huge", "inf",   "text",  "short",  "empty",
                                 "yes", "no",    "nul", "list", "map",  "twice", "again", "missing"};

// Each reader starts from a value that a failed or an overwriting read must
// not leak through.
template <class T>
T stale();
template <>
std::int64_t stale() {
    // No member holds this value, so it can be seen if a successful read left it in place. The
    // same goes for the double below.
    return -42;
}
template <>
double stale() {
    return -4.5;
}
template <>
bool stale() {
    // Here "no" is the telling member: its false must replace the true, whereas "yes" would look
    // right even if nothing were written.
    return true;
}
template <>
std::string stale() {
    // Long enough to need a heap buffer in the common string implementations, and longer than "s"
    // and "", so a read that did not cut off the old text would show.
    return std::string(40, 'x');
}

// Runs all keys through one type, so each member is also read as types it does not fit. A failed
// ASSERT ends this call, not the caller's test.
template <class T>
void expectSameReads(const Keyed& keyed) {
    for (const char* key : kKeys) {
        T out = stale<T>();
        const Result<T> returned = keyed.require<T>(key);
        const Status into = keyed.require_into(key, out);
        ASSERT_EQ(into.ok(), returned.ok()) << key;
        // After a failure just the errors are compared; what `out` then holds is left open.
        if (returned.ok()) {
            EXPECT_EQ(out, *returned) << key;
        } else {
            EXPECT_EQ(into.error(), returned.error()) << key;
        }

        // Starts with a value inside, so a missing or null member passes only if the reader resets
        // the optional to none.
        std::optional<T> maybe = stale<T>();
        const Result<std::optional<T>> returnedIfPresent = keyed.if_present<T>(key);
        const Status intoIfPresent = keyed.if_present_into(key, maybe);
        ASSERT_EQ(intoIfPresent.ok(), returnedIfPresent.ok()) << key;
        if (returnedIfPresent.ok()) {
            EXPECT_EQ(maybe, *returnedIfPresent) << key;
        } else {
            EXPECT_EQ(intoIfPresent.error(), returnedIfPresent.error()) << key;
        }
    }
}

TEST(LenientInPlace, MembersReadAsTheReturningReadersReadThem) {
    auto doc = Document::parse(kMembers);
    ASSERT_TRUE(doc.ok());
    auto keyed = Keyed::of(doc->root());
    ASSERT_TRUE(keyed);
    expectSameReads<std::int64_t>(*keyed);
    expectSameReads<double>(*keyed);
    expectSameReads<bool>(*keyed);
    expectSameReads<std::string>(*keyed);
}

struct Entry {
    std::string id;
    std::int64_t n = 0;
    std::optional<std::string> note;
    bool operator==(const Entry&) const = default;
};

Result<Entry> readEntry(const Element& e) {
    auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    PB_TRY_ASSIGN(std::string id, k->require<std::string>("id"));
    PB_TRY_ASSIGN(std::int64_t n, k->require<std::int64_t>("n"));
    PB_TRY_ASSIGN(std::optional<std::string> note, k->if_present<std::string>("note"));
    return Entry{std::move(id), n, std::move(note)};
}

// Fields are written as they are read, so a failure part way leaves the earlier ones changed:
// {"id":"b","n":"2"} has stored its id when n fails. The caller must discard `out` on an error.
Status readEntryInPlace(const Element& e, Entry& out) {
    auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    PB_TRY(k->require_into("id", out.id));
    PB_TRY(k->require_into("n", out.n));
    PB_TRY(k->if_present_into("note", out.note));
    return {};
}

// Elements that fail part way leave nothing behind, in any position.
TEST(LenientInPlace, LossyArraysKeepWhatTheReturningReaderKeeps) {
    // Four entries survive: a, c, d and the last one. The others fail on a string n, a numeric
    // note, a null, an array and a missing id. They stand between good entries, so leftovers from
    // a rejected one could show up in its successor.
    auto doc = Document::parse(R"({
        "entries":[{"id":"a","n":1},{"id":"b","n":"2"},{"id":"c","n":3,"note":"kept"},
                   {"id":"a long id that does not fit inline","n":4,"note":5},null,[],
                   {"n":6},{"id":"d","n":7,"note":null},{"id":"e","id":"f","n":8.0}],
        "failing":[{"id":1},{"id":"x"}],
        "notArray":{"id":"a","n":1}})");
    ASSERT_TRUE(doc.ok());
    auto keyed = Keyed::of(doc->root());
    ASSERT_TRUE(keyed);
    for (const char* key : {"entries", "failing", "notArray", "missing"}) {
        EXPECT_EQ(keyed->lossy_array_in_place<Entry>(key, readEntryInPlace),
                  keyed->lossy_array(key, readEntry))
            << key;
    }
    const auto entries = keyed->lossy_array_in_place<Entry>("entries", readEntryInPlace);
    // A fixed count is needed besides the comparison above, which would also pass if both readers
    // dropped the same good entry.
    ASSERT_EQ(entries.size(), 4u);
    // The last id wins over "e", 8.0 reads as the integer 8, and the note "kept" of an earlier
    // entry has not carried over.
    EXPECT_EQ(entries[3], (Entry{"f", 8, std::nullopt}));
}

}  // namespace
}  // namespace pb::json
