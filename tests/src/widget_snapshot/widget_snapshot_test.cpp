/*
 * Checks the path of a widget snapshot from JSON to the native store: the envelope checks, the
 * compact text with sorted keys, the size limit, the single lock around store calls and the
 * reading of the store's reply. Most tests install function pointers to a fake store that records
 * each text and answers what the test set; the last group runs against disk-backed containers in a
 * temporary directory. The fakes are process-wide objects, so the fixture resets the fake store
 * before each test. Refusals are compared by their exact texts, because the order of the checks
 * decides which text a caller sees.
 */
#include "src/widget_snapshot/widget_snapshot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/async.hpp"
#include "core/files.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "platform/foundation/app_groups.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/foundation/widget_reload.hpp"
#include "support/temp_dir.hpp"

namespace pb::widget_snapshot {
namespace {

// A stand-in native store: records what it was given and answers what the
// test set, and notices calls that overlap.
struct FakeStore {
    // Guards received, clears and the reply while calls run. Tests also set the reply and the
    // flags directly, which is sound only between calls, when no thread is inside the store.
    std::mutex mutex;
    std::vector<std::string> received;
    int clears = 0;
    std::string reply = R"({"ok":true})";
    bool null_reply = false;
    bool fail = false;  // the stand-in ends abnormally
    // Number of calls now in the store. Each call adds one on entry, and finding a value other
    // than 0 there means that another call had not left yet.
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> unguarded{false};  // a call came without the bridge lock held
};

// Allocated once and not deleted, so it stays valid for the whole process, as do the mutex and the
// reply text that store calls use.
FakeStore& fake() {
    static FakeStore* store = new FakeStore;
    return *store;
}

// Whether another thread finds the bridge lock taken: a call into the store
// made outside it could overlap another.
bool bridge_lock_held() {
    // The attempt runs on a new thread because the calling thread may own the lock itself, and
    // try_lock on a std::mutex one already owns is undefined. The answer only says that some
    // thread holds the lock, not which one; the overlapped flag covers a call that runs while
    // another thread is the holder.
    bool held = false;
    std::thread([&] {
        std::unique_lock lock(widget_bridge_lock(), std::try_to_lock);
        held = !lock.owns_lock();
    }).join();
    return held;
}

// Throws before it touches the inside count, so a failed call leaves that count at 0 for the next
// test. The returned pointer refers to the fake's own reply string and stays valid until a test
// assigns a new reply.
const char* fake_store(const char* json) {
    if (fake().fail) throw std::runtime_error("store crashed");
    if (fake().inside.fetch_add(1) != 0) fake().overlapped = true;
    if (!bridge_lock_held()) fake().unguarded = true;
    const char* out;
    {
        std::lock_guard lock(fake().mutex);
        fake().received.emplace_back(json);
        out = fake().null_reply ? nullptr : fake().reply.c_str();
    }
    fake().inside.fetch_sub(1);
    return out;
}

// Does the same checks as fake_store, and counts the call only after it has got past the failure
// switch, so clears holds completed calls.
void fake_clear() {
    if (fake().fail) throw std::runtime_error("clear crashed");
    if (fake().inside.fetch_add(1) != 0) fake().overlapped = true;
    if (!bridge_lock_held()) fake().unguarded = true;
    fake().inside.fetch_sub(1);
    std::lock_guard lock(fake().mutex);
    ++fake().clears;
}

// Installs the fake store for each test and takes it out again afterwards. The inside count is not
// reset, since every call that raises it also lowers it.
class WithFakeStore : public ::testing::Test {
protected:
    void SetUp() override {
        auto& f = fake();
        std::lock_guard lock(f.mutex);
        f.received.clear();
        f.clears = 0;
        f.reply = R"({"ok":true})";
        f.null_reply = false;
        f.fail = false;
        f.overlapped = false;
        f.unguarded = false;
        set_native_widget_store({&fake_store, &fake_clear});
    }
    void TearDown() override { set_native_widget_store({}); }

