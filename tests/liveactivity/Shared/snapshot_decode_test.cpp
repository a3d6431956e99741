// Reading the root and day records of the widget snapshot.

#include <gtest/gtest.h>

#include <string>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/test_storage.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;
using testing::minimalSnapshot;

// A block with all its required members and no colour. The tests change it by replacing pieces of
// text, so the spelling and the lack of spaces here must match the pieces they pass to withBlock.
const char* kBlock =
    R"({"id":"b1","noteId":"n","taskId":"t","title":"Write","noteTitle":"Day","startMinute":540,)"
    R"("endMinute":600,"done":false,"inProgress":true,"inherited":false})";

// Swaps the first occurrence of a piece of kBlock to make one variant. The piece must occur in it:
// otherwise find returns npos and replace throws, which fails the test.
std::string withBlock(const std::string& replace, const std::string& by) {
    std::string block = kBlock;
    auto at = block.find(replace);
    block.replace(at, replace.size(), by);
    return block;
}

// The optional texts have defaults of their own, and sections that are missing stay absent instead
// of becoming empty records.
TEST(SnapshotDecode, SmallestDocumentTakesEveryDefault) {
    auto s = Snapshot::fromJSON(minimalSnapshot(1500));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->version, 1);
    EXPECT_EQ(s->generatedAtMs, 1500);
    EXPECT_EQ(s->timezone, "Asia/Seoul");
    EXPECT_EQ(s->dateLabel, "");
    EXPECT_EQ(s->locale, "ko");
    EXPECT_EQ(s->counts, Snapshot::Counts{});
    EXPECT_TRUE(s->blocks.empty());
    EXPECT_TRUE(s->unscheduled.empty());
    EXPECT_FALSE(s->dashboard || s->calendar || s->todayNote || s->agenda);
    EXPECT_TRUE(s->isSupportedVersion());
}

// Documents that must be rejected as a whole, one fault per line.
TEST(SnapshotDecode, RejectedDocuments) {
    const std::string good = R"("dayKey":"2026-09-10","deepLink":"plumeboard://x")";
    // Apart from the stated fault each object is valid, so a rejection can be put down to that
    // fault. An optional text of the wrong type also rejects the document, which is stricter than
    // the handling of counts and lists further down. The control character sits in an ordinary
    // literal between two raw ones, because raw literals do not process escapes.
    const char* cases[] = {
        R"([])",
        R"("text")",
        R"({"generatedAtMs":1,"dayKey":"d","deepLink":"l"})",                // no version
        R"({"version":1,"dayKey":"d","deepLink":"l"})",                      // no generatedAtMs
        R"({"version":1,"generatedAtMs":"1","dayKey":"d","deepLink":"l"})",  // generatedAtMs text
        R"({"version":"1","generatedAtMs":1,"dayKey":"d","deepLink":"l"})",  // version text
        R"({"version":1.5,"generatedAtMs":1,"dayKey":"d","deepLink":"l"})",  // version fraction
        R"({"version":1,"generatedAtMs":9223372036854775808,"dayKey":"d","deepLink":"l"})",  // 2^63
        R"({"version":1,"generatedAtMs":9.3e18,"dayKey":"d","deepLink":"l"})",               // beyond int64
        R"({"version":null,"generatedAtMs":1,"dayKey":"d","deepLink":"l"})",                 // required null
        R"({"version":1,"generatedAtMs":1,"deepLink":"l"})",                                 // no dayKey
        R"({"version":1,"generatedAtMs":1,"DayKey":"d","deepLink":"l"})",               // case-sensitive key
        R"({"version":1,"generatedAtMs":1,"dayKey":"d"})",                              // no deepLink
        R"({"version":1,"generatedAtMs":1,"dayKey":"d","deepLink":5})",                 // deepLink number
        R"({"version":1,"generatedAtMs":1,"dayKey":"d","deepLink":"l","timezone":9})",  // wrong optional
                                                                                        // texts
        R"({"version":1,"generatedAtMs":1,"dayKey":"d","deepLink":"l","dateLabel":false})",
        R"({"version":1,"generatedAtMs":1,"dayKey":"d","deepLink":"l","locale":["en"]})",
        R"({"version":1,"generatedAtMs":1,"dayKey":"d","deepLink":"l"} x)",  // trailing bytes
        R"({"version":1,"generatedAtMs":1,"dayKey":"d)"
        "\x01"
        R"(","deepLink":"l"})",  // raw control
        "",
    };
    for (const char* json : cases) EXPECT_FALSE(Snapshot::fromJSON(json)) << json;
}

