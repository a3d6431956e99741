// Numbers beyond the JSON reader's native ranges in the stored snapshot, read
// through both loaders (the container file and the defaults text): each costs
// only its member's value, its list element or, for a required member, its
// record.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/test_storage.hpp"
#include "support/wide_numbers.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;
using testing::kPlain;
using testing::kTeam;
using testing::TestStorage;

constexpr const auto& kNumbers = pb::testing::kWideNumbers;

constexpr const char* kBlock =
    R"({"id":"b","noteId":"n","taskId":"t","title":"T","noteTitle":"N","startMinute":540,"endMinute":600,)"
    R"("done":false,"inProgress":false,"inherited":false})";

// A snapshot stored at time 500 with `v` in every kind of member: lenient
// counters and rate, list elements, one of two blocks, unknown members.
std::string snapshotWith(const std::string& v) {
    std::string badBlock = kBlock;
    badBlock.replace(badBlock.find("540"), 3, v);
    return R"({"version":1,"generatedAtMs":500,"dayKey":"2026-09-10","deepLink":"plumeboard://today",)"
           R"("counts":{"total":)" +
           v + R"(,"completed":2},"blocks":[)" + kBlock + "," + badBlock +
           R"(],"dashboard":{"total":7,"completed":)" + v + R"(,"completionRate":)" + v +
           R"(,"completedByDay":[1,)" + v + R"(,2],"assignees":[{"name":"a","total":)" + v +
           R"(,"completed":1}],"extra":)" + v + R"(},"calendar":{"monthKey":"2026-09","daysInMonth":)" + v +
           R"(},"unknown":[)" + v + R"(,{"deep":)" + v + "}]}";
}

TEST(WideNumbers, SnapshotLoadsWithEveryKindOfMember) {
    for (const auto& n : kNumbers) {
        for (const bool inFile : {true, false}) {
            TestStorage storage;
            const std::string text = snapshotWith(n.text);
            if (inFile)
                storage.writeSnapshotFile(kTeam, text);
            else
                storage.setDefaults(kPlain, text);
            const auto loaded = Snapshot::loadWithSource(storage);
            ASSERT_TRUE(loaded) << n.text << (inFile ? " in the file" : " in the defaults");
            EXPECT_EQ(loaded->source, inFile ? "file:" + kTeam : "defaults:" + kPlain);
            const Snapshot& s = loaded->snapshot;
            EXPECT_EQ(s.generatedAtMs, 500);
            EXPECT_EQ(s.counts.total, 0) << n.text;
            EXPECT_EQ(s.counts.completed, 2) << n.text;
            ASSERT_EQ(s.blocks.size(), 1u) << n.text;
            EXPECT_EQ(s.blocks[0].startMinute, 540);
            ASSERT_TRUE(s.dashboard) << n.text;
            EXPECT_EQ(s.dashboard->total, 7);
            EXPECT_EQ(s.dashboard->completed, 0) << n.text;
            EXPECT_EQ(s.dashboard->completionRate, n.value.value_or(0.0)) << n.text;
            EXPECT_EQ(s.dashboard->completedByDay, (std::vector<std::int64_t>{1, 2})) << n.text;
            ASSERT_EQ(s.dashboard->assignees.size(), 1u) << n.text;
            EXPECT_EQ(s.dashboard->assignees[0].total, 0) << n.text;
            EXPECT_EQ(s.dashboard->assignees[0].completed, 1);
            ASSERT_TRUE(s.calendar) << n.text;
            EXPECT_EQ(s.calendar->daysInMonth, 30) << n.text;  // inferred from the month
        }
    }
}

// A required member holding such a number loses that candidate only: the
// next one loads, and the locale of the one that failed is still named.
TEST(WideNumbers, RequiredMemberLosesOnlyItsCandidate) {
    for (const auto& n : kNumbers) {
        const std::string bad = std::string(R"({"version":1,"generatedAtMs":)") + n.text +
                                R"(,"dayKey":"2026-09-10","deepLink":"plumeboard://today","locale":"en-US"})";
        const std::string badVersion =
            std::string(R"({"version":)") + n.text +
            R"(,"generatedAtMs":900,"dayKey":"2026-09-10","deepLink":"plumeboard://t"})";
        TestStorage storage;
        storage.writeSnapshotFile(kTeam, bad);
        storage.writeSnapshotFile(kPlain, badVersion);
        storage.setDefaults(kTeam, testing::minimalSnapshot(100));
        storage.setDefaults(kPlain, bad);
        const auto loaded = Snapshot::loadWithSource(storage);
        ASSERT_TRUE(loaded) << n.text;
        EXPECT_EQ(loaded->source, "defaults:" + kTeam) << n.text;
        EXPECT_EQ(loaded->snapshot.generatedAtMs, 100);
        EXPECT_FALSE(Snapshot::decode(bad)) << n.text;
        EXPECT_FALSE(Snapshot::decode(badVersion)) << n.text;

        TestStorage onlyBad;
        onlyBad.writeSnapshotFile(kTeam, bad);
        EXPECT_FALSE(Snapshot::load(onlyBad)) << n.text;
        EXPECT_EQ(Snapshot::storedLocaleTag(onlyBad), "en-US") << n.text;
    }
}

// The render receipt's "at" is any number cut toward zero; beyond the double
// range it is no number, and the next container's receipt is read.
TEST(WideNumbers, RenderReceiptTime) {
    const struct {
        const char* at;
        std::optional<std::int64_t> atMs;  // none: the plain container's receipt
    } cases[] = {
        {"18446744073709551616", INT64_MAX},
        {"-9223372036854775809", INT64_MIN},
        {"1234567890123456789012345678901234567890", INT64_MAX},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
    };
    for (const auto& c : cases) {
        TestStorage storage;
        storage.writeFile(kTeam, Snapshot::renderReceiptFileName,
                          std::string(R"({"kind":"k","at":)") + c.at + R"(,"loaded":true,"x":1e400})");
        storage.writeFile(kPlain, Snapshot::renderReceiptFileName, R"({"kind":"plain","at":2000})");
        const auto receipt = Snapshot::loadRenderReceipt(storage);
        ASSERT_TRUE(receipt) << c.at;
        if (c.atMs) {
            EXPECT_EQ(*receipt, (Snapshot::RenderReceipt{"k", *c.atMs, true})) << c.at;
        } else {
            EXPECT_EQ(*receipt, (Snapshot::RenderReceipt{"plain", 2000, false})) << c.at;
        }
    }
}

}  // namespace
}  // namespace pb::liveactivity