    // Takes the whole host path through the parsed-document overload. The text must be valid JSON,
    // as the checks under test start from a parsed root.
    static Result<WidgetStoreAnswer> set_snapshot(std::string_view text) {
        auto doc = json::Document::parse(text);
        EXPECT_TRUE(doc.ok()) << text;
        return widget_set_snapshot(doc->root());
    }
    // Turns success into "<ok>" so that a table can hold both outcomes as text. An empty string is
    // a real error text here, not success: the store can refuse with an empty message.
    static std::string error_of(std::string_view text) {
        auto result = set_snapshot(text);
        return result.ok() ? std::string("<ok>") : result.error();
    }
    // Calls the storing step directly, without the envelope checks, so a test can reach the reply
    // handling and the NUL check with text that is no valid snapshot.
    static std::string stored_error(std::string_view text) {
        auto result = store_widget_snapshot_blocking(text);
        return result.ok() ? std::string("<ok>") : result.error();
    }
};

// A valid snapshot whose "deepLink" is `size` bytes long.
std::string with_deep_link_of_size(std::size_t size) {
    return R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://)" +
           std::string(size - 13, 'a') + "\"}";
}

constexpr std::string_view kValid =
    R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://calendar"})";

TEST_F(WithFakeStore, EnvelopeChecksInOrderWithTheirTexts) {
    // The checks run in a fixed order: object, version, dayKey present, dayKey shape, blocks,
    // deepLink. A text with several faults gets the message of the first. The version must be
    // written as the integer 1, so 1.0 and 1e0 are refused although they are equal in value. The
    // day's digits must be ASCII, and the link's prefix is matched with its case.
    const std::pair<const char*, const char*> cases[] = {
        {"[]", "snapshot must be a JSON object"},
        {"\"x\"", "snapshot must be a JSON object"},
        {"null", "snapshot must be a JSON object"},
        // Each case fails its own check and every later one.
        {R"({"dayKey":5,"blocks":1})", "unsupported snapshot version"},
        {R"({"version":1.0,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://x"})",
         "unsupported snapshot version"},
        {R"({"version":1e0,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://x"})",
         "unsupported snapshot version"},
        {R"({"version":"1"})", "unsupported snapshot version"},
        {R"({"version":true})", "unsupported snapshot version"},
        {R"({"version":2})", "unsupported snapshot version"},
        {R"({"version":1,"blocks":1})", "snapshot.dayKey is required"},
        {R"({"version":1,"dayKey":null})", "snapshot.dayKey is required"},
        {R"({"version":1,"dayKey":20260910})", "snapshot.dayKey is required"},
        {R"({"version":1,"dayKey":"2026-9-10","blocks":1})", "snapshot.dayKey must be YYYY-MM-DD"},
        {R"({"version":1,"dayKey":"2026/09/10"})", "snapshot.dayKey must be YYYY-MM-DD"},
        {R"({"version":1,"dayKey":"2026-09-10 "})", "snapshot.dayKey must be YYYY-MM-DD"},
        {R"({"version":1,"dayKey":"２026-09-10"})", "snapshot.dayKey must be YYYY-MM-DD"},
        {R"({"version":1,"dayKey":"2026-09-10","deepLink":"bad"})", "snapshot.blocks must be an array"},
        {R"({"version":1,"dayKey":"2026-09-10","blocks":{}})", "snapshot.blocks must be an array"},
        {R"({"version":1,"dayKey":"2026-09-10","blocks":[]})",
         "snapshot.deepLink must be a bounded plumeboard:// URL"},
        {R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":7})",
         "snapshot.deepLink must be a bounded plumeboard:// URL"},
        {R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard:/"})",
         "snapshot.deepLink must be a bounded plumeboard:// URL"},
        {R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"Plumeboard://x"})",
         "snapshot.deepLink must be a bounded plumeboard:// URL"},
        {R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://a\u2028"})",
         "snapshot.deepLink must be a bounded plumeboard:// URL"},
        {R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://a\u0085"})",
         "snapshot.deepLink must be a bounded plumeboard:// URL"},
        {R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://a\tb"})",
         "snapshot.deepLink must be a bounded plumeboard:// URL"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error_of(text), message);
    }
    // One byte over the limit is refused and exactly 2048 bytes pass. The check for an empty store
    // stands between the two, because the passing text is the first one to be stored.
    EXPECT_EQ(error_of(with_deep_link_of_size(2049)),
              "snapshot.deepLink must be a bounded plumeboard:// URL");
    EXPECT_TRUE(fake().received.empty());
    EXPECT_EQ(error_of(with_deep_link_of_size(2048)), "<ok>");
}

