// Numbers beyond the JSON reader's native ranges in the overlay's records,
// on both sides: the host's strict wire records and the overlay's own
// tolerant decodings. Each fails only the member that holds it.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/json/record.hpp"
#include "macnative/overlay/appearance_model.hpp"
#include "macnative/overlay/snapshot_model.hpp"
#include "src/mac_notch/wire.hpp"
#include "support/wide_numbers.hpp"

namespace pb::mac_notch {
namespace {

using macnative::PBBlobAppearance;
using macnative::PBHandoffAttention;
using macnative::PBSnapshot;

// Each entry gives `text`, the number as JSON spells it, `phrase`, the reader's words for it in a
// type mismatch, and `value`, the double it reads as, or nothing when it does not read as one.
constexpr const auto& kNumbers = pb::testing::kWideNumbers;

// `text` with the first `from` replaced by `to`.
std::string with(std::string text, const std::string& from, const std::string& to) {
    // The first match alone is replaced, so a needle of "{" hits the outermost brace of a record.
    // A needle that is not found records a failure and leaves the text as it was; calling replace
    // with npos would throw instead.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Defined before kSnapshot, which copies it during its own initialisation: constants in one file
// are initialised in order of definition. It holds the one `completedAt` in the snapshot, so
// replacing that text there reaches into the nested task.
const std::string kTask =
    R"({"noteId":"n","taskId":"t","text":"x","noteTitle":"y","state":"completed","statusLabel":"s",)"
    R"("completedAt":5})";
const std::string kSnapshot =
    R"({"version":1,"sessionNonce":"n","generation":7,"asOf":1765843200000,"dayKey":"2026-12-16",)"
    R"("dateLabel":"d","accentColor":"#3366ff","counts":{"todo":1,"inProgress":0,"retrying":0,"completed":0,)"
    R"("ended":0},"activeTasks":[],"completedTasks":[)" +
    kTask + "]}";
const std::string kAppearance = R"({"edge":"left","screen":"main","opacity":0.5,"anchorY":0.25})";
const std::string kAttention = R"({"count":3,"newestId":"i"})";
const std::string kAction = R"({"version":1,"sessionNonce":"n","generation":4,"action":"open"})";
const std::string kDrop = R"({"anchor":"custom","anchorY":0.25})";

// Folds success and refusal into one string, so the table below can compare both kinds of outcome
// with the same EXPECT_EQ.
template <class T>
std::string host_reads(const std::string& text) {
    auto r = json::decode_text<T>(text);
    return r.ok() ? "<read>" : r.error();
}

// Integer and string members refuse every wide number as a wrong type, not as a value out of
// range. Members read as f64 accept exactly those entries that carry a `value`, whether the member
// is required, defaulted or optional.
TEST(WideNumbers, HostWireRecords) {
    for (const auto& n : kNumbers) {
        const std::string v = n.text;
        const std::string mismatch = std::string("invalid type: ") + n.phrase;
        const std::string fits_double = n.value ? "<read>" : mismatch + ", expected f64";
        struct Case {
            std::string read;
            std::string expected;
        };
        // The reads run while the table is being built, so the loop after it only compares
        // strings. Each row alters one member of an otherwise valid record, which ties the error
        // to that member.
        const Case cases[] = {
            // Required members.
            {host_reads<Snapshot>(with(kSnapshot, R"("generation":7)", R"("generation":)" + v)),
             mismatch + ", expected u64"},
            {host_reads<Snapshot>(with(kSnapshot, R"("version":1)", R"("version":)" + v)),
             mismatch + ", expected u8"},
            {host_reads<Snapshot>(with(kSnapshot, R"("todo":1)", R"("todo":)" + v)),
             mismatch + ", expected u16"},
            {host_reads<Attention>(with(kAttention, R"("count":3)", R"("count":)" + v)),
             mismatch + ", expected u16"},
            {host_reads<Appearance>(with(kAppearance, R"("opacity":0.5)", R"("opacity":)" + v)), fits_double},
            {host_reads<NativeAction>(with(kAction, R"("generation":4)", R"("generation":)" + v)),
             mismatch + ", expected u64"},
            // Defaulted and optional members.
            {host_reads<Appearance>(with(kAppearance, R"("anchorY":0.25)", R"("anchorY":)" + v)),
             fits_double},
            {host_reads<AnchorDrop>(with(kDrop, R"("anchorY":0.25)", R"("anchorY":)" + v)), fits_double},
            {host_reads<Snapshot>(with(kSnapshot, R"("completedAt":5)", R"("completedAt":)" + v)),
             mismatch + ", expected u64"},
            {host_reads<Attention>(with(kAttention, R"("newestId":"i")", R"("newestId":)" + v)),
             mismatch + ", expected a string"},
            // Unknown members refuse a wire record, whatever they hold.
            {host_reads<Attention>(with(kAttention, "{", R"({"extra":)" + v + ",")),
             "unknown field `extra`, expected one of `count`, `newestId`, `newestTitle`, `newestFrom`"},
        };
        for (const auto& c : cases) EXPECT_EQ(c.read, c.expected) << v;

        // The callbacks' texts go through the same reader.
        auto action = parse_native_action(with(kAction, R"("generation":4)", R"("generation":)" + v));
        // An ASSERT, because error() is read on the next line and has a meaning only for a refused
        // text.
        ASSERT_FALSE(action.ok()) << v;
        EXPECT_EQ(action.error(), mismatch + ", expected u64");
        auto drop = parse_anchor_drop(with(kDrop, R"("anchorY":0.25)", R"("anchorY":)" + v));
        EXPECT_EQ(drop.ok(), n.value.has_value()) << v;
        // A refused drop has no record to look into. For an accepted one the parsed anchor must
        // equal the listed double exactly.
        if (drop.ok()) {
            EXPECT_EQ(drop->anchor_y, n.value) << v;
        }
    }
}

TEST(WideNumbers, OverlayDecodings) {
    for (const auto& n : kNumbers) {
        const std::string v = n.text;
        // The snapshot: every member is required or strict, so one bad number
        // loses the snapshot, while an unknown member holding one is ignored.
        EXPECT_FALSE(PBSnapshot::decode(with(kSnapshot, R"("generation":7)", R"("generation":)" + v))) << v;
        EXPECT_FALSE(PBSnapshot::decode(with(kSnapshot, R"("version":1)", R"("version":)" + v))) << v;
        EXPECT_FALSE(PBSnapshot::decode(with(kSnapshot, R"("todo":1)", R"("todo":)" + v))) << v;
        EXPECT_FALSE(PBSnapshot::decode(with(kSnapshot, R"("completedAt":5)", R"("completedAt":)" + v))) << v;
        // Puts an unknown member in front of `version`, with the number nested in an array, so the
        // decoder has to skip a whole value and not just a single token.
        const auto extra = PBSnapshot::decode(with(kSnapshot, "{", R"({"extra":[)" + v + "],"));
        ASSERT_TRUE(extra) << v;
        // The known members still hold 7 and 5, so skipping the unknown one did not disturb what
        // follows it, down to the nested task.
        EXPECT_EQ(extra->generation, 7u);
        EXPECT_EQ(extra->completedTasks.at(0).completedAt, 5u);
        // The same tolerance one level down: the task keeps its valid `completedAt` and gains an
        // unknown `x`.
        const auto inTask =
            PBSnapshot::decode(with(kSnapshot, R"("completedAt":5)", R"("completedAt":5,"x":)" + v));
        ASSERT_TRUE(inTask) << v;

        // The appearance: each number falls back to its default when it does
        // not read as a double, and is normalised when it does.
        const auto look = PBBlobAppearance::decode(R"({"opacity":)" + v + R"(,"anchorY":)" + v +
                                                   R"(,"screen":"builtin","x":)" + v + "}");
        ASSERT_TRUE(look) << v;
        // A positive wide value is expected to clamp to 1.0 and any other to the minimum. 1.0 is
        // also the result for a number that does not read as a double, so opacity alone does not
        // tell a clamp from a fallback.
        const double opacity = n.value ? (*n.value > 0 ? 1.0 : PBBlobAppearance::minimumOpacity) : 1.0;
        // Here the range is 0.0 to 1.0: a positive value ends at 1.0, zero or a negative one at
        // 0.0, and an unreadable one at the default.
        const double anchorY = n.value ? (*n.value > 0 ? 1.0 : 0.0) : PBBlobAppearance::defaultAnchorY;
        EXPECT_EQ(look->opacity(), opacity) << v;
        EXPECT_EQ(look->anchorY(), anchorY) << v;
        // The valid screen choice survives beside three wide numbers, one of them in an unknown
        // member. An appearance therefore degrades member by member, where a snapshot is lost
        // whole.
        EXPECT_EQ(look->screen(), macnative::PBBlobScreenChoice::builtin) << v;

        // The attention: a required count, strict optional texts.
        EXPECT_FALSE(PBHandoffAttention::decode(with(kAttention, R"("count":3)", R"("count":)" + v))) << v;
        // An optional text may be absent, but one that is present with a number in it refuses the
        // whole attention.
        EXPECT_FALSE(PBHandoffAttention::decode(with(kAttention, R"("newestId":"i")", R"("newestId":)" + v)))
            << v;
        // Unlike the host's reader, which refuses the same `extra` member as an unknown field, the
        // overlay skips it and still reads the count.
        const auto attention = PBHandoffAttention::decode(with(kAttention, "{", R"({"extra":)" + v + ","));
        ASSERT_TRUE(attention) << v;
        EXPECT_EQ(attention->count(), 3);
    }
}

}  // namespace
}  // namespace pb::mac_notch
