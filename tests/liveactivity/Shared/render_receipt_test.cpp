// The render receipt: its bytes, where it goes and when a request skips it.

#include <gtest/gtest.h>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/test_storage.hpp"
#include "support/kill_during_write.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;
using testing::kPlain;
using testing::kTeam;
using testing::TestStorage;

// Named strings that live as long as the program, since the request tables below keep pointers to
// them.
const std::string kTimetable = Snapshot::widgetKind;
const std::string kTodayNote = Snapshot::TodayNote::widgetKind;
// A quarter second is exact in binary, so the stored milliseconds end in 250 with no rounding
// doubt.
constexpr double T = 1788966000.25;

// Empty when the group has no receipt file, which lets a test tell "not written" from wrong
// contents.
std::optional<std::string> receiptIn(const TestStorage& storage, const std::string& group) {
    return storage.readFile(group, Snapshot::renderReceiptFileName);
}

TEST(RenderReceipt, FirstRequestWritesEveryContainer) {
    TestStorage storage;
    Snapshot::noteRender(kTimetable, true, T, storage);
    // The bytes are compared, not just the values, so key order and the lack of spaces are part of
    // what is fixed here. The time is stored in whole milliseconds.
    const std::string expected =
        R"({"kind":"app.plumeboard.desktop.widget.timetable","at":1788966000250,"loaded":true})";
    EXPECT_EQ(receiptIn(storage, kTeam), expected);
    EXPECT_EQ(receiptIn(storage, kPlain), expected);
    EXPECT_EQ(Snapshot::loadRenderReceipt(storage),
              (Snapshot::RenderReceipt{kTimetable, 1788966000250, true}));
}

// Each case: (kind, seconds after T) requests in order; whether each wrote.
// The requests alternate their "loaded" flag, so a write is seen even when it
// would store the same kind and time.
TEST(RenderReceipt, SkipWindow) {
    struct Request {
        const std::string* kind;
        double offset;
        bool writes;
    };
    struct Case {
        const char* name;
        std::vector<Request> requests;
    } cases[] = {
        {"same kind within a minute",
         {{&kTimetable, 0, true}, {&kTimetable, 59.9, false}, {&kTimetable, 60, true}}},
        {"kinds alternating", {{&kTimetable, 0, true}, {&kTodayNote, 5, true}, {&kTimetable, 10, true}}},
        {"clock went back", {{&kTimetable, 600, true}, {&kTimetable, 0, true}}},
        {"same instant", {{&kTimetable, 0, true}, {&kTimetable, 0, false}}},
        {"skips do not move the window",
         {{&kTimetable, 0, true}, {&kTimetable, 30, false}, {&kTimetable, 60, true}}},
    };
    // In the last case the request at +30 is skipped and the one at +60 writes, because the window
    // is measured from the stored receipt. Had the skip moved the window, only 30 seconds would
    // have passed and the write would be missed. A change of kind, or a time before the stored
    // one, writes at once.
    for (const auto& c : cases) {
        // Each case starts with no receipt, so its first request has nothing to be compared with
        // and has to write.
        TestStorage storage;
        bool loaded = false;
        for (const auto& r : c.requests) {
            auto before = Snapshot::loadRenderReceipt(storage);
            loaded = !loaded;
            Snapshot::noteRender(*r.kind, loaded, T + r.offset, storage);
            auto after = Snapshot::loadRenderReceipt(storage);
            bool wrote = !before || after != before;
            EXPECT_EQ(wrote, r.writes) << c.name << " at +" << r.offset;
        }
    }
}

// The receipt's time is in milliseconds but the current time and the interval are in seconds, so
// the previous write was at second 1000. With an interval of 10, 1009.999 is skipped and 1010
// writes. The time 999.999 lies before the receipt, so it writes whatever the interval.
TEST(RenderReceipt, WriteRuleWithAnInterval) {
    Snapshot::RenderReceipt previous{kTimetable, 1000000, false};
    EXPECT_TRUE(Snapshot::shouldWriteRenderReceipt(kTimetable, 1000, 60, std::nullopt));
    EXPECT_TRUE(Snapshot::shouldWriteRenderReceipt(kTodayNote, 1000, 60, previous));
    EXPECT_FALSE(Snapshot::shouldWriteRenderReceipt(kTimetable, 1000, 60, previous));
    EXPECT_FALSE(Snapshot::shouldWriteRenderReceipt(kTimetable, 1009.999, 10, previous));
    EXPECT_TRUE(Snapshot::shouldWriteRenderReceipt(kTimetable, 1010, 10, previous));
    EXPECT_TRUE(Snapshot::shouldWriteRenderReceipt(kTimetable, 999.999, 60, previous));
}

TEST(RenderReceipt, OnlyThePlainGroupHasAContainer) {
    TestStorage storage;
    // With this container gone, the plain group's receipt must serve both for loading and for
    // deciding whether to skip.
    storage.removeContainer(kTeam);
    Snapshot::noteRender(kTimetable, false, T, storage);
    EXPECT_FALSE(receiptIn(storage, kTeam));
    EXPECT_TRUE(receiptIn(storage, kPlain));
    EXPECT_EQ(Snapshot::loadRenderReceipt(storage)->kind, kTimetable);
    // One second later is inside the window, so the receipt keeps loaded as false from the first
    // request.
    Snapshot::noteRender(kTimetable, true, T + 1, storage);
    EXPECT_FALSE(Snapshot::loadRenderReceipt(storage)->loaded);  // skipped
}