// A section's link is opened by a tap on its widget as it is stored, so it
// follows the snapshot's own link rule; a section or a link the widgets
// would not read (no object, no text, empty) falls back to its own link.
TEST_F(WithFakeStore, SectionLinksFollowTheSnapshotsLinkRule) {
    // Puts section members after a valid snapshot link. The argument is a bare list of members
    // without outer braces, and must not be empty because a comma comes before it.
    auto with = [](const std::string& sections) {
        return R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://x",)" + sections +
               "}";
    };
    // A link has to begin with the exact prefix. A leading space, another case or the prefix
    // further along in the text does not count, and a line separator after a good prefix is
    // refused too.
    const char* refused[] = {
        "file:///etc/passwd",
        "http://example.org/",
        "https://example.org/",
        "ssh://h/x",
        "mailto:a@example.org",
        "javascript:alert(1)",
        "--foo",
        "-",
        "plumeboard:/x",
        "Plumeboard://x",
        "plumeboard://a\u2028b",
        " plumeboard://x",
        "relative/path?x=1",
        "//example.org/plumeboard://",
    };
    for (const char* section : {"dashboard", "calendar", "todayNote"}) {
        for (const char* link : refused) {
            SCOPED_TRACE(std::string(section) + " " + link);
            // string_literal() quotes and escapes the link, so the separator character reaches the
            // check as part of the link and does not break the JSON around it.
            const std::string text = with("\"" + std::string(section) +
                                          "\":{\"noteId\":\"n\",\"monthKey\":\"2026-09\",\"deepLink\":" +
                                          json::string_literal(link) + "}");
            EXPECT_EQ(error_of(text),
                      "snapshot." + std::string(section) + ".deepLink must be a bounded plumeboard:// URL");
        }
        // The last of a repeated key is the one the stored text keeps.
        EXPECT_EQ(error_of(with("\"" + std::string(section) +
                                R"(":{"deepLink":"plumeboard://x","deepLink":"file:///x"})")),
                  "snapshot." + std::string(section) + ".deepLink must be a bounded plumeboard:// URL");
        // 13 bytes of prefix and 2036 letters make 2049 bytes, one more than the snapshot's own
        // link may have.
        EXPECT_EQ(error_of(with("\"" + std::string(section) + "\":{\"deepLink\":\"plumeboard://" +
                                std::string(2036, 'a') + "\"}")),
                  "snapshot." + std::string(section) + ".deepLink must be a bounded plumeboard:// URL");
    }
    // Checked after the snapshot's own link, in the widgets' reading order.
    EXPECT_EQ(error_of(R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"x",)"
                       R"("dashboard":{"deepLink":"file:///x"}})"),
              "snapshot.deepLink must be a bounded plumeboard:// URL");
    // Both links are bad and todayNote comes first in the text, yet calendar is named: the order
    // of the checks is fixed and does not follow the order of the keys.
    EXPECT_EQ(error_of(with(R"("todayNote":{"deepLink":"file:///a"},"calendar":{"deepLink":"file:///b"})")),
              "snapshot.calendar.deepLink must be a bounded plumeboard:// URL");
    EXPECT_TRUE(fake().received.empty());

    // These pass because the rule covers only a non-empty text link directly inside one of the
    // three named sections. Null, a number, an array or an empty text is not such a link, a
    // section that is no object is passed over, and neither other section names nor nested links
    // are looked at.
    const char* passing[] = {
        R"("dashboard":{"deepLink":"plumeboard://dashboard"},"calendar":{"deepLink":"plumeboard://calendar?view=calendar&day=2026-09-01"},"todayNote":{"deepLink":"plumeboard://note?id=n"})",
        R"("dashboard":{"deepLink":""},"calendar":{"deepLink":""},"todayNote":{"deepLink":""})",
        R"("dashboard":{"deepLink":null},"calendar":{"deepLink":7},"todayNote":{"deepLink":["file:///x"]})",
        R"("dashboard":{},"calendar":{"monthKey":"2026-09"},"todayNote":{"noteId":"n"})",
        R"("dashboard":"file:///x","calendar":["file:///x"],"todayNote":null)",
        R"("agenda":{"deepLink":"file:///x"},"other":{"deepLink":"file:///x"})",
        R"("dashboard":{"spotlight":[{"deepLink":"file:///x"}]})",
    };
    for (const char* sections : passing) {
        SCOPED_TRACE(sections);
        EXPECT_TRUE(set_snapshot(with(sections)).ok());
    }
    EXPECT_EQ(fake().received.size(), std::size(passing));
}

TEST_F(WithFakeStore, WhatPassesTheHost) {
    // The day is checked for its shape and not against a calendar, so month 13 and day 45 pass.
    // The items of blocks are not checked, and the bare prefix is enough for a link.
    const char* cases[] = {
        R"({"version":1,"dayKey":"2024-13-45","blocks":[],"deepLink":"plumeboard://"})",
        R"({"version":1,"dayKey":"0000-00-00","blocks":[1,"x",null],"deepLink":"plumeboard://note?id=a"})",
        // No generatedAtMs is checked here; the widgets skip such a snapshot.
        R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://x","generatedAtMs":"soon"})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(set_snapshot(text).ok());
    }
    EXPECT_EQ(fake().received.size(), 3u);
}

TEST_F(WithFakeStore, StoredTextIsCompactWithKeysSortedAtEveryLevel) {
    const std::string_view sent =
        R"({ "version" : 1, "deepLink" : "plumeboard://x", "dayKey" : "2026-09-10",)"
        R"( "blocks" : [ { "b" : 1, "a" : { "z" : 1.5, "y" : "\u0000" } } ], "generatedAtMs" : 1700000000000 })";
    // The sent text has spaces and unsorted keys at the top and inside blocks; the array keeps its
    // order while the keys of the objects in it are sorted. The NUL stays written as an escape, so
    // the stored text has no raw zero byte.
    auto answer = set_snapshot(sent);
    ASSERT_TRUE(answer.ok()) << answer.error();
    const std::string expected =
        R"({"blocks":[{"a":{"y":"\u0000","z":1.5},"b":1}],"dayKey":"2026-09-10","deepLink":"plumeboard://x",)"
        R"("generatedAtMs":1700000000000,"version":1})";
    ASSERT_EQ(fake().received.size(), 1u);
    EXPECT_EQ(fake().received[0], expected);
    // The reported size is that of the stored text, not of the longer text that was sent.
    EXPECT_EQ(answer->bytes, expected.size());
    EXPECT_EQ(to_json(*answer), "{\"ok\":true,\"bytes\":" + std::to_string(expected.size()) + "}");
}

// The text overload checks each text it is given: one sent again is stored
// again, one of the same length that differs or is refused is not taken for
// the one before it.
TEST_F(WithFakeStore, EachTextIsCheckedAndStoredAsItsOwnSortedText) {
    // The three texts have the same length and differ in one digit, so a length comparison could
    // not tell them apart: b has another day and refused has another version.
    const std::string a = R"({"version":1,"dayKey":"2026-09-10","deepLink":"plumeboard://a","blocks":[]})";
    const std::string b = R"({"version":1,"dayKey":"2026-09-11","deepLink":"plumeboard://a","blocks":[]})";
    const std::string refused =
        R"({"version":2,"dayKey":"2026-09-10","deepLink":"plumeboard://a","blocks":[]})";
    const std::string sorted_a =
        R"({"blocks":[],"dayKey":"2026-09-10","deepLink":"plumeboard://a","version":1})";
    const std::string sorted_b =
        R"({"blocks":[],"dayKey":"2026-09-11","deepLink":"plumeboard://a","version":1})";
    // Holds a reference to one of the strings above, not a copy. The loop relies on this when it
    // compares addresses to find which text a step sent.
    const struct {
        const std::string& sent;
        const char* error;  // null: stored
    } steps[] = {
        {a, nullptr}, {a, nullptr}, {b, nullptr}, {a, nullptr}, {refused, "unsupported snapshot version"},
        {a, nullptr}};
    std::vector<std::string> expected;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sent);
        // The explicit string_view selects the overload that takes JSON text and does its own
        // parsing.
        auto answer = widget_set_snapshot(std::string_view(step.sent));
        if (step.error) {
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(answer.error(), step.error);
            // A refused step adds nothing to the expected list, so the final comparison also shows
            // that it did not reach the store. Six steps leave five stored texts, in the order a,
            // a, b, a, a.
            continue;
        }
        ASSERT_TRUE(answer.ok()) << answer.error();
        expected.push_back(&step.sent == &b ? sorted_b : sorted_a);
        EXPECT_EQ(answer->bytes, expected.back().size());
    }
    EXPECT_EQ(fake().received, expected);
}

// Numbers beyond the reader's ranges pass the host: an integer beyond 64 bits
// is stored as its double, one beyond the double range as 1e400, so the widget
// reads each as the mismatch it was.
TEST_F(WithFakeStore, NumbersBeyondTheRangesAreStored) {
    // 18446744073709551616 is 2 to the power of 64, one more than an unsigned 64-bit integer can
    // hold, so it is stored in its double form. 1e400 lies above the largest double, about
    // 1.8e308, and keeps its own spelling with its sign.
    auto answer = set_snapshot(
        R"({"version":1,"deepLink":"plumeboard://x","dayKey":"2026-09-10","blocks":[],)"
        R"("dashboard":{"completed":18446744073709551616,"rate":-1e400,"total":-9223372036854775809},"x":1e400})");
    ASSERT_TRUE(answer.ok()) << answer.error();
    ASSERT_EQ(fake().received.size(), 1u);
    EXPECT_EQ(
        fake().received[0],
        R"({"blocks":[],"dashboard":{"completed":1.8446744073709552e19,"rate":-1e400,)"
        R"("total":-9.223372036854778e18},"dayKey":"2026-09-10","deepLink":"plumeboard://x","version":1,)"
        R"("x":1e400})");
    // The version must still be the integer 1.
    EXPECT_FALSE(set_snapshot(R"({"version":18446744073709551616,"deepLink":"plumeboard://x",)"
                              R"("dayKey":"2026-09-10","blocks":[]})")
                     .ok());
}

// A valid snapshot whose stored text is exactly `size` bytes.
std::string snapshot_of_size(std::size_t size) {
    // The keys are already sorted and there are no spaces, and the letter used as filler needs no
    // escape. The stored text is therefore byte for byte the one built here, and its size is known
    // beforehand. The size must not be smaller than head and tail together.
    const std::string head = R"({"blocks":[],"dayKey":"2026-09-10","deepLink":"plumeboard://x","pad":")";
    const std::string tail = R"(","version":1})";
    return head + std::string(size - head.size() - tail.size(), 'p') + tail;
}

