/*
 * Pins down how the wire records are read from JSON and written back, by exact bytes and exact
 * error texts. Most tests are tables handed to expect_cases, which uses reread to decode a text as
 * one record type and encode the result again. Accepted input comes back in a normal form: members
 * in declared order, unset optionals left out, defaults filled in. A refusal comes back as the
 * reader's message behind a prefix, so one column covers both outcomes. The remaining checks call
 * the callback parsers, the writers and the enumeration helpers directly.
 */
#include "src/mac_notch/wire.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/json/record.hpp"

namespace pb::mac_notch {
namespace {

// Reads `text` as T and writes it again; the error text when it does not read.
template <class T>
std::string reread(std::string_view text) {
    auto value = json::decode_text<T>(text);
    // A written record starts with a brace, so the prefix keeps a refusal from being mistaken for
    // one. error() is read only after ok() has said no.
    return value.ok() ? json::encode_text(*value) : "error: " + value.error();
}

struct Case {
    std::string input;
    std::string output;  // the written record, or "error: " and the reader's text
};

// A mismatch does not stop the loop, so one run shows every failing row. Rows have no names; the
// input is printed in their place.
template <class T>
void expect_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(reread<T>(c.input), c.output) << c.input;
}

// Already in normal form, with members in declared order and no optional ones, so it can serve
// both as input and as expected output.
const std::string kTask =
    R"({"noteId":"n1","taskId":"t1","text":"할 일","noteTitle":"노트","state":"todo","statusLabel":"할 일"})";
const std::string kCounts = R"({"todo":1,"inProgress":0,"retrying":0,"completed":0,"ended":0})";

// A snapshot in wire order with the given task list and counts.
std::string snapshot_text(const std::string& active = "[" + kTask + "]", const std::string& counts = kCounts,
                          const std::string& extra = "") {
    // `active` and `counts` are pasted in as raw JSON, which lets a test put a wrong shape in
    // their place. `extra` lands between the last member and the closing brace, so it has to bring
    // its own leading comma, as in `,"extra":1`.
    return R"({"version":1,"sessionNonce":"nonce","generation":7,"asOf":1765843200000,"dayKey":"2026-12-16",)"
           R"("dateLabel":"12월 16일","accentColor":"#3366ff","counts":)" +
           counts + R"(,"activeTasks":)" + active + R"(,"completedTasks":[])" + extra + "}";
}

// Three spellings of one snapshot lead to the same bytes: the normal form itself, an object with
// its members shuffled at each level, and nested arrays.
TEST(WireSnapshot, ReadsAndWritesInMemberOrder) {
    const std::string text = snapshot_text();
    EXPECT_EQ(reread<Snapshot>(text), text);

    // Any member order reads; writing restores the declared order.
    const std::string shuffled =
        R"({"completedTasks":[],"activeTasks":[{"statusLabel":"할 일","state":"todo","noteTitle":"노트",)"
        R"("text":"할 일","taskId":"t1","noteId":"n1"}],"counts":{"ended":0,"completed":0,"retrying":0,)"
        R"("inProgress":0,"todo":1},"accentColor":"#3366ff","dateLabel":"12월 16일","dayKey":"2026-12-16",)"
        R"("asOf":1765843200000,"generation":7,"sessionNonce":"nonce","version":1})";
    EXPECT_EQ(reread<Snapshot>(shuffled), text);

    // The array forms, members in declared order.
    const std::string as_array =
        R"([1,"nonce",7,1765843200000,"2026-12-16","12월 16일","#3366ff",[1,0,0,0,0],)"
        R"([["n1","t1","할 일","노트",{"todo":null},"할 일",null,null]],[]])";
    EXPECT_EQ(reread<Snapshot>(as_array), text);
}

// An explicit null counts as absent and is not written back. Members that are present are written
// after the required ones, in declared order, wherever they stood in the input.
TEST(WireSnapshot, OptionalTaskMembers) {
    expect_cases<TaskItem>({
        {R"({"noteId":"n","taskId":"t","text":"x","noteTitle":"y","state":"completed","statusLabel":"s",)"
         R"("dueTime":null,"completedAt":null})",
         R"({"noteId":"n","taskId":"t","text":"x","noteTitle":"y","state":"completed","statusLabel":"s"})"},
        {R"({"completedAt":1765843200000,"dueTime":"09:30","noteId":"n","taskId":"t","text":"x","noteTitle":"y",)"
         R"("state":"in_progress","statusLabel":"s"})",
         R"({"noteId":"n","taskId":"t","text":"x","noteTitle":"y","state":"in_progress","statusLabel":"s",)"
         R"("dueTime":"09:30","completedAt":1765843200000})"},
    });
}

// A bad value is reported ahead of missing members: `{"version":256}` names the 256 although nine
// members are absent. Missing members are noticed when the object ends, and the first in declared
// order is named. With `dayKey`, `dateLabel` and `counts` all absent, the message says `dayKey`.
TEST(WireSnapshot, Refusals) {
    // Opens a task and stops after a comma, just before `state`, so a row supplies the remaining
    // members and the closing brace.
    const std::string task_prefix = R"({"noteId":"n","taskId":"t","text":"x","noteTitle":"y",)";
    // Integers fail in two ways. One outside the range is an invalid value, such as 256 for u8 (0
    // to 255) or 65536 for u16 (0 to 65535); a number with a fraction, such as 5.0, is an invalid
    // type even when it is whole. The row with 18446744073709551615 fails on `asOf`, which shows
    // that `generation` took the largest u64. Arrays that are too short name the length needed;
    // the one with eleven elements is told to have fewer.
    expect_cases<Snapshot>({
        {snapshot_text("[" + kTask + "]", kCounts, R"(,"extra":1)"),
         "error: unknown field `extra`, expected one of `version`, `sessionNonce`, `generation`, `asOf`, "
         "`dayKey`, `dateLabel`, `accentColor`, `counts`, `activeTasks`, `completedTasks`"},
        {snapshot_text("[" + kTask + "]", kCounts, R"(,"generation":8)"),
         "error: duplicate field `generation`"},
        {R"({"version":1,"sessionNonce":"n","generation":1,"asOf":1,"accentColor":"#000000"})",
         "error: missing field `dayKey`"},
        {"{}", "error: missing field `version`"},
        {R"({"version":256})", "error: invalid value: integer `256`, expected u8"},
        {R"({"version":-1})", "error: invalid value: integer `-1`, expected u8"},
        {R"({"generation":5.0})", "error: invalid type: floating point `5.0`, expected u64"},
        {R"({"generation":-1})", "error: invalid value: integer `-1`, expected u64"},
        {R"({"generation":18446744073709551615,"asOf":"1"})",
         R"(error: invalid type: string "1", expected u64)"},
        {R"({"sessionNonce":null})", "error: invalid type: null, expected a string"},
        {R"({"sessionNonce":7})", "error: invalid type: integer `7`, expected a string"},
        {R"({"dateLabel":false})", "error: invalid type: boolean `false`, expected a string"},
        {R"({"activeTasks":null})", "error: invalid type: null, expected a sequence"},
        {R"({"activeTasks":{}})", "error: invalid type: map, expected a sequence"},
        {R"({"counts":[]})", "error: invalid length 0, expected struct TaskCounts with 5 elements"},
        {R"({"counts":null})", "error: invalid type: null, expected struct TaskCounts"},
        {snapshot_text("[]", R"({"todo":65536,"inProgress":0,"retrying":0,"completed":0,"ended":0})"),
         "error: invalid value: integer `65536`, expected u16"},
        {snapshot_text("[]", R"({"todo":0,"inProgress":0,"retrying":0,"completed":0})"),
         "error: missing field `ended`"},
        {snapshot_text("[]", R"({"todo":0,"total":0})"),
         "error: unknown field `total`, expected one of `todo`, `inProgress`, `retrying`, `completed`, "
         "`ended`"},
        {snapshot_text("[]", "[0,0,0,0]"),
         "error: invalid length 4, expected struct TaskCounts with 5 elements"},
        // One bad task refuses the whole snapshot.
        {snapshot_text("[" + kTask + "," + task_prefix + R"("state":"Completed","statusLabel":"s"}])"),
         "error: unknown variant `Completed`, expected one of `todo`, `in_progress`, `retrying`, "
         "`completed`, "
         "`failure`, `abandoned`"},
        {snapshot_text("[" + task_prefix + R"("state":{"todo":1},"statusLabel":"s"}])"),
         "error: invalid type: integer `1`, expected unit variant"},
        {snapshot_text("[" + task_prefix + R"("state":"todo","statusLabel":"s","completedAt":1.5}])"),
         "error: invalid type: floating point `1.5`, expected u64"},
        {snapshot_text("[" + task_prefix + R"("state":"todo","statusLabel":"s","dueTime":930}])"),
         "error: invalid type: integer `930`, expected a string"},
        {snapshot_text("[" + task_prefix + R"("state":"todo"}])"), "error: missing field `statusLabel`"},
        {snapshot_text("[" + task_prefix + R"("state":"todo","statusLabel":"s","done":true}])"),
         "error: unknown field `done`, expected one of `noteId`, `taskId`, `text`, `noteTitle`, `state`, "
         "`statusLabel`, `dueTime`, `completedAt`"},
        {snapshot_text(R"([["n","t","x","y","todo","s",null]])"),
         "error: invalid length 7, expected struct TaskItem with 8 elements"},
        // The array form of the snapshot itself.
        {R"([1,"n",7,1,"2026-12-16","l","#000000",[0,0,0,0,0],[]])",
         "error: invalid length 9, expected struct Snapshot with 10 elements"},
        {R"([1,"n",7,1,"2026-12-16","l","#000000",[0,0,0,0,0],[],[],null])",
         "error: invalid length 11, expected fewer elements in array"},
        {R"("snapshot")", R"(error: invalid type: string "snapshot", expected struct Snapshot)"},
    });
}

TEST(WireSnapshot, EscapesOnlyWhatJsonNeeds) {
    // The members left unset here, such as `generation` and `date_label`, are still written, as 0
    // and as an empty string. Only optional members are left out.
    Snapshot s;
    s.version = 1;
    s.session_nonce = "n";
    s.day_key = "2026-12-16";
    s.accent_color = "#000000";
    TaskItem t;
    // JSON allows a slash to be escaped but does not ask for it; the writer leaves it plain.
    t.note_id = "a/b";
    t.text = "\"회의\" 준비\\\n\x01\u2028";
    t.state = TaskState::Retrying;
    s.active_tasks.push_back(t);
    // The expected text is spliced from three literals. In the raw ones a backslash stays a
    // backslash, as the escapes need; U+2028 has to be the character itself, so it sits in an
    // ordinary literal between them.
    EXPECT_EQ(
        snapshot_to_json(s),
        R"({"version":1,"sessionNonce":"n","generation":0,"asOf":0,"dayKey":"2026-12-16","dateLabel":"",)"
        R"("accentColor":"#000000","counts":{"todo":0,"inProgress":0,"retrying":0,"completed":0,"ended":0},)"
        R"("activeTasks":[{"noteId":"a/b","taskId":"","text":"\"회의\" 준비\\\n\u0001)"
        "\u2028"
        R"(","noteTitle":"","state":"retrying","statusLabel":""}],"completedTasks":[]})");
}