// The team group is read first. A receipt without a numeric time or a text kind, or one that is
// not a whole JSON object, counts as absent, and the plain group's receipt is taken instead.
TEST(RenderReceipt, UnreadableFirstReceiptFallsToTheSecond) {
    const char* damaged[] = {
        R"({"kind":"k","loaded":true})",
        R"({"kind":"k","at":"1000","loaded":true})",
        R"({"kind":5,"at":1000})",
        R"(["kind","at"])",
        "{",
        "",
    };
    for (const char* bytes : damaged) {
        TestStorage storage;
        storage.writeFile(kTeam, Snapshot::renderReceiptFileName, bytes);
        storage.writeFile(kPlain, Snapshot::renderReceiptFileName,
                          R"({"at":2000.9,"kind":"plain","loaded":1})");
        // The fraction of 2000.9 is cut off. A loaded value that is not a boolean reads as false
        // and does not spoil the receipt, unlike a bad kind or time.
        EXPECT_EQ(Snapshot::loadRenderReceipt(storage), (Snapshot::RenderReceipt{"plain", 2000, false}))
            << bytes;
    }
    TestStorage storage;
    storage.writeFile(kTeam, Snapshot::renderReceiptFileName, "{");
    // With no second receipt to turn to, nothing is returned.
    EXPECT_FALSE(Snapshot::loadRenderReceipt(storage));
}

// The last value counts for each key separately, so nothing of the first kind, time or flag may
// remain.
TEST(RenderReceipt, RepeatedKeysReadTheirLastValue) {
    TestStorage storage;
    storage.writeFile(kTeam, Snapshot::renderReceiptFileName,
                      R"({"kind":"a","at":1,"loaded":false,"kind":"b","at":2000,"loaded":true})");
    EXPECT_EQ(Snapshot::loadRenderReceipt(storage), (Snapshot::RenderReceipt{"b", 2000, true}));
}

TEST(RenderReceipt, AFailedWriteStillWritesTheNextGroup) {
    TestStorage storage;
    // A directory where the receipt should be makes the replacement fail.
    std::filesystem::create_directories(storage.dir(kTeam) / Snapshot::renderReceiptFileName / "x");
    Snapshot::noteRender(kTimetable, true, T, storage);
    // The failure in the team group must not end the loop over the groups.
    EXPECT_TRUE(receiptIn(storage, kPlain));
}

// A container replaced by a symbolic link gets no receipt: the folder it
// leads to keeps its own.
TEST(RenderReceipt, ALinkedContainerIsNeverWrittenThrough) {
    TestStorage storage;
    TestStorage elsewhere;
    elsewhere.writeFile(kTeam, Snapshot::renderReceiptFileName, "theirs");
    // This overload throws when the link cannot be made, so the test fails then instead of passing
    // without a link.
    std::filesystem::create_directory_symlink(elsewhere.dir(kTeam), storage.dir(kTeam));
    Snapshot::noteRender(kTimetable, true, T, storage);
    // A write that followed the link would have replaced this marker text.
    EXPECT_EQ(elsewhere.readFile(kTeam, Snapshot::renderReceiptFileName), "theirs");
    EXPECT_TRUE(receiptIn(storage, kPlain));
}

// Converting a double beyond the int64 range is undefined in C++, so the value must be clamped
// before the conversion.
TEST(RenderReceipt, TimesBeyondInt64Saturate) {
    TestStorage storage;
    Snapshot::noteRender(kTimetable, true, 1e300, storage);
    EXPECT_EQ(Snapshot::loadRenderReceipt(storage)->atMs, INT64_MAX);
    TestStorage negative;
    Snapshot::noteRender(kTimetable, true, -1.0009, negative);
    // -1.0009 seconds is -1000.9 milliseconds; cutting towards zero gives -1000, where rounding
    // down would give -1001.
    EXPECT_EQ(Snapshot::loadRenderReceipt(negative)->atMs, -1000);
}

// Requests of two kinds in turn write the receipt each time; a request killed
// at any moment leaves each container's receipt old or new, whole.
TEST(RenderReceipt, AKilledRequestLeavesTheOldOrTheNewReceipt) {
    TestStorage storage;
    Snapshot::noteRender(kTimetable, true, T, storage);
    const std::string first = receiptIn(storage, kTeam).value_or("");
    // The time is the same as before, so only the change of kind gets this second write past the
    // skip window.
    Snapshot::noteRender(kTodayNote, false, T, storage);
    const std::vector<std::string> versions = {first, receiptIn(storage, kTeam).value_or("")};
    // If both versions were equal, the check for whole receipts could not tell old from new.
    ASSERT_NE(versions[0], versions[1]);
    // The index picks the kind and the flag together, so each request writes the bytes of one of
    // the two recorded versions. Both containers are checked, since a request may be killed
    // between the two writes.
    const auto outcome = pb::testing::kill_during_writes(
        40, [&](int i) { Snapshot::noteRender(i == 0 ? kTimetable : kTodayNote, i == 0, T, storage); },
        [&]() -> std::optional<std::string> {
            if (auto t = pb::testing::torn(receiptIn(storage, kTeam), versions)) return t;
            return pb::testing::torn(receiptIn(storage, kPlain), versions);
        });
    EXPECT_EQ(outcome.torn, 0) << outcome.torn_example;
}

}  // namespace
}  // namespace pb::liveactivity