TEST_F(WithFakeStore, TheLimitIsMeasuredOnTheStoredText) {
    auto exact = set_snapshot(snapshot_of_size(kMaxStoredBytes));
    ASSERT_TRUE(exact.ok()) << exact.error();
    EXPECT_EQ(exact->bytes, kMaxStoredBytes);
    EXPECT_EQ(error_of(snapshot_of_size(kMaxStoredBytes + 1)), "snapshot exceeds the 64 KB native limit");
    // Spaces the page sent do not count: the same content with padding fits.
    std::string spaced = snapshot_of_size(kMaxStoredBytes);
    // Adds 100 spaces after the opening brace. The sent text is now 100 bytes over the limit, but
    // the spaces are gone from the compact text that is measured.
    spaced.insert(1, 100, ' ');
    EXPECT_TRUE(set_snapshot(spaced).ok());
    // Only the exact and the spaced snapshot were stored; the one that was a byte too long was
    // refused before the store was called.
    EXPECT_EQ(fake().received.size(), 2u);
}

TEST_F(WithFakeStore, ReplyHandling) {
    // The text around the filler takes 20 bytes, 18 before it and 2 after it. With 4096 - 20
    // letters the reply is 4096 bytes long, the largest that is accepted.
    const std::string at_limit = R"({"ok":true,"pad":")" + std::string(4096 - 20, 'x') + "\"}";
    const std::string too_large = R"({"ok":true,"pad":")" + std::string(4097 - 20, 'x') + "\"}";
    ASSERT_EQ(at_limit.size(), 4096u);
    ASSERT_EQ(too_large.size(), 4097u);
    // Only the boolean true counts as success, so the text "true" is a failure. A refusal passes
    // on error.message when that is a text, even an empty one; every other shape gives the general
    // message. An error next to a true ok is ignored.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"ok":true})", "<ok>"},
        {R"({"error":{"message":"x"},"ok":true})", "<ok>"},
        {at_limit, "<ok>"},
        {too_large, "native widget store reply is too large"},
        {"{\"ok\":\"\xff\"}", "native widget store reply is not UTF-8"},
        {R"({"ok":false,"error":{"message":"app group container unavailable"}})",
         "app group container unavailable"},
        {R"({"ok":false,"error":{"message":""}})", ""},
        {R"({"ok":"true"})", "widget store failed"},
        {R"({"ok":false})", "widget store failed"},
        {R"({"ok":false,"error":"boom"})", "widget store failed"},
        {R"({"ok":false,"error":{"message":5}})", "widget store failed"},
        {R"(["ok"])", "widget store failed"},
    };
    for (const auto& [reply, expected] : cases) {
        SCOPED_TRACE(reply);
        fake().reply = reply;
        EXPECT_EQ(stored_error(kValid), expected);
    }
    fake().reply = "not json";
    // The expected text is built from the parser's own message, so this test fixes the prefix and
    // not the wording of the parser.
    EXPECT_EQ(stored_error(kValid),
              "invalid widget store reply: " + json::Document::parse("not json").error());
    fake().null_reply = true;
    EXPECT_EQ(stored_error(kValid), "native widget store returned no reply");
    // The same failure through the full path has the same text, so the host adds no prefix to an
    // error that the store step returns.
    EXPECT_EQ(error_of(kValid), "native widget store returned no reply");
}

