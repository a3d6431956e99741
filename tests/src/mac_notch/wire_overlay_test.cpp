// The host's records and the overlay's own decodings must agree on every key
// and enumeration string: what one side writes, the other reads back whole.

#include <string>

#include <gtest/gtest.h>

#include "macnative/overlay/appearance_model.hpp"
#include "macnative/overlay/snapshot_model.hpp"
#include "src/mac_notch/wire.hpp"

namespace pb::mac_notch {
namespace {

using macnative::PBAction;
using macnative::PBBlobAnchorChoice;
using macnative::PBBlobAnchorDrop;
using macnative::PBBlobAppearance;
using macnative::PBBlobEdge;
using macnative::PBHandoffAttention;
using macnative::PBSnapshot;

// Derives the ids and the text from `id`, so that tasks mixed up in a list would show. The text
// holds quotes and Korean letters to exercise escaping and UTF-8. `due_time` and `completed_at`
// stay unset for the caller to fill.
TaskItem task(std::string id, TaskState state) {
    TaskItem t;
    t.note_id = "note-" + id;
    t.task_id = id;
    t.text = "\"할 일\" " + id;
    t.note_title = "노트";
    t.state = state;
    t.status_label = "라벨";
    return t;
}

TEST(WireOverlayTest, SnapshotWrittenByTheHostDecodesInTheOverlay) {
    Snapshot s;
    s.version = 1;
    s.session_nonce = "nonce";
    // The largest 64-bit unsigned value, 2^64 - 1. A double carries 53 significant bits, so a
    // decoder that went through one would not give this number back.
    s.generation = 18446744073709551615U;
    s.as_of = 1765843200000;
    s.day_key = "2026-12-16";
    s.date_label = "12월 16일";
    s.accent_color = "#3366CC";
    // Five different counts, so two members swapped between the sides would fail the comparison
    // below.
    s.counts = {1, 2, 3, 4, 5};
    const TaskState states[] = {TaskState::Todo,      TaskState::InProgress, TaskState::Retrying,
                                TaskState::Completed, TaskState::Failure,    TaskState::Abandoned};
    // One task for each listed state, with the state's wire name as its id. This sends each of
    // those enumeration strings through the overlay's decoder.
    for (const TaskState state : states)
        s.active_tasks.push_back(task(std::string(task_state_name(state)), state));
    // The other active tasks keep an empty due time, so the loop below checks both a present
    // optional and an absent one.
    s.active_tasks[0].due_time = "09:30";
    s.completed_tasks.push_back(task("done", TaskState::Completed));
    s.completed_tasks[0].completed_at = 1765843100000;

    const auto decoded = PBSnapshot::decode(snapshot_to_json(s));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->version, 1);
    EXPECT_EQ(decoded->sessionNonce, s.session_nonce);
    EXPECT_EQ(decoded->generation, s.generation);
    EXPECT_EQ(decoded->asOf, s.as_of);
    EXPECT_EQ(decoded->dayKey, s.day_key);
    EXPECT_EQ(decoded->dateLabel, s.date_label);
    EXPECT_EQ(decoded->accentColor, s.accent_color);
    EXPECT_EQ(decoded->counts, (macnative::PBTaskCounts{1, 2, 3, 4, 5}));
    // Stops the test on a size mismatch, since the loop indexes the decoded list by the sent
    // list's length.
    ASSERT_EQ(decoded->activeTasks.size(), s.active_tasks.size());
    for (std::size_t i = 0; i < s.active_tasks.size(); ++i) {
        const auto& sent = s.active_tasks[i];
        const auto& got = decoded->activeTasks[i];
        // The two sides have separate enumerations, so they are compared by their wire strings.
        EXPECT_EQ(macnative::rawValue(got.state), task_state_name(sent.state));
        EXPECT_EQ(got.noteId, sent.note_id);
        EXPECT_EQ(got.taskId, sent.task_id);
        EXPECT_EQ(got.text, sent.text);
        EXPECT_EQ(got.noteTitle, sent.note_title);
        EXPECT_EQ(got.statusLabel, sent.status_label);
        EXPECT_EQ(got.dueTime, sent.due_time);
        EXPECT_EQ(got.completedAt, sent.completed_at);
    }
    ASSERT_EQ(decoded->completedTasks.size(), 1U);
    EXPECT_EQ(decoded->completedTasks[0].completedAt, 1765843100000U);
}

TEST(WireOverlayTest, ActionsEncodedByTheOverlayReadOnTheHost) {
    const PBAction open{1, "nonce", 9, "open", "n", "t"};
    const auto read = parse_native_action(open.encode());
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, (NativeAction{1, "nonce", 9, NativeActionKind::Open, "n", "t"}));