// What counts is the value, not the way it is written: 1e3 is the integer 1000 and 1.0 is 1, while
// 1.5 is refused above. The smallest int64 is still within range.
TEST(SnapshotDecode, IntegersAcceptWholeNumbersInAnyNotation) {
    struct Case {
        const char* text;
        long long value;
    } cases[] = {{"1.0", 1},  {"1e0", 1},    {"2", 2},
                 {"-0.0", 0}, {"1e3", 1000}, {"-9223372036854775808", INT64_MIN}};
    for (auto c : cases) {
        auto s = Snapshot::fromJSON(R"({"version":1,"generatedAtMs":)" + std::string(c.text) +
                                    R"(,"dayKey":"d","deepLink":"l"})");
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->generatedAtMs, c.value) << c.text;
    }
    // A newer version is read without complaint, so callers have to ask isSupportedVersion before
    // they rely on the contents.
    auto v2 = Snapshot::fromJSON(R"({"version":2,"generatedAtMs":1,"dayKey":"d","deepLink":"l"})");
    ASSERT_TRUE(v2);
    EXPECT_FALSE(v2->isSupportedVersion());
}

// A null is treated as if the key were missing. A text that is present is kept as it stands,
// without a check that it names a real zone or locale.
TEST(SnapshotDecode, OptionalTextsDefaultOnlyWhenMissingOrNull) {
    auto nulls = Snapshot::fromJSON(minimalSnapshot(1, R"("timezone":null,"dateLabel":null,"locale":null)"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->timezone, "Asia/Seoul");
    EXPECT_EQ(nulls->dateLabel, "");
    EXPECT_EQ(nulls->locale, "ko");

    auto empties =
        Snapshot::fromJSON(minimalSnapshot(1, R"("timezone":"","locale":"","dateLabel":"9월 10일")"));
    ASSERT_TRUE(empties);
    EXPECT_EQ(empties->timezone, "");
    EXPECT_EQ(empties->locale, "");
    EXPECT_EQ(empties->dateLabel, "9월 10일");
}

// Each counter falls back to 0 alone, so a total of 5 survives next to a completed count given as
// text. A boolean is not taken as 1 and 2.5 is not rounded, while 1.0 is a whole number and is
// kept. If counts is not an object, all four are 0 and the document is still accepted.
TEST(SnapshotDecode, CountsAreLenientPerCounter) {
    struct Case {
        const char* counts;
        Snapshot::Counts expected;
    } cases[] = {
        {R"("counts":"x")", {}},
        {R"("counts":[1,2])", {}},
        {R"("counts":null)", {}},
        {R"("counts":{"total":5,"completed":"2"})", {5, 0, 0, 0}},
        {R"("counts":{"total":5,"completed":2,"inProgress":1.0,"scheduledMinutes":90})", {5, 2, 1, 90}},
        {R"("counts":{"total":true,"completed":2.5,"inProgress":null,"scheduledMinutes":30})", {0, 0, 0, 30}},
    };
    for (const auto& c : cases) {
        auto s = Snapshot::fromJSON(minimalSnapshot(1, c.counts));
        ASSERT_TRUE(s) << c.counts;
        EXPECT_EQ(s->counts, c.expected) << c.counts;
    }
}

// A block that cannot be read is dropped and its neighbours stay in order: of the three in the
// longest case the middle one has a number for done, which leaves "a" and "c". Colour may be null
// because it is optional, but a null for the required inherited drops the block, as does a colour
// of the wrong type. A value that is not an array gives an empty list.
TEST(SnapshotDecode, BlocksAreALossyList) {
    struct Case {
        std::string blocks;
        std::vector<std::string> ids;
    } cases[] = {
        {R"("blocks":{"id":"b1"})", {}},
        {R"("blocks":"b1")", {}},
        {R"("blocks":[null,3,{"id":"b1"}])", {}},
        {"\"blocks\":[" + withBlock("\"b1\"", "\"a\"") + "," + withBlock("\"done\":false", "\"done\":1") +
             "," + withBlock("\"b1\"", "\"c\"") + "]",
         {"a", "c"}},
        {"\"blocks\":[" + withBlock("\"inProgress\":true", "\"inProgress\":true,\"color\":null") + "]",
         {"b1"}},
        {"\"blocks\":[" + withBlock("\"inProgress\":true", "\"inProgress\":true,\"color\":7") + "]", {}},
        {"\"blocks\":[" + withBlock("\"startMinute\":540", "\"startMinute\":540.5") + "]", {}},
        {"\"blocks\":[" + withBlock("\"inherited\":false", "\"inherited\":null") + "]", {}},
        // No range checks: an end before the start still decodes.
        {"\"blocks\":[" + withBlock("\"endMinute\":600", "\"endMinute\":-3") + "]", {"b1"}},
    };
    for (const auto& c : cases) {
        auto s = Snapshot::fromJSON(minimalSnapshot(1, c.blocks));
        ASSERT_TRUE(s) << c.blocks;
        std::vector<std::string> ids;
        // Only ids are collected, which is enough to show which elements were kept and in what
        // order.
        for (const auto& b : s->blocks) ids.push_back(b.id);
        EXPECT_EQ(ids, c.ids) << c.blocks;
    }
}

TEST(SnapshotDecode, BlockMembersAndColour) {
    auto s = Snapshot::fromJSON(minimalSnapshot(
        1, "\"blocks\":[" + withBlock("\"inProgress\":true", "\"inProgress\":true,\"color\":\"#0ea5e9\"") +
               "]"));
    ASSERT_TRUE(s);
    // Stops the test when the block was dropped, since the comparison below reads the first
    // element.
    ASSERT_EQ(s->blocks.size(), 1u);
    // The values are matched to the members by position, so a change in the order of the members
    // of Block would shift them here.
    Snapshot::Block expected{"b1", "n", "t", "Write", "Day", 540, 600, false, true, false, "#0ea5e9"};
    EXPECT_EQ(s->blocks[0], expected);
}

// The second entry has no done member and is dropped. The third is kept although it carries a
// member the reader does not know.
TEST(SnapshotDecode, UnscheduledIsALossyList) {
    auto s = Snapshot::fromJSON(
        minimalSnapshot(1, R"("unscheduled":[{"id":"u1","noteId":"n","taskId":"t","title":"A","done":false},)"
                           R"({"id":"u2","noteId":"n","taskId":"t","title":"B"},)"
                           R"({"id":"u3","noteId":"n","taskId":"t","title":"C","done":true,"extra":1}])"));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->unscheduled.size(), 2u);
    EXPECT_EQ(s->unscheduled[0].id, "u1");
    EXPECT_EQ(s->unscheduled[1], (Snapshot::Unscheduled{"u3", "n", "t", "C", true}));
}