TEST(WireAppearance, DefaultsArrayFormAndRefusals) {
    // What the writer adds when nothing after `opacity` was given. `anchorScreen` is missing from
    // it because it is optional with no default, so it is written only when set.
    const std::string defaults_tail =
        R"("anchor":"left-middle","anchorEdge":"left","anchorY":0.5,"follow":false})";
    // `edge`, `screen` and `opacity` are required and the rest may be left out, so the array form
    // takes three to eight elements: two are too few, nine too many, and four set `anchor` and
    // default the others. Null is accepted for the optional `anchorScreen` but refused for the
    // defaulted `anchor`. Integers read as doubles and are written with a fraction, so 7 becomes
    // 7.0.
    expect_cases<Appearance>({
        {R"({"edge":"left","screen":"any","opacity":0.8})",
         R"({"edge":"left","screen":"any","opacity":0.8,)" + defaults_tail},
        {R"({"opacity":1,"screen":"builtin","edge":"both","anchorScreen":null})",
         R"({"edge":"both","screen":"builtin","opacity":1.0,)" + defaults_tail},
        {R"({"edge":"right","screen":"external","opacity":0.4,"anchor":"custom","anchorEdge":"right","anchorY":0,)"
         R"("anchorScreen":"Office Monitor 27","follow":true})",
         R"({"edge":"right","screen":"external","opacity":0.4,"anchor":"custom","anchorEdge":"right",)"
         R"("anchorY":0.0,"anchorScreen":"Office Monitor 27","follow":true})"},
        // The reader takes any text; the command checks the values.
        {R"({"edge":"diagonal","screen":"","opacity":7})",
         R"({"edge":"diagonal","screen":"","opacity":7.0,)" + defaults_tail},
        {R"(["left","any",0.5])", R"({"edge":"left","screen":"any","opacity":0.5,)" + defaults_tail},
        {R"(["left","any",0.5,"edge"])",
         R"({"edge":"left","screen":"any","opacity":0.5,"anchor":"edge","anchorEdge":"left","anchorY":0.5,"follow":false})"},
        {R"(["left","any",0.5,"edge","right",1,"S",true])",
         R"({"edge":"left","screen":"any","opacity":0.5,"anchor":"edge","anchorEdge":"right","anchorY":1.0,)"
         R"("anchorScreen":"S","follow":true})"},
        {R"(["left","any"])", "error: invalid length 2, expected struct Appearance with 8 elements"},
        {R"(["left","any",0.5,"edge","right",1,"S",true,0])",
         "error: invalid length 9, expected fewer elements in array"},
        {R"({"edge":"left","screen":"any"})", "error: missing field `opacity`"},
        {R"({"edge":"left","screen":"any","opacity":"1"})",
         R"(error: invalid type: string "1", expected f64)"},
        {R"({"edge":"left","screen":"any","opacity":null})", "error: invalid type: null, expected f64"},
        {R"({"edge":"left","screen":"any","opacity":1,"anchor":null})",
         "error: invalid type: null, expected a string"},
        {R"({"edge":"left","screen":"any","opacity":1,"follow":"true"})",
         R"(error: invalid type: string "true", expected a boolean)"},
        {R"({"edge":"left","screen":"any","opacity":1,"anchorX":1})",
         "error: unknown field `anchorX`, expected one of `edge`, `screen`, `opacity`, `anchor`, "
         "`anchorEdge`, "
         "`anchorY`, `anchorScreen`, `follow`"},
        {R"({"edge":"left","edge":"right","screen":"any","opacity":1})", "error: duplicate field `edge`"},
    });
}