TEST_F(WithFakeStore, ANulByteNeverReachesTheStore) {
    // The length is given because a string_view made from the literal alone would stop at the NUL:
    // 7 bytes of JSON and the zero byte make 8.
    EXPECT_EQ(stored_error(std::string_view("{\"a\":1}\0", 8)), "snapshot contains a NUL byte");
    EXPECT_TRUE(fake().received.empty());
}

TEST_F(WithFakeStore, CallsIntoTheStoreNeverOverlap) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Six threads make five rounds each, and every round stores and clears once, so the fake must
    // see 30 of both. Mixing the two kinds of call shows that they share one lock.
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 5; ++j) {
                if (!set_snapshot(kValid).ok()) ++failures;
                clear_widget_snapshot_blocking();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // Every call held the one lock, so none could overlap another.
    EXPECT_FALSE(fake().unguarded.load());
    EXPECT_FALSE(fake().overlapped.load());
    EXPECT_EQ(fake().received.size(), 30u);
    EXPECT_EQ(fake().clears, 30);
}

// A store that holds its first call until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Both flags are read and written under the mutex, and each change is followed by a notify. A
    // waiter tests its flag under the same mutex, so it cannot miss the change between the test
    // and the sleep.
    bool entered = false;
    bool open = false;
    std::atomic<int> calls{0};
};

