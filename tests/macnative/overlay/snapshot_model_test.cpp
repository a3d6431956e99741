/*
 * Checks how a JSON snapshot turns into a PBSnapshot, and how the values around it behave: task
 * identity, state names, progress figures and the encoded action. The decoding tests share
 * kSnapshot, a constant; with() hands back an edited copy, so a table row built with it differs
 * from an accepted snapshot by a single replacement. Decoding answers an optional, and an empty
 * one means the whole text was refused. The later tests build their values directly, and no test
 * depends on another having run.
 */
#include "macnative/overlay/snapshot_model.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace pb::macnative {
namespace {

// A valid snapshot with two active tasks and one completed task.
const std::string kSnapshot = R"json({
  "version": 1, "sessionNonce": "n-1", "generation": 7, "asOf": 1765843200000,
  "dayKey": "2026-12-16", "dateLabel": "12월 16일 (수)", "accentColor": "#3366CC",
  "counts": {"todo": 2, "inProgress": 1, "retrying": 0, "completed": 0, "ended": 0},
  "activeTasks": [
    {"noteId": "a", "taskId": "1", "text": "보고서 \"초안\"", "noteTitle": "Work", "state": "todo",
     "statusLabel": "할 일", "dueTime": "09:30"},
    {"noteId": "a", "taskId": "2", "text": "Call", "noteTitle": "Work", "state": "in_progress",
     "statusLabel": "진행 중"}
  ],
  "completedTasks": [
    {"noteId": "b", "taskId": "9", "text": "Done", "noteTitle": "Home", "state": "completed",
     "statusLabel": "완료", "completedAt": 1765843100000}
  ]
})json";

// kSnapshot with the first occurrence of `from` replaced by `to`.
std::string with(const std::string& from, const std::string& to) {
    // Just the first match changes, so the searched text has to be specific enough to hit the
    // intended place: "statusLabel": "진행 중" reaches the second task, while "statusLabel" alone
    // would hit the first. A text that is not found is reported without stopping, because a fatal
    // assertion cannot leave a function that returns a value; the snapshot then comes back
    // unedited.
    std::string s = kSnapshot;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

TEST(SnapshotModelTest, DecodesEveryMember) {
    const auto s = PBSnapshot::decode(kSnapshot);
    // Ends the test on an empty result, because the checks below dereference s.
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->version, 1);
    EXPECT_EQ(s->sessionNonce, "n-1");
    EXPECT_EQ(s->generation, 7U);
    EXPECT_EQ(s->asOf, 1765843200000U);
    EXPECT_EQ(s->dayKey, "2026-12-16");
    EXPECT_EQ(s->dateLabel, "12월 16일 (수)");
    EXPECT_EQ(s->accentColor, "#3366CC");
    EXPECT_EQ(s->counts, (PBTaskCounts{2, 1, 0, 0, 0}));
    ASSERT_EQ(s->activeTasks.size(), 2U);
    EXPECT_EQ(s->activeTasks[0].text, "보고서 \"초안\"");
    EXPECT_EQ(s->activeTasks[0].dueTime, "09:30");
    EXPECT_EQ(s->activeTasks[1].state, PBTaskState::inProgress);
    // The JSON of the second task has neither dueTime nor completedAt. An absent optional member
    // becomes an empty optional and does not refuse the task.
    EXPECT_EQ(s->activeTasks[1].dueTime, std::nullopt);
    EXPECT_EQ(s->activeTasks[1].completedAt, std::nullopt);
    ASSERT_EQ(s->completedTasks.size(), 1U);
    EXPECT_EQ(s->completedTasks[0].state, PBTaskState::completed);
    EXPECT_EQ(s->completedTasks[0].completedAt, 1765843100000U);
    // Compares two separate decodes as a whole, so equality has to hold through the counts and
    // both task lists.
    EXPECT_EQ(PBSnapshot::decode(kSnapshot), s);
}