// `count` is the one required member. The three texts are optional, and null reads the same as
// leaving them out.
TEST(WireAttention, Cases) {
    // In the array form all four places must be filled, so `[2]` is refused although the object
    // `{"count":2}` would do. That differs from Appearance, whose defaulted tail may be cut off.
    expect_cases<Attention>({
        {R"({"count":3})", R"({"count":3})"},
        {R"({"newestTitle":"제목","count":1,"newestId":null})", R"({"count":1,"newestTitle":"제목"})"},
        {R"([2,"id","t","f"])", R"({"count":2,"newestId":"id","newestTitle":"t","newestFrom":"f"})"},
        {R"({"count":65536})", "error: invalid value: integer `65536`, expected u16"},
        {R"({"count":1.0})", "error: invalid type: floating point `1.0`, expected u16"},
        {R"({"newestId":"x"})", "error: missing field `count`"},
        {R"({"count":1,"newestFrom":5})", "error: invalid type: integer `5`, expected a string"},
        {R"([2])", "error: invalid length 1, expected struct Attention with 4 elements"},
        // "-0" has neither fraction nor exponent: an integer, zero.
        {R"({"count":-0})", R"({"count":0})"},
    });
    // Integers beyond 64 bits read as floats.
    EXPECT_EQ(json::decode_text<Attention>(R"({"count":18446744073709551616})").error(),
              "invalid type: floating point `18446744073709552000.0`, expected u16");
}