Gate& gate() {
    static Gate* g = new Gate;
    return *g;
}

// Only the first call waits, as the counter was 0 for it. The wait lets go of the mutex, so the
// test can look at entered and set open while the call is held. Later calls that find the gate
// open return at once.
const char* gated_store(const char*) {
    std::unique_lock lock(gate().mutex);
    if (gate().calls.fetch_add(1) == 0) {
        gate().entered = true;
        gate().cv.notify_all();
        gate().cv.wait(lock, [] { return gate().open; });
    }
    return R"({"ok":true})";
}

TEST_F(WithFakeStore, WritesQueuedBehindASlowOneHoldNoThread) {
    set_native_widget_store({&gated_store, &fake_clear});
    auto& runtime = async::Runtime::shared();
    std::vector<std::thread> callers;
    std::atomic<int> failures{0};
    auto call = [&] {
        if (!set_snapshot(kValid).ok()) ++failures;
    };
    callers.emplace_back(call);
    {
        // The thread count is taken only after the first write is known to be inside the store.
        // Taken earlier, it could miss the thread that this write occupies, and the comparison
        // below would fail for the wrong reason.
        std::unique_lock lock(gate().mutex);
        gate().cv.wait(lock, [] { return gate().entered; });
    }
    // The slow write holds its thread from here on.
    const std::size_t threads_before = runtime.blocking_threads();
    // With one write held, these 100 must all wait. The loop below runs until the waiting count
    // shows all of them, as comparing the thread counts before that would prove nothing.
    for (int i = 0; i < 100; ++i) callers.emplace_back(call);
    while (widget_store_writes_waiting() < 100) std::this_thread::yield();
    // Equal counts mean that a waiting write has not taken a blocking thread of the runtime. If
    // each held one, the count would grow with the queue.
    EXPECT_EQ(runtime.blocking_threads(), threads_before);
    {
        std::lock_guard lock(gate().mutex);
        gate().open = true;
    }
    gate().cv.notify_all();
    for (auto& t : callers) t.join();
    EXPECT_EQ(failures.load(), 0);
    // The held write and the 100 behind it each reached the store once, and none was dropped or
    // merged with another.
    EXPECT_EQ(gate().calls.load(), 101);
    EXPECT_EQ(widget_store_writes_waiting(), 0u);
}