TEST(SnapshotModelTest, LenientWhereTheHostIsStrict) {
    struct Case {
        const char* name;
        std::string json;
    };
    // The numbers sit at the ends of their ranges: -9223372036854775808 is the smallest int64 and
    // 18446744073709551615 the largest uint64. 7.0 passes because its value is whole, while 7.5 is
    // refused in the next test. The last row closes completedTasks at once and turns its old
    // contents into the array of an unknown member x, so the text stays valid JSON.
    const Case cases[] = {
        {"unknown member at the top level",
         with(R"("version": 1,)", R"("version": 1, "extra": [1, {"x": 2}],)")},
        {"unknown member inside a task", with(R"("taskId": "2",)", R"("taskId": "2", "priority": "high",)")},
        {"unknown member inside the counts", with(R"("ended": 0)", R"("ended": 0, "later": 3)")},
        {"dueTime null", with(R"("dueTime": "09:30")", R"("dueTime": null)")},
        {"completedAt null", with(R"("completedAt": 1765843100000)", R"("completedAt": null)")},
        {"version outside the host's range", with(R"("version": 1,)", R"("version": -9223372036854775808,)")},
        {"negative counts", with(R"("todo": 2)", R"("todo": -3)")},
        {"generation written with a zero fraction", with(R"("generation": 7)", R"("generation": 7.0)")},
        {"largest generation", with(R"("generation": 7)", R"("generation": 18446744073709551615)")},
        {"members in another order",
         with(R"("version": 1, "sessionNonce": "n-1",)", R"("sessionNonce": "n-1", "version": 1,)")},
        {"empty task lists", with(R"("completedTasks": [)", R"("completedTasks": [], "x": [)")},
    };
    for (const auto& c : cases) EXPECT_TRUE(PBSnapshot::decode(c.json).has_value()) << c.name;

    // The version is the decoder's to carry, not to check.
    EXPECT_EQ(PBSnapshot::decode(with(R"("version": 1,)", R"("version": 2,)"))->version, 2);
}