TEST(WireNativeAction, Cases) {
    // Ends in a comma, ready for `action`. Because it is in written order, the same text can begin
    // both an input and its expected output.
    const std::string head = R"({"version":1,"sessionNonce":"n","generation":4,)";
    // `action` may be a string or a map with a single key whose value is null; a payload of 1 or a
    // second key is refused. Names match by exact case, so "Open" is unknown. The array form needs
    // all six elements, with null standing for an id that is not there.
    expect_cases<NativeAction>({
        {head + R"("action":"refresh"})", head + R"("action":"refresh"})"},
        {R"({"taskId":"b","noteId":"a","action":"complete","generation":4,"sessionNonce":"n","version":1})",
         head + R"("action":"complete","noteId":"a","taskId":"b"})"},
        {head + R"("action":{"show":null}})", head + R"("action":"show"})"},
        {R"([1,"n",4,"open","a","b"])", head + R"("action":"open","noteId":"a","taskId":"b"})"},
        {R"([1,"n",4,"show",null,null])", head + R"("action":"show"})"},
        {head + R"("action":"Open"})",
         "error: unknown variant `Open`, expected one of `open`, `complete`, `refresh`, `show`"},
        {head + R"("action":"close"})",
         "error: unknown variant `close`, expected one of `open`, `complete`, `refresh`, `show`"},
        {head + R"("action":{"show":1}})", "error: invalid type: integer `1`, expected unit variant"},
        {head + R"("action":{"show":null,"open":null}})",
         "error: invalid value: map, expected map with a single key"},
        {head + R"("action":1})", "error: invalid type: integer `1`, expected string or map"},
        {R"({"version":1,"sessionNonce":"n","generation":4})", "error: missing field `action`"},
        {R"({"version":2.0,"sessionNonce":"n","generation":4,"action":"show"})",
         "error: invalid type: floating point `2.0`, expected u8"},
        {head + R"("action":"show","extra":null})",
         "error: unknown field `extra`, expected one of `version`, `sessionNonce`, `generation`, `action`, "
         "`noteId`, `taskId`"},
        {R"([1,"n",4,"show"])", "error: invalid length 4, expected struct NativeAction with 6 elements"},
    });
}