TEST_F(WithFakeStore, AFailedWorkerIsReportedAndLeavesTheLockUsable) {
    fake().fail = true;
    // An exception in the store becomes an error with the text of the thrown exception at its end.
    // Storing and clearing have different prefixes, so a caller can tell which task failed.
    const std::string store_error = error_of(kValid);
    EXPECT_EQ(store_error,
              "widget store task failed: the job ended with a fatal error or was cancelled: store crashed");
    auto cleared = widget_clear_snapshot();
    ASSERT_FALSE(cleared.ok());
    EXPECT_EQ(cleared.error(),
              "widget clear task failed: the job ended with a fatal error or was cancelled: clear crashed");
    fake().fail = false;
    // Both calls need the bridge lock. They succeed only because the lock was released when the
    // earlier calls ended by an exception.
    EXPECT_EQ(error_of(kValid), "<ok>");
    EXPECT_TRUE(widget_clear_snapshot().ok());
}

TEST_F(WithFakeStore, ClearAnswersNullAndCapabilityIsFixed) {
    EXPECT_TRUE(widget_clear_snapshot().ok());
    EXPECT_EQ(fake().clears, 1);
    EXPECT_EQ(widget_capability(), R"({"supported":true})");
}

// The host with the real native store behind it.
class WithRealStore : public ::testing::Test {
protected:
    // Puts the containers, the defaults and the widget center on disk under the test's own
    // temporary directory. They are process-wide, so TearDown takes them out while that directory
    // still exists.
    void SetUp() override {
        foundation::install_app_group_containers(std::make_shared<foundation::DiskAppGroupContainers>(
            tmp.path() / "groups", std::vector<std::string>{std::string(app_identity::app_group_ids[0]),
                                                            std::string(app_identity::app_group_id)}));
        foundation::install_user_defaults(std::make_shared<foundation::DiskUserDefaults>(
            tmp.path() / "defaults", std::string(app_identity::bundle_identifier)));
        foundation::install_widget_center(
            std::make_shared<foundation::MarkerFileWidgetCenter>(tmp.path() / "widgetkit"));
    }
    void TearDown() override {
        foundation::install_app_group_containers(nullptr);
        foundation::install_user_defaults(nullptr);
        foundation::install_widget_center(nullptr);
    }
    // Path of the snapshot file in one group's directory, for tests that look at the disk without
    // going through the store.
    std::filesystem::path file_in(std::string_view group) const {
        return tmp.path() / "groups" / std::string(group) / "timetable-widget-v1.json";
    }
    testing::TempDir tmp;
};