TEST(SnapshotDecode, ARejectedSectionLeavesTheOthers) {
    // The smallest text each of these sections accepts; they must survive next to a broken
    // dashboard.
    const std::string others =
        R"("calendar":{"monthKey":"2026-09"},"todayNote":{"noteId":"n1"},"agenda":{"days":[]})";
    // None of the three values is an object, so the dashboard is absent while the document and its
    // other sections are kept.
    for (const char* dashboard : {R"("dashboard":5)", R"("dashboard":"x")", R"("dashboard":[])"}) {
        auto s = Snapshot::fromJSON(minimalSnapshot(1, std::string(dashboard) + "," + others));
        ASSERT_TRUE(s) << dashboard;
        EXPECT_FALSE(s->dashboard) << dashboard;
        EXPECT_TRUE(s->calendar && s->todayNote && s->agenda) << dashboard;
    }
    // Sections whose own reader rejects them.
    auto s = Snapshot::fromJSON(minimalSnapshot(
        1, R"("dashboard":{},"calendar":{"monthKey":7},"todayNote":{"title":"x"},"agenda":{"days":[]})"));
    ASSERT_TRUE(s);
    // An empty object is enough for a dashboard, as it has no required member. The calendar needs
    // a text for its month key and the note needs an id, so those two are absent.
    EXPECT_TRUE(s->dashboard);
    EXPECT_FALSE(s->calendar);
    EXPECT_FALSE(s->todayNote);
    EXPECT_TRUE(s->agenda);
}