    // These actions carry no ids. The overlay's encoding of an empty optional must be one the host
    // reads back as empty, not as an empty string.
    for (const char* kind : {"complete", "show"}) {
        const PBAction action{1, "nonce", 9, kind, std::nullopt, std::nullopt};
        const auto parsed = parse_native_action(action.encode());
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(native_action_kind_name(parsed->action), kind);
        EXPECT_EQ(parsed->note_id, std::nullopt);
    }
}

TEST(WireOverlayTest, AnchorDropsEncodedByTheOverlayReadOnTheHost) {
    // A starting point with a custom position, so the cases below show which parts of the current
    // appearance a drop carries over: disabling repeats left, 0.25 and the screen, while choosing
    // a preset drops them.
    const auto custom = PBBlobAppearance::defaultAppearance().accepting(
        PBBlobAnchorDrop(PBBlobEdge::left, 0.25, "Office Monitor"));
    struct Case {
        const char* name;
        PBBlobAnchorDrop drop;
        AnchorDrop expected;
    };
    // Expected values follow the host record's order: anchor, edge, Y, screen, follow, enabled,
    // openSettings. 835.0 / 875.0 is about 0.9543 and has no exact binary or short decimal form,
    // so it compares equal only if the encoder writes enough digits to restore the same double.
    const Case cases[] = {
        {"drag",
         PBBlobAnchorDrop(PBBlobEdge::left, 835.0 / 875.0, "Built-in"),
         {"custom", "left", 835.0 / 875.0, "Built-in", std::nullopt, std::nullopt, std::nullopt}},
        {"choosing left-middle",
         PBBlobAnchorDrop::choosing(PBBlobAnchorChoice::leftMiddle, custom),
         {"left-middle", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"disabling",
         PBBlobAnchorDrop::disabling(custom),
         {"custom", "left", 0.25, "Office Monitor", std::nullopt, false, std::nullopt}},
        {"opening settings",
         PBBlobAnchorDrop::openingSettings(PBBlobAppearance::defaultAppearance()),
         {"left-middle", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}},
    };
    // The whole record is compared, so a member that the overlay sends without need fails as
    // surely as one it leaves out.
    for (const auto& c : cases) {
        const auto read = parse_anchor_drop(c.drop.encode());
        ASSERT_TRUE(read.ok()) << c.name << ": " << read.error();
        EXPECT_EQ(*read, c.expected) << c.name;
    }
}

// `anchor_edge` and `follow` keep their defaults and are not checked here. 0.55 and 0.3 must come
// back as the same doubles, which also shows that the overlay's normalising leaves values inside
// the range alone.
TEST(WireOverlayTest, AppearanceAndAttentionWrittenByTheHostDecodeInTheOverlay) {
    Appearance a;
    a.edge = "left";
    a.screen = "external";
    a.opacity = 0.55;
    a.anchor = "custom";
    a.anchor_y = 0.3;
    a.anchor_screen = "Office Monitor 27";
    const auto appearance = PBBlobAppearance::decode(appearance_to_json(a));
    ASSERT_TRUE(appearance.has_value());
    EXPECT_EQ(appearance->screen(), macnative::PBBlobScreenChoice::external);
    EXPECT_EQ(appearance->opacity(), 0.55);
    EXPECT_EQ(appearance->anchor(), PBBlobAnchorChoice::custom);
    EXPECT_EQ(appearance->anchorY(), 0.3);
    EXPECT_EQ(appearance->anchorScreen(), "Office Monitor 27");

    const Attention attention{12, "h-1", "회의록", "민수"};
    // decode returns an optional. Compared with a plain value, an empty one counts as unequal, so
    // a failed decode fails here without a check of its own.
    EXPECT_EQ(PBHandoffAttention::decode(attention_to_json(attention)),
              PBHandoffAttention(12, "h-1", "회의록", "민수"));
}

}  // namespace
}  // namespace pb::mac_notch