TEST_F(WithRealStore, StoresTheSortedTextAndClearsIt) {
    auto doc = json::Document::parse(
        R"({"version":1,"generatedAtMs":5,"deepLink":"plumeboard://x","dayKey":"2026-09-10","blocks":[]})");
    ASSERT_TRUE(doc.ok());
    auto answer = widget_set_snapshot(doc->root());
    ASSERT_TRUE(answer.ok()) << answer.error();
    const std::string expected =
        R"({"blocks":[],"dayKey":"2026-09-10","deepLink":"plumeboard://x","generatedAtMs":5,"version":1})";
    EXPECT_EQ(answer->bytes, expected.size());
    // One call writes the same text into the container of every listed group, so each copy is
    // checked and not only the first.
    for (auto group : app_identity::app_group_ids) {
        auto text = files::read_file(file_in(group));
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(*text, expected);
    }
    EXPECT_TRUE(widget_clear_snapshot().ok());
    EXPECT_FALSE(std::filesystem::exists(file_in(app_identity::app_group_id)));
    // Clearing is repeatable: the file is already gone, and the second call still succeeds.
    EXPECT_TRUE(widget_clear_snapshot().ok());  // nothing stored: still null
}

TEST_F(WithRealStore, AcceptsTheArgumentAsJsonText) {
    auto answer = widget_set_snapshot(
        std::string_view(R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://x"})"));
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(
        answer->bytes,
        std::string_view(R"({"blocks":[],"dayKey":"2026-09-10","deepLink":"plumeboard://x","version":1})")
            .size());
    // The text overload applies the same integer rule for the version as the parsed one; 1.0 is
    // not turned into 1 on the way through the text.
    auto refused = widget_set_snapshot(
        std::string_view(R"({"version":1.0,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://x"})"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "unsupported snapshot version");
}

TEST_F(WithRealStore, StoreFailuresReachTheCaller) {
    auto doc = json::Document::parse(kValid);
    ASSERT_TRUE(doc.ok());
    // Replaces the fixture's containers with a set that has no groups, so the store finds no place
    // to write. Its own message must then reach the caller unchanged.
    foundation::install_app_group_containers(std::make_shared<foundation::DiskAppGroupContainers>(
        tmp.path() / "groups", std::vector<std::string>{}));
    auto answer = widget_set_snapshot(doc->root());
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "app group container unavailable");
}

TEST_F(WithRealStore, ConcurrentStoresBothSucceed) {
    auto doc_a = json::Document::parse(
        R"({"version":1,"dayKey":"2026-09-10","blocks":[],"deepLink":"plumeboard://a"})");
    auto doc_b = json::Document::parse(
        R"({"version":1,"dayKey":"2026-09-11","blocks":[],"deepLink":"plumeboard://b"})");
    ASSERT_TRUE(doc_a.ok() && doc_b.ok());
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            for (int j = 0; j < 5; ++j) {
                // Odd threads store a and even threads store b, so different texts compete for the
                // same files. The parsed documents are shared by the threads and only read.
                if (widget_set_snapshot((i % 2 ? *doc_a : *doc_b).root()).ok()) ++ok;
            }
        });
    }
    for (auto& t : threads) t.join();
    // Four threads with five stores each make 20, and none may fail because another was writing.
    // Which text ends up in the files is left open, since the order of the threads is not fixed.
    EXPECT_EQ(ok.load(), 20);
}

}  // namespace
}  // namespace pb::widget_snapshot