// There is no partial result: a bad second task also loses the good first one, and a bad count
// loses both lists.
TEST(SnapshotModelTest, OneBadMemberDropsTheWholeSnapshot) {
    struct Case {
        const char* name;
        std::string json;
    };
    // Two rows go past a limit by exactly one: 18446744073709551616 for uint64 and
    // 9223372036854775808 for int64. The rows for counts and activeTasks put in a value of the
    // wrong kind and move the old contents to an unknown member x, so the refusal comes from the
    // kind and not from broken JSON. The row with [1, places a number in front of a task that is
    // valid by itself.
    const Case cases[] = {
        {"second task's state unknown", with(R"("state": "in_progress")", R"("state": "blocked")")},
        {"state differs in case", with(R"("state": "completed")", R"("state": "Completed")")},
        {"task without statusLabel", with(R"("statusLabel": "진행 중")", R"("other": "x")")},
        {"required member null", with(R"("dayKey": "2026-12-16")", R"("dayKey": null)")},
        {"required member missing", with(R"("accentColor": "#3366CC",)", "")},
        {"text member of another kind", with(R"("sessionNonce": "n-1")", R"("sessionNonce": 5)")},
        {"generation negative", with(R"("generation": 7)", R"("generation": -1)")},
        {"generation with a fraction", with(R"("generation": 7)", R"("generation": 7.5)")},
        {"generation beyond 64 bits", with(R"("generation": 7)", R"("generation": 18446744073709551616)")},
        {"version as text", with(R"("version": 1,)", R"("version": "1",)")},
        {"version beyond int64", with(R"("version": 1,)", R"("version": 9223372036854775808,)")},
        {"count missing", with(R"("retrying": 0, )", "")},
        {"counts not an object", with(R"("counts": {)", R"("counts": 5, "x": {)")},
        {"tasks not an array", with(R"("activeTasks": [)", R"("activeTasks": {}, "x": [)")},
        {"task not an object", with(R"("completedTasks": [)", R"("completedTasks": [1, )")},
        {"dueTime of another kind", with(R"("dueTime": "09:30")", R"("dueTime": 930)")},
        {"completedAt as text", with(R"("completedAt": 1765843100000)", R"("completedAt": "1765843100000")")},
        {"not JSON", "{\"version\": 1"},
        {"array form", R"([1, "n", 7, 0, "d", "l", "#fff", [0,0,0,0,0], [], []])"},
        {"bare string", R"("snapshot")"},
    };
    for (const auto& c : cases) EXPECT_FALSE(PBSnapshot::decode(c.json).has_value()) << c.name;
}

// id() joins noteId and taskId with a colon, so it survives an edit of the text, while == sees
// that edit. Following one task across snapshots takes id(); noticing that it changed takes ==.
TEST(SnapshotModelTest, TaskIdentity) {
    PBTaskItem a{"note", "task", "A", "T", PBTaskState::todo, "L", std::nullopt, std::nullopt};
    PBTaskItem b = a;
    b.text = "B";
    EXPECT_EQ(a.id(), "note:task");
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

TEST(SnapshotModelTest, TaskStateRawValues) {
    const std::pair<PBTaskState, const char*> states[] = {
        {PBTaskState::todo, "todo"},         {PBTaskState::inProgress, "in_progress"},
        {PBTaskState::retrying, "retrying"}, {PBTaskState::completed, "completed"},
        {PBTaskState::failure, "failure"},   {PBTaskState::abandoned, "abandoned"},
    };
    for (const auto& [state, raw] : states) {
        EXPECT_EQ(rawValue(state), raw);
        EXPECT_EQ(taskStateFromRaw(raw), state);
    }
    // The enumerator's C++ spelling is not its raw value, which is in_progress. An unknown raw
    // value gives an empty result and no default state.
    EXPECT_EQ(taskStateFromRaw("inProgress"), std::nullopt);
}

TEST(SnapshotModelTest, CompactProgress) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        PBTaskCounts counts;
        std::int64_t done;
        std::int64_t total;
        std::int64_t percent;
    };
    const Case cases[] = {
        {{2, 1, 0, 3, 4}, 3, 6, 50},   {{4, 2, 1, 0, 0}, 0, 7, 0},
        {{0, 0, 0, 5, 0}, 5, 5, 100},  {{0, 0, 0, 0, 0}, 0, 0, 0},
        {{-3, 0, 0, 1, 0}, 1, 1, 100}, {{2, 0, 0, 1, 0}, 1, 3, 33},
        {{1, 0, 0, 2, 0}, 2, 3, 67},   {{7, 0, 0, 1, 0}, 1, 8, 13},  // 12.5 rounds away from zero
        {{0, 0, 0, -5, 9}, 0, 0, 0},   {{kMax, kMax, kMax, kMax, kMax}, kMax, kMax, 100},  // sums saturate
    };
    for (const auto& c : cases) {
        const PBCompactProgress p(c.counts);
        EXPECT_EQ(p.done, c.done) << c.total;
        EXPECT_EQ(p.total, c.total) << c.done;
        EXPECT_EQ(p.percent(), c.percent) << c.done << "/" << c.total;
    }
}

TEST(SnapshotModelTest, ProgressSpokenLabel) {
    EXPECT_EQ(PBCompactProgress(0, 0).accessibilityLabel(), "Plumeboard 오늘 할 일 없음");
    // The label speaks the total before the done count, the reverse of the constructor's
    // arguments: (3, 6) is read as 6 first, then 3, then 50 percent. An empty day has a sentence
    // of its own, without figures.
    EXPECT_EQ(PBCompactProgress(3, 6).accessibilityLabel(),
              "Plumeboard 오늘 할 일 6개 중 3개 완료, 50퍼센트");
    EXPECT_EQ(PBCompactProgress(PBTaskCounts{4, 0, 0, 0, 0}).accessibilityLabel(),
              "Plumeboard 오늘 할 일 4개 중 0개 완료, 0퍼센트");
}

TEST(SnapshotModelTest, ActionEncoding) {
    struct Case {
        PBAction action;
        const char* json;
    };
    // The comparison is by exact text, so member order and the lack of spaces are part of the
    // expectation. An empty noteId or taskId optional drops its key and writes no null. Non-ASCII
    // text is written as it is. In the raw strings \n is a backslash and an n, the JSON escape for
    // the real line break in the input.
    const Case cases[] = {
        {{1, "n-1", 7, "open", "a", "1"},
         R"({"version":1,"sessionNonce":"n-1","generation":7,"action":"open","noteId":"a","taskId":"1"})"},
        {{1, "n-1", 18446744073709551615U, "show", std::nullopt, std::nullopt},
         R"({"version":1,"sessionNonce":"n-1","generation":18446744073709551615,"action":"show"})"},
        {{1, "논스\"", 2, "complete", "노트", "t\n"},
         R"({"version":1,"sessionNonce":"논스\"","generation":2,"action":"complete","noteId":"노트","taskId":"t\n"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.action.encode(), c.json);
}

}  // namespace
}  // namespace pb::macnative