// These texts go through parse_native_action and not the generic decoder, so this covers what may
// surround the record.
TEST(WireNativeAction, CallbackTextMustBeOneValue) {
    const std::string text = R"({"version":1,"sessionNonce":"n","generation":4,"action":"show"})";
    EXPECT_TRUE(parse_native_action(text).ok());
    // Whitespace around the value is allowed. The lines after this one show that a stray letter, a
    // second record or an empty text is not.
    EXPECT_TRUE(parse_native_action(" " + text + "\n").ok());
    EXPECT_FALSE(parse_native_action(text + "x").ok());
    EXPECT_FALSE(parse_native_action(text + text).ok());
    EXPECT_FALSE(parse_native_action("").ok());
    // The nonce contains a literal tab character. JSON requires control characters inside a string
    // to be escaped, so the text is refused although its members are complete.
    EXPECT_FALSE(
        parse_native_action(R"({"version":1,"sessionNonce":"a	b","generation":4,"action":"show"})").ok());
}

// `anchor` is the one required member, and the others have no defaults, unlike in Appearance: what
// was not sent is not written. This keeps `enabled` set to false distinct from `enabled` not
// mentioned.
TEST(WireAnchorDrop, Cases) {
    // The second row gives the members in reverse and gets them back in declared order. The array
    // form needs all seven places, so `["custom"]` is refused while five nulls around a false are
    // fine. A number does not pass for a boolean, nor a string for a double.
    expect_cases<AnchorDrop>({
        {R"({"anchor":"left-middle"})", R"({"anchor":"left-middle"})"},
        {R"({"openSettings":true,"enabled":false,"follow":true,"anchorScreen":"S","anchorY":0.25,)"
         R"("anchorEdge":"right","anchor":"custom"})",
         R"({"anchor":"custom","anchorEdge":"right","anchorY":0.25,"anchorScreen":"S","follow":true,)"
         R"("enabled":false,"openSettings":true})"},
        {R"({"anchor":"edge","anchorY":1})", R"({"anchor":"edge","anchorY":1.0})"},
        {R"(["custom",null,null,null,null,false,null])", R"({"anchor":"custom","enabled":false})"},
        {R"(["custom"])", "error: invalid length 1, expected struct AnchorDrop with 7 elements"},
        {R"({"anchorY":0.5})", "error: missing field `anchor`"},
        {R"({"anchor":"edge","anchorY":"0.5"})", R"(error: invalid type: string "0.5", expected f64)"},
        {R"({"anchor":"edge","enabled":0})", "error: invalid type: integer `0`, expected a boolean"},
        {R"({"anchor":"edge","anchor":"edge"})", "error: duplicate field `anchor`"},
    });
    // On a refusal value_or supplies a default-made record, so the comparison fails in the
    // ordinary way and no missing value is touched.
    EXPECT_EQ(parse_anchor_drop(R"({"anchor":"left-middle"})").value_or(AnchorDrop{}).anchor, "left-middle");
}