TEST(SnapshotDecode, DecodeSkipsEmptyAndOversizedData) {
    EXPECT_FALSE(Snapshot::decode(""));
    // Pad a valid document with trailing white space to exact sizes.
    auto padded = [](std::size_t size) {
        // The requested size must not be below that of the small document, or the unsigned
        // subtraction would wrap.
        std::string s = minimalSnapshot(1);
        s.append(size - s.size(), ' ');
        return s;
    };
    // A document of exactly readLimit bytes is accepted and one byte more is refused. The padding
    // is valid JSON white space, so only the size can make the difference.
    EXPECT_TRUE(Snapshot::decode(padded(Snapshot::readLimit)));
    EXPECT_FALSE(Snapshot::decode(padded(Snapshot::readLimit + 1)));
}

TEST(SnapshotDecode, DerivedValuesOfBlocksAndCounts) {
    Snapshot::Block b;
    b.startMinute = 600;
    b.endMinute = 540;
    // An end before the start gives 0, not -60. The reader lets such blocks through, so the value
    // has to be guarded here.
    EXPECT_EQ(b.durationMinutes(), 0);
    b.endMinute = 600;
    // Start is included and end is not, so a block from 600 to 600 contains no minute at all.
    EXPECT_FALSE(b.contains(600));
    b.endMinute = 660;
    EXPECT_TRUE(b.contains(600));
    EXPECT_FALSE(b.contains(660));
    EXPECT_EQ(b.durationMinutes(), 60);
    // Differences beyond int64 saturate instead of overflowing.
    b.startMinute = INT64_MIN;
    b.endMinute = INT64_MAX;
    EXPECT_EQ(b.durationMinutes(), INT64_MAX);

    struct Case {
        // Remaining is total minus completed, never below 0: 3 and 5 give 0, while 2 and -1 give
        // 3. Progress is completed divided by total, held between 0 and 1, so 1 of 4 is 0.25 and 3
        // of 2 is 1. A total of 0 gives 0 and avoids the division. In the last row the difference
        // passes the int64 range and stops at its maximum.
        std::int64_t total, completed, remaining;
        double progress;
    } cases[] = {{3, 5, 0, 1.0}, {0, 0, 0, 0.0},  {4, 1, 3, 0.25},
                 {2, 3, 0, 1.0}, {2, -1, 3, 0.0}, {INT64_MAX, INT64_MIN, INT64_MAX, 0.0}};
    for (auto c : cases) {
        // The last two members, the tasks in progress and the scheduled minutes, stay 0, as
        // neither result depends on them in these cases.
        Snapshot::Counts counts{c.total, c.completed, 0, 0};
        EXPECT_EQ(counts.remaining(), c.remaining) << c.total << "/" << c.completed;
        EXPECT_DOUBLE_EQ(counts.progress(), c.progress) << c.total << "/" << c.completed;
    }
}

}  // namespace
}  // namespace pb::liveactivity
