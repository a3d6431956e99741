/*
 * Pins the rules for data sent to the notch overlay and for the texts that come back from it.
 * Outgoing snapshots and appearances are checked in a fixed order and report the first failure by
 * its text, while some values are clamped or cleaned instead of refused. Incoming action and
 * anchor texts yield an empty optional when they can't be used, with no reason given. The snapshot
 * and appearance tables spoil a valid object; a row that spoils two fields shows which check runs
 * first.
 */
#include "src/mac_notch/checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pb::mac_notch {
namespace {

// The fields pass validation as built, so a table row can spoil one of them and know which error
// to expect. The Korean strings also exercise multi-byte text.
TaskItem task(std::string id, TaskState state = TaskState::Todo) {
    TaskItem t;
    t.note_id = "note-" + id;
    t.task_id = id;
    t.text = "할 일 " + id;
    t.note_title = "노트";
    t.state = state;
    t.status_label = "라벨";
    return t;
}

Snapshot snapshot() {
    Snapshot s;
    s.version = 1;
    s.session_nonce = "nonce";
    s.generation = 1;
    s.as_of = 1765843200000;
    s.day_key = "2026-12-16";
    s.date_label = "12월 16일";
    s.accent_color = "#336699";
    return s;
}

std::string error_of(const Status& s) {
    return s.ok() ? std::string("ok") : s.error();
}

// The limit is inclusive and counts bytes: 가 needs 3, so a limit of 2 refuses it. Empty text is
// refused too. Controls such as tab, DEL and U+0085 fail, as do bidi marks, overrides and
// isolates, while a no-break space, a zero-width space and a line separator pass.
TEST(CheckTextFieldTest, BoundsAndRefusedCharacters) {
    struct Case {
        std::string text;
        std::size_t max;
        bool ok;
    };
    const Case cases[] = {
        {"a", 1, true},
        {"", 10, false},
        {std::string(96, 'n'), 96, true},
        {std::string(97, 'n'), 96, false},
        {"가", 2, false},  // three bytes
        {"가", 3, true},
        {"a\tb", 10, false},
        {"a\x7f", 10, false},
        {"a\xc2\x85", 10, false},      // U+0085
        {"a\xe2\x80\x8e", 10, false},  // U+200E
        {"a\xe2\x80\xae", 10, false},  // U+202E
        {"a\xd8\x9c", 10, false},      // U+061C
        {"a\xe2\x81\xa6", 10, false},  // U+2066
        {"a\xe2\x81\xa9", 10, false},  // U+2069
        {"a\xc2\xa0", 10, true},       // U+00A0
        {"a\xe2\x80\x8b", 10, true},   // U+200B
        {"a\xe2\x80\xa8", 10, true},   // U+2028
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Status s = check_text_field(c.text, c.max, "note title");
        EXPECT_EQ(s.ok(), c.ok);
        if (!s.ok()) {
            EXPECT_EQ(s.error(), "invalid note title");
        }
    }
}

// The shape is fixed at HH:MM in ASCII digits. 24:00 and 12:60 fail on range, 9:30 and 12:300 on
// length, and the last case starts with a full-width digit.
TEST(ParseDueTimeTest, OnlyTwoDigitHoursAndMinutesInRange) {
    for (const char* ok : {"00:00", "23:59", "09:30"}) EXPECT_TRUE(parse_due_time(ok)) << ok;
    for (const char* bad : {"24:00", "9:30", "12:60", "12-30", "12:3a", "", "12:300", "１2:30"})
        EXPECT_FALSE(parse_due_time(bad)) << bad;
}

// Limits are tried at their edge: kLatestMillis passes and one more fails, a count of 999 passes
// and 1000 fails. The day key is checked for its shape only, so month 13 passes while slashes or a
// one-digit month fail.
TEST(ValidateSnapshotTest, FirstFailureInOrderWithItsText) {
    struct Case {
        const char* name;
        void (*change)(Snapshot&);
        const char* error;
    };
    const Case cases[] = {
        {"valid", [](Snapshot&) {}, "ok"},
        {"version",
         [](Snapshot& s) {
             // The empty nonce is wrong as well, but the version is checked first.
             s.version = 2;
             s.session_nonce = "";
         },
         "unsupported mac notch snapshot version"},
        {"nonce first",
         [](Snapshot& s) {
             s.session_nonce = "";
             // Also out of range, which shows that the nonce is checked before the time.
             s.as_of = kLatestMillis + 1;
         },
         "invalid sessionNonce"},
        {"asOf limit", [](Snapshot& s) { s.as_of = kLatestMillis; }, "ok"},
        {"asOf over", [](Snapshot& s) { s.as_of = kLatestMillis + 1; }, "invalid snapshot time"},
        {"day not checked", [](Snapshot& s) { s.day_key = "2024-13-45"; }, "ok"},
        {"day slashes", [](Snapshot& s) { s.day_key = "2024/01/01"; }, "invalid snapshot time"},
        {"day short", [](Snapshot& s) { s.day_key = "2024-1-01"; }, "invalid snapshot time"},
        {"label", [](Snapshot& s) { s.date_label = std::string(81, 'x'); }, "invalid date label"},
        {"accent mixed case", [](Snapshot& s) { s.accent_color = "#A1b2C3"; }, "ok"},
        {"accent short", [](Snapshot& s) { s.accent_color = "#abc"; }, "invalid accentColor"},
        {"accent no hash", [](Snapshot& s) { s.accent_color = "abcdef0"; }, "invalid accentColor"},
        {"accent not hex", [](Snapshot& s) { s.accent_color = "#ggg000"; }, "invalid accentColor"},
        {"twelve tasks",
         [](Snapshot& s) {
             // The limit of twelve covers both lists together, 6 + 6 here. Task states do not
             // matter to validation: finished tasks in the active list pass.
             for (int i = 0; i < 6; ++i)
                 s.active_tasks.push_back(task(std::to_string(i), TaskState::Completed));
             for (int i = 0; i < 6; ++i) s.completed_tasks.push_back(task("c" + std::to_string(i)));
         },
         "ok"},
        {"thirteen tasks",
         [](Snapshot& s) {
             for (int i = 0; i < 13; ++i)
                 s.active_tasks.push_back(task(std::to_string(i), TaskState::Failure));
             // This count is over 999 too; the task total is reported first.
             s.counts.todo = 1000;
         },
         "too many native notch tasks"},
        {"count 999", [](Snapshot& s) { s.counts.ended = 999; }, "ok"},
        {"count 1000", [](Snapshot& s) { s.counts.completed = 1000; }, "invalid task count"},
        {"bad field in a dropped task",
         [](Snapshot& s) {
             // A finished state does not exempt a task: its fields are still checked, though
             // trimming would leave it out.
             s.active_tasks.push_back(task("a", TaskState::Abandoned));
             s.active_tasks.back().note_title = "a\tb";
         },
         "invalid note title"},
        {"active before completed",
         [](Snapshot& s) {
             s.completed_tasks.push_back(task("c"));
             s.completed_tasks.back().note_id = "";
             // Added after the bad completed task, yet its error comes first, because the active
             // list is checked before the completed one.
             s.active_tasks.push_back(task("a"));
             s.active_tasks.back().task_id = "";
         },
         "invalid taskId"},
        {"due 23:59",
         [](Snapshot& s) {
             s.active_tasks.push_back(task("a"));
             s.active_tasks.back().due_time = "23:59";
         },
         "ok"},
        {"due 24:00",
         [](Snapshot& s) {
             s.active_tasks.push_back(task("a"));
             s.active_tasks.back().due_time = "24:00";
         },
         "invalid dueTime"},
        {"completedAt",
         [](Snapshot& s) {
             s.active_tasks.push_back(task("a"));
             s.active_tasks.back().completed_at = kLatestMillis + 1;
         },
         "invalid completedAt"},
        {"text",
         [](Snapshot& s) {
             s.active_tasks.push_back(task("a"));
             s.active_tasks.back().text = std::string(241, 't');
         },
         "invalid task text"},
        {"status",
         [](Snapshot& s) {
             s.active_tasks.push_back(task("a"));
             s.active_tasks.back().status_label = "";
         },
         "invalid status label"},
        {"note id",
         [](Snapshot& s) {
             s.active_tasks.push_back(task("a"));
             s.active_tasks.back().note_id = std::string(161, 'i');
         },
         "invalid noteId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot s = snapshot();
        c.change(s);
        EXPECT_EQ(error_of(validate_snapshot(s)), c.error);
    }
}

// Field limits count raw bytes, but the total counts encoded JSON. One task holds 240 + 160 + 160
// + 120 + 48 = 728 quotes, which escape to 1456 bytes. Twelve tasks give 17472 before any keys,
// which is too many although each field is within its own limit; five give 7280 plus keys and fit.
TEST(ValidateSnapshotTest, TooLargeWhenTheCompactJsonPassesTheLimit) {
    Snapshot s = snapshot();
    for (int i = 0; i < 12; ++i) {
        TaskItem t = task(std::to_string(i));
        // Quotes take two bytes each once escaped.
        t.text = std::string(240, '"');
        t.note_id = std::string(160, '"');
        t.task_id = std::string(160, '"');
        t.note_title = std::string(120, '"');
        t.status_label = std::string(48, '"');
        s.active_tasks.push_back(t);
    }
    ASSERT_GT(snapshot_to_json(s).size(), kSnapshotMaxBytes);
    EXPECT_EQ(error_of(validate_snapshot(s)), "mac notch snapshot is too large");
    s.active_tasks.resize(5);
    EXPECT_EQ(error_of(validate_snapshot(s)), "ok");
}

TEST(TrimSnapshotTest, KeepsTheFirstFiveUnfinishedInOrder) {
    Snapshot s = snapshot();
    s.active_tasks.push_back(task("done", TaskState::Completed));
    for (int i = 1; i <= 7; ++i) {
        s.active_tasks.push_back(task(std::to_string(i), i % 2 ? TaskState::Todo : TaskState::Retrying));
        s.active_tasks.back().completed_at = 5;
    }
    s.active_tasks.insert(s.active_tasks.begin() + 3, task("gone", TaskState::Failure));
    s.completed_tasks.push_back(task("c", TaskState::Completed));
    s.counts = {3, 2, 1, 7, 4};
    const Snapshot t = trim_snapshot(s);
    std::vector<std::string> ids;
    for (const auto& item : t.active_tasks) {
        ids.push_back(item.task_id);
        EXPECT_FALSE(item.completed_at.has_value());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(t.completed_tasks.empty());
    // Counts are carried over, not recounted from the five tasks kept: the first three stay 3, 2,
    // 1 and the last two become 0.
    EXPECT_EQ(t.counts, (TaskCounts{3, 2, 1, 0, 0}));
    EXPECT_TRUE(check_overlay_invariant(t).ok());
    // The source snapshot still holds finished tasks, so the check that the trimmed copy passes
    // refuses it.
    EXPECT_EQ(error_of(check_overlay_invariant(s)), "mac notch accepts only unfinished tasks");
}

// The result has two layers: an error for an unusable name, and an empty optional for no name. A
// blank name is trimmed to nothing and counts as no name. 64 characters pass and 65 fail.
TEST(CheckAnchorScreenTest, TrimsAndRefusesLongOrControlNames) {
    using R = std::optional<std::string>;
    EXPECT_EQ(*check_anchor_screen(std::nullopt), R());
    EXPECT_EQ(*check_anchor_screen(R("  Studio Display  ")), R("Studio Display"));
    EXPECT_EQ(*check_anchor_screen(R("   ")), R());
    EXPECT_EQ(*check_anchor_screen(R(std::string(64, 'x'))), R(std::string(64, 'x')));
    // Scalars, not bytes: 64 Korean syllables are 192 bytes.
    std::string korean;
    for (int i = 0; i < 64; ++i) korean += "화";
    EXPECT_TRUE(check_anchor_screen(R(korean)).ok());
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it. check_text_field refuses this same mark, U+200E.
    EXPECT_TRUE(check_anchor_screen(R("a\xe2\x80\x8e"
                                      "b"))
                    .ok());  // bidi marks pass here
    for (const R& bad : {R(std::string(65, 'x')), R("two\nwords"),
                         R("a\x7f"
                           "b")}) {
        auto r = check_anchor_screen(bad);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "blob anchor screen name is not usable");
    }
}

// Controls are removed, not replaced by spaces. A text with nothing left becomes an empty
// optional, not an empty string.
TEST(SanitizeFreeTextTest, DropsControlsCutsThenTrims) {
    using R = std::optional<std::string>;
    EXPECT_EQ(sanitize_free_text(R("\n\tHello\x07 world  "), 120), R("Hello world"));
    EXPECT_EQ(sanitize_free_text(std::nullopt, 120), R());
    EXPECT_EQ(sanitize_free_text(R(" \t\x01 "), 120), R());
    // 2 + 38 + 1 + 9 makes 50 characters. Cutting at 40 keeps the two spaces and the 38 a's, and
    // trimming then leaves 38. Trimming first would have kept a space and one b as well.
    const std::string fifty = "  " + std::string(38, 'a') + " " + std::string(9, 'b');
    EXPECT_EQ(sanitize_free_text(R(fifty), 40), R(std::string(38, 'a')));
    EXPECT_EQ(sanitize_free_text(R("a\xe2\x80\x8f"
                                   "b"),
                                 40),
              R("a\xe2\x80\x8f"
                "b"));  // bidi kept
}

// Unknown names, an infinite opacity and a NaN height are refused, while finite numbers out of
// range are clamped.
TEST(NormalizeAppearanceTest, ChecksInOrderAndClamps) {
    auto base = [] {
        Appearance a;
        a.edge = "left";
        a.screen = "any";
        a.opacity = 1;
        return a;
    };
    struct Case {
        const char* name;
        void (*change)(Appearance&);
        const char* error;
    };
    const Case cases[] = {
        {"edge first",
         [](Appearance& a) {
             a.edge = "top";
             a.screen = "tv";
         },
         "unknown blob edge"},
        {"screen", [](Appearance& a) { a.screen = "main"; }, "unknown blob screen"},
        {"opacity", [](Appearance& a) { a.opacity = HUGE_VAL; }, "blob opacity must be a number"},
        {"anchor", [](Appearance& a) { a.anchor = "middle"; }, "unknown blob anchor"},
        {"anchor edge", [](Appearance& a) { a.anchor_edge = "top"; }, "unknown blob anchor edge"},
        {"height", [](Appearance& a) { a.anchor_y = std::nan(""); }, "blob anchor height must be a number"},
        {"screen name", [](Appearance& a) { a.anchor_screen = std::string(65, 'x'); },
         "blob anchor screen name is not usable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Appearance a = base();
        c.change(a);
        auto r = normalize_appearance(a);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
    }
    struct Clamp {
        double in;
        double opacity;
        double anchor_y;
    };
    // The same input goes to both fields because their lower bounds differ: opacity is held to 0.4
    // to 1, anchor_y to 0 to 1. So 0.1 gives 0.4 and 0.1, and -3 gives 0.4 and 0.
    for (const Clamp c :
         {Clamp{0.1, 0.4, 0.1}, Clamp{7, 1, 1}, Clamp{-3, 0.4, 0}, Clamp{2.5, 1, 1}, Clamp{0.5, 0.5, 0.5}}) {
        Appearance a = base();
        a.opacity = c.in;
        a.anchor_y = c.in;
        auto r = normalize_appearance(a);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->opacity, c.opacity);
        EXPECT_EQ(r->anchor_y, c.anchor_y);
    }
    Appearance named = base();
    named.anchor_screen = "  Built-in Display  ";
    EXPECT_EQ(appearance_to_json(*normalize_appearance(named)),
              R"({"edge":"left","screen":"any","opacity":1.0,"anchor":"left-middle","anchorEdge":"left",)"
              R"("anchorY":0.5,"anchorScreen":"Built-in Display","follow":false})");
    // A blank name leaves the key out of the JSON instead of writing an empty string.
    named.anchor_screen = "   ";
    EXPECT_EQ(appearance_to_json(*normalize_appearance(named)),
              R"({"edge":"left","screen":"any","opacity":1.0,"anchor":"left-middle","anchorEdge":"left",)"
              R"("anchorY":0.5,"follow":false})");
}

// A count over 999 is clamped here, whereas validate_snapshot refuses one. Texts are cleaned, but
// an id is either kept as it is or refused: it needs 1 to 128 characters, and a space or a
// non-ASCII letter fails.
TEST(NormalizeAttentionTest, BoundsTheCountChecksTheIdAndCleansTexts) {
    Attention a;
    a.count = 5000;
    a.newest_id = "abc:12_3-x.y";
    a.newest_title = "\n\tHello\x07 world  ";
    a.newest_from = " \x01 ";
    auto r = normalize_attention(a);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(attention_to_json(*r),
              R"({"count":999,"newestId":"abc:12_3-x.y","newestTitle":"Hello world"})");
    // The last case is an id that is present but empty, which is refused; the record below that
    // has no id at all is accepted.
    for (const std::string& bad :
         {std::string("a b"), std::string("é"), std::string(129, 'x'), std::string()}) {
        a.newest_id = bad;
        auto refused = normalize_attention(a);
        ASSERT_FALSE(refused.ok()) << bad;
        EXPECT_EQ(refused.error(), "invalid handoff id");
    }
    a.newest_id = std::string(128, 'x');
    EXPECT_TRUE(normalize_attention(a).ok());
    Attention zero;
    EXPECT_EQ(attention_to_json(*normalize_attention(zero)), R"({"count":0})");
}

// A text is dropped whole when it is null, has an unknown key, is not valid UTF-8 or is longer
// than 2048 bytes.
TEST(ReadActionTextTest, DropsUnreadableTexts) {
    const std::string ok = R"({"version":1,"sessionNonce":"n","generation":1,"action":"show"})";
    EXPECT_TRUE(read_action_text(ok.c_str()).has_value());
    EXPECT_FALSE(read_action_text(nullptr).has_value());
    EXPECT_FALSE(read_action_text(R"({"version":1,"sessionNonce":"n","generation":1,"action":"show","x":1})")
                     .has_value());
    EXPECT_FALSE(
        read_action_text("{\"version\":1,\"sessionNonce\":\"\xff\",\"generation\":1,\"action\":\"show\"}")
            .has_value());
    std::string padded = ok;
    // Spaces before the closing brace keep the JSON valid, so only the length changes: 2048 bytes
    // pass and 2049 fail.
    padded.insert(padded.size() - 1, std::string(2048 - ok.size(), ' '));
    ASSERT_EQ(padded.size(), 2048U);
    EXPECT_TRUE(read_action_text(padded.c_str()).has_value());
    padded.insert(padded.size() - 1, " ");
    EXPECT_FALSE(read_action_text(padded.c_str()).has_value());
}

// The header and the ids are judged separately. Show and Refresh must carry no id; Open and
// Complete need both, neither empty nor over length.
TEST(ActionChecksTest, HeaderAndIdsByKind) {
    NativeAction a;
    a.version = 1;
    a.session_nonce = "n";
    EXPECT_TRUE(action_header_usable(a));
    a.version = 2;
    EXPECT_FALSE(action_header_usable(a));
    a.version = 1;
    a.session_nonce = std::string(97, 'n');
    EXPECT_FALSE(action_header_usable(a));

    struct Case {
        NativeActionKind kind;
        std::optional<std::string> note;
        std::optional<std::string> task;
        bool ok;
    };
    const Case cases[] = {
        {NativeActionKind::Show, std::nullopt, std::nullopt, true},
        {NativeActionKind::Show, "n", std::nullopt, false},
        {NativeActionKind::Refresh, std::nullopt, "t", false},
        {NativeActionKind::Refresh, std::nullopt, std::nullopt, true},
        {NativeActionKind::Open, "n", "t", true},
        {NativeActionKind::Open, "n", std::nullopt, false},
        {NativeActionKind::Complete, "", "t", false},
        {NativeActionKind::Complete, "n", std::string(161, 't'), false},
    };
    // The nonce is still the 97-character one from above; action_ids_usable does not look at the
    // header.
    for (const auto& c : cases) {
        a.action = c.kind;
        a.note_id = c.note;
        a.task_id = c.task;
        EXPECT_EQ(action_ids_usable(a), c.ok) << native_action_kind_name(c.kind);
    }
}

// The left-middle anchor needs no edge or height, while custom needs both. A height out of range
// is clamped, 1.7 to 1.0 and -2 to 0.0, and a blank screen name is omitted. An unknown key, edge
// or anchor, or a control character in the name, drops the whole text.
TEST(ReadAnchorTextTest, ChecksAndNormalisesDrops) {
    struct Case {
        const char* in;
        const char* out;  // null: dropped
    };
    const Case cases[] = {
        {R"({"anchor":"left-middle"})", R"({"anchor":"left-middle"})"},
        {R"({"anchor":"custom","anchorEdge":"left"})", nullptr},
        {R"({"anchor":"custom","anchorY":0.5})", nullptr},
        {R"({"anchor":"custom","anchorEdge":"left","anchorY":1.7})",
         R"({"anchor":"custom","anchorEdge":"left","anchorY":1.0})"},
        {R"({"anchor":"custom","anchorEdge":"left","anchorY":-2,"anchorScreen":"   "})",
         R"({"anchor":"custom","anchorEdge":"left","anchorY":0.0})"},
        {R"({"anchor":"left-middle","anchorScreen":"  Wide  ","enabled":false})",
         R"({"anchor":"left-middle","anchorScreen":"Wide","enabled":false})"},
        {R"({"anchor":"middle"})", nullptr},
        {R"({"anchor":"custom","anchorEdge":"top","anchorY":0.5})", nullptr},
        {R"({"anchor":"left-middle","anchorScreen":"a\nb"})", nullptr},
        {R"({"anchor":"left-middle","extra":1})", nullptr},
        {"not json", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const auto d = read_anchor_text(c.in);
        if (!c.out) {
            EXPECT_FALSE(d.has_value());
            continue;
        }
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(anchor_drop_to_json(*d), c.out);
    }
    EXPECT_FALSE(read_anchor_text(nullptr).has_value());
    std::string big = R"({"anchor":"left-middle"})";
    // Pads to 1025 bytes inside the object, one over the limit. Erasing the last space before the
    // brace gives 1024, which passes.
    big.insert(big.size() - 1, std::string(1025 - big.size(), ' '));
    EXPECT_FALSE(read_anchor_text(big.c_str()).has_value());
    big.erase(big.size() - 2, 1);
    EXPECT_TRUE(read_anchor_text(big.c_str()).has_value());
}

}  // namespace
}  // namespace pb::mac_notch