TEST(WireCapability, WrittenBytes) {
    // The first check pins the values a fresh record starts with, including the limit of 5 visible
    // tasks.
    NotchCapability capability;
    EXPECT_EQ(capability_to_json(capability),
              R"({"supported":true,"physicalNotch":false,"maxVisibleTasks":5,"handoffAttention":true})");
    capability.physical_notch = true;
    // `reason` is optional: the bytes above have no trace of it, and once set it comes last.
    capability.reason = "r";
    EXPECT_EQ(
        capability_to_json(capability),
        R"({"supported":true,"physicalNotch":true,"maxVisibleTasks":5,"handoffAttention":true,"reason":"r"})");
}

TEST(WireEnums, NamesAndUnfinishedStates) {
    struct StateCase {
        TaskState state;
        const char* name;
        bool unfinished;
    };
    const StateCase cases[] = {
        {TaskState::Todo, "todo", true},         {TaskState::InProgress, "in_progress", true},
        {TaskState::Retrying, "retrying", true}, {TaskState::Completed, "completed", false},
        {TaskState::Failure, "failure", false},  {TaskState::Abandoned, "abandoned", false},
    };
    // The names are the exact strings that the reader accepts for `state`, so a change here would
    // also change which snapshots can be read.
    for (const auto& c : cases) {
        EXPECT_EQ(task_state_name(c.state), c.name);
        EXPECT_EQ(is_unfinished(c.state), c.unfinished) << c.name;
    }
    EXPECT_EQ(native_action_kind_name(NativeActionKind::Refresh), "refresh");
}

}  // namespace
}  // namespace pb::mac_notch
