// The host's overlay session, commands and callbacks on one headless
// application for the whole program: the callbacks reach the application
// only through the set-once shared handle, as in the product.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "core/main_queue.hpp"
#include "platform/shell/headless/headless_backend.hpp"
#include "platform/shell/headless/headless_updater.hpp"
#include "platform/system/headless/headless_location_service.hpp"
#include "platform/system/headless/headless_notification_center.hpp"
#include "platform/system/system_services.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/managed_state.hpp"
#include "src/lib/notch_native.hpp"
#include "src/lib/run_events.hpp"
#include "src/lib/startup.hpp"
#include "src/mac_notch/checks.hpp"
#include "src/mac_notch/wire.hpp"

namespace pb::bridge {
namespace {

using namespace mac_notch;

// Everything the tests share. The backend keeps using the queue, so the queue is declared first
// and is constructed before it.
struct Host {
    ManualMainQueue queue;
    shell::headless::HeadlessBackend backend{queue};
    std::unique_ptr<shell::App> app;
    std::vector<std::string> native;  // native calls
    // Lines the headless backend reports, among them emitted events and window operations, in the
    // order they happen.
    std::vector<std::string> records;
    // Records made while the overlay session's lock was held.
    std::vector<std::string> under_lock;
    // What has_physical_notch answers; a test sets it before asking for the capability.
    bool notch = false;
    std::size_t records_before_setup = 0;
    // Stays null until set-up has finished, which is how the record sink knows that there is no
    // session lock to look at yet.
    std::shared_ptr<MacNotchState> state;
};

// Set before the application starts, so recorders called during set-up
// find it.
Host* g_host = nullptr;

// Reaches the host through the global because the recorders below capture nothing.
void note(std::string call) {
    g_host->native.push_back(std::move(call));
}

// A well-formed report with a valid version, nonce and generation, so when it is dropped before
// set-up the reason is the missing application and not its content.
const char* kShow = R"({"version":1,"sessionNonce":"s-1","generation":1,"action":"show"})";

// Builds the host on first use and returns the same one afterwards. It is never deleted, so
// callbacks that hold on to the application stay valid until the program ends. The order inside
// matters: queue, services and native recorders must be in place before the application is built
// and started.
Host& host() {
    static Host* h = [] {
        auto* created = new Host();
        // Must come before anything that can call note(), which would otherwise go through a null
        // pointer.
        g_host = created;
        install_main_queue(created->queue);
        // The services are handed over by reference, so they are allocated and left alive for the
        // rest of the program.
        system::install(*new system::HeadlessNotificationCenter(), *new system::HeadlessLocationService());
        notch_native() = NotchNative{
            .set_action_callback = [](PBJsonCallback) { note("set_action_callback"); },
            .set_anchor_callback = [](PBJsonCallback) { note("set_anchor_callback"); },
            .bootstrap = [] { note("bootstrap"); },
            .update = [](const char* json) { note(std::string("update ") + json); },
            .set_appearance = [](const char* json) { note(std::string("set_appearance ") + json); },
            .set_attention = [](const char* json) { note(std::string("set_attention ") + json); },
            .clear = [] { note("clear"); },
            .show_summary = [] { note("show_summary"); },
            .has_physical_notch =
                [] {
                    note("has_physical_notch");
                    return g_host->notch;
                },
        };
        // Installed before the build, so that lines from set-up are captured too.
        created->backend.set_sink([created](const std::string& line) {
            created->records.push_back(line);
            if (created->state) {
                if (created->state->mutex.try_lock())
                    created->state->mutex.unlock();
                else
                    created->under_lock.push_back(line);
            }
        });
        // Reports before set-up stored the handle go nowhere.
        pb_mac_notch_action(kShow);
        pb_mac_notch_anchor(R"({"anchor":"left-middle"})");
        // Saved now because each test clears the records; the count would be lost by the time a
        // test could look at it.
        created->records_before_setup = created->records.size();

        auto context = config::generate_app_context();
        auto built = created->backend.build(assemble_builder(default_setup_steps(
                                                std::make_shared<shell::headless::HeadlessUpdaterService>())),
                                            std::move(context.app));
        created->app = std::move(built).value();
        auto& headless = static_cast<shell::headless::HeadlessApp&>(*created->app);
        (void)headless.start(&pb::handle_run_event);
        // Runs what the start left on the queue, so that the state is looked up once set-up work
        // is done and does not spill into the first test's records.
        created->queue.run_until_idle();
        created->state = created->app->handle().try_state<MacNotchState>();
        return created;
    }();
    return *h;
}

// The id becomes both keys: task("1") has note n1 and task t1, the pair that the action reports in
// these tests name.
TaskItem task(std::string id, TaskState state = TaskState::Todo) {
    TaskItem t;
    t.note_id = "n" + id;
    t.task_id = "t" + id;
    t.text = "일 " + id;
    t.note_title = "노트";
    t.state = state;
    t.status_label = "할 일";
    return t;
}

Snapshot snapshot(std::uint64_t generation, std::string nonce = "s-1") {
    Snapshot s;
    s.version = 1;
    s.session_nonce = std::move(nonce);
    s.generation = generation;
    s.as_of = 1765843200000;
    s.day_key = "2026-12-16";
    s.date_label = "12월 16일";
    s.accent_color = "#336699";
    s.counts.todo = 2;
    s.active_tasks = {task("1"), task("2")};
    return s;
}

// Folds both outcomes into one string so that tables can compare them: a success gives its JSON
// text, such as "null", and a failure its message after "err: ".
std::string answer(const Answer& a) {
    return a.ok() ? *a : "err: " + a.error();
}

// The tests share one application, so SetUp has to undo whatever an earlier test left behind. A
// new field in Host that tests change needs a reset there as well.
class NotchHostTest : public ::testing::Test {
public:
    void SetUp() override {
        Host& h = host();
        {
            // The session is reset under its lock, and the lock is released before the rest of the
            // set-up.
            std::lock_guard lock(h.state->mutex);
            h.state->session.reset();
        }
        h.native.clear();
        h.records.clear();
        h.under_lock.clear();
        h.notch = false;
        main = h.app->handle().window("main");
        ASSERT_TRUE(main);
    }

    // Calls the command functions themselves with the main window and the shared state, skipping
    // the decoding of arguments.
    Answer begin(const std::string& nonce) { return mac_notch_begin_session(*main, *host().state, nonce); }
    Answer send(const Snapshot& s) { return mac_notch_set_snapshot(*main, *host().state, s); }
    Answer end(const std::string& nonce) { return mac_notch_clear(*main, *host().state, nonce); }
    // Returns a copy made under the lock, so a test can inspect it without holding the lock. It is
    // empty when no session is active.
    std::optional<NotchSession> session() {
        std::lock_guard lock(host().state->mutex);
        return host().state->session;
    }
    // Picks records by the event name in their JSON text, keeping their order, so that window
    // operations do not disturb a count of events.
    std::vector<std::string> events(const std::string& name) {
        std::vector<std::string> out;
        for (const auto& r : host().records)
            if (r.find("\"event\":\"" + name + "\"") != std::string::npos) out.push_back(r);
        return out;
    }
    // True once the main window was shown or focused since the records were last cleared; either
    // operation is enough.
    bool restored() {
        for (const auto& r : host().records)
            if (r.find(R"("window":"main","op":"set_focus")") != std::string::npos ||
                r.find(R"("window":"main","op":"show")") != std::string::npos)
                return true;
        return false;
    }

    std::shared_ptr<shell::Window> main;
};

// Reads the count saved while the host was built, so the result does not depend on which test runs
// first.
TEST_F(NotchHostTest, ReportsBeforeSetupAreDropped) {
    EXPECT_EQ(host().records_before_setup, 0U);
}

// The steps form one story: each starts from the session the previous one left, so they can't be
// reordered or run alone. Besides the answer, each step pins the exact native calls, and an empty
// list means that nothing reached the overlay.
TEST_F(NotchHostTest, SessionTable) {
    struct Step {
        const char* what;
        std::function<Answer(NotchHostTest&)> run;
        const char* answer;
        std::vector<std::string> native;
    };
    const std::string update1 = "update " + snapshot_to_json(snapshot(1));
    // A generation must be greater than the last accepted one, except that the first after a begin
    // may be anything, even 0. Beginning again with the same nonce forgets the last generation: 1
    // is accepted a second time, where it would have been stale before. Clearing with a wrong
    // nonce answers "null" yet leaves the session alone, which the stale generation error in the
    // next step shows, since without a session it would read "not active".
    const std::vector<Step> steps = {
        {"no session",
         [](NotchHostTest& t) { return t.send(snapshot(0)); },
         "err: mac notch session is not active",
         {}},
        {"begin", [](NotchHostTest& t) { return t.begin("s-1"); }, "null", {"clear"}},
        {"generation 0 first",
         [](NotchHostTest& t) { return t.send(snapshot(0)); },
         "null",
         {"update " + snapshot_to_json(snapshot(0))}},
        {"same generation",
         [](NotchHostTest& t) { return t.send(snapshot(0)); },
         "err: stale mac notch generation",
         {}},
        {"other nonce",
         [](NotchHostTest& t) { return t.send(snapshot(1, "s-2")); },
         "err: stale mac notch session",
         {}},
        {"generation 1", [](NotchHostTest& t) { return t.send(snapshot(1)); }, "null", {update1}},
        {"empty nonce keeps the session",
         [](NotchHostTest& t) { return t.begin(""); },
         "err: invalid sessionNonce",
         {}},
        {"wrong nonce clear", [](NotchHostTest& t) { return t.end("s-9"); }, "null", {}},
        {"older generation",
         [](NotchHostTest& t) { return t.send(snapshot(0)); },
         "err: stale mac notch generation",
         {}},
        {"same nonce starts over", [](NotchHostTest& t) { return t.begin("s-1"); }, "null", {"clear"}},
        {"any generation again", [](NotchHostTest& t) { return t.send(snapshot(1)); }, "null", {update1}},
        {"clear", [](NotchHostTest& t) { return t.end("s-1"); }, "null", {"clear"}},
        {"after clear",
         [](NotchHostTest& t) { return t.send(snapshot(2)); },
         "err: mac notch session is not active",
         {}},
        {"begin again", [](NotchHostTest& t) { return t.begin("s-1"); }, "null", {"clear"}},
        {"page reload",
         [](NotchHostTest&) {
             // Ends the session without a nonce, as a page that has gone can no longer supply one.
             // The next snapshot is refused until a new begin.
             clear_notch_for_app(host().app->handle());
             return Answer(std::string("null"));
         },
         "null",
         {"clear"}},
        {"after reload",
         [](NotchHostTest& t) { return t.send(snapshot(3)); },
         "err: mac notch session is not active",
         {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Cleared per step, so the comparison below sees this step's calls and none from earlier
        // ones.
        host().native.clear();
        EXPECT_EQ(answer(s.run(*this)), s.answer);
        EXPECT_EQ(host().native, s.native);
    }
}

// Starts with one completed task and seven open ones. The completed one is dropped and five of the
// seven remain, beginning with t1.
TEST_F(NotchHostTest, SnapshotIsTrimmedBeforeItGoesNative) {
    ASSERT_TRUE(begin("s-1").ok());
    Snapshot s = snapshot(1);
    s.active_tasks.clear();
    s.active_tasks.push_back(task("x", TaskState::Completed));
    for (int i = 1; i <= 7; ++i) s.active_tasks.push_back(task(std::to_string(i)));
    s.counts = {7, 0, 0, 7, 2};
    host().native.clear();
    ASSERT_EQ(answer(send(s)), "null");
    // The expected value comes from the same trimming function, so the checks on the size, the
    // first task and the counts text are what pin its actual behaviour.
    Snapshot expected = trim_snapshot(s);
    ASSERT_EQ(expected.active_tasks.size(), 5U);
    EXPECT_EQ(expected.active_tasks.front().task_id, "t1");
    EXPECT_EQ(host().native, (std::vector<std::string>{"update " + snapshot_to_json(expected)}));
    EXPECT_NE(
        host().native[0].find(R"("counts":{"todo":7,"inProgress":0,"retrying":0,"completed":0,"ended":0})"),
        std::string::npos);
}

// The refused snapshots carry generation 9, newer than the accepted 4, so staleness can't be the
// reason for the refusal.
TEST_F(NotchHostTest, ARefusedSnapshotChangesNothing) {
    ASSERT_TRUE(begin("s-1").ok());
    ASSERT_TRUE(send(snapshot(4)).ok());
    host().native.clear();
    // Thirteen failed tasks join the two open ones from the helper, 15 in total.
    Snapshot bad = snapshot(9);
    for (int i = 0; i < 13; ++i)
        bad.active_tasks.push_back(task("f" + std::to_string(i), TaskState::Failure));
    EXPECT_EQ(answer(send(bad)), "err: too many native notch tasks");
    // Starts from a fresh snapshot so that the number of tasks is fine again and the count of 1000
    // is the single thing wrong.
    bad = snapshot(9);
    bad.counts.completed = 1000;
    EXPECT_EQ(answer(send(bad)), "err: invalid task count");
    EXPECT_TRUE(host().native.empty());
    // Still 4 and not 9: the generation is stored only for an accepted snapshot, so the page can
    // send a corrected one under the same number.
    EXPECT_EQ(session()->last_generation, 4U);
}

TEST_F(NotchHostTest, CapabilityAsksTheNotchTestWithoutTheLock) {
    // The recorder answers with this flag, and it comes back as physicalNotch in the capability.
    host().notch = true;
    std::lock_guard hold(host().state->mutex);  // would deadlock if it took the lock
    EXPECT_EQ(answer(mac_notch_capability(*main)),
              R"({"supported":true,"physicalNotch":true,"maxVisibleTasks":5,"handoffAttention":true})");
    EXPECT_EQ(host().native, (std::vector<std::string>{"has_physical_notch"}));
}

// Values out of range are pulled into range, while unknown words and malformed ids refuse the
// whole call, and nothing goes native for it.
TEST_F(NotchHostTest, AppearanceAndAttentionGoNativeNormalisedOrNotAtAll) {
    Appearance a;
    a.edge = "left";
    a.screen = "any";
    // Raised to 0.4 on the way out. Likewise the anchor height of 2.5 becomes 1.0 and the screen
    // name loses its outer spaces.
    a.opacity = 0.1;
    a.anchor_y = 2.5;
    a.anchor_screen = "  Built-in Display  ";
    EXPECT_EQ(answer(mac_notch_set_appearance(*main, a)), "null");
    a.edge = "top";
    EXPECT_EQ(answer(mac_notch_set_appearance(*main, a)), "err: unknown blob edge");
    Attention at;
    // Capped at 999 rather than refused. The error that follows comes from the id, which contains
    // a space.
    at.count = 5000;
    at.newest_id = "bad id";
    EXPECT_EQ(answer(mac_notch_set_attention(*main, at)), "err: invalid handoff id");
    // Without the id the same count is accepted, and the native text carries the count alone.
    at.newest_id.reset();
    EXPECT_EQ(answer(mac_notch_set_attention(*main, at)), "null");
    // Four calls were made and two arrive: the edge "top" and the bad id left nothing here.
    EXPECT_EQ(host().native,
              (std::vector<std::string>{
                  R"(set_appearance {"edge":"left","screen":"any","opacity":0.4,"anchor":"left-middle",)"
                  R"("anchorEdge":"left","anchorY":1.0,"anchorScreen":"Built-in Display","follow":false})",
                  R"(set_attention {"count":999})"}));
    EXPECT_FALSE(session().has_value());  // neither needs nor makes a session
}

// Builds a report for session s-1. The ids are raw JSON members with a leading comma, put in just
// before the closing brace, so a case can add whatever members it likes.
std::string action(const char* kind, std::uint64_t generation, const char* ids = "") {
    return std::string(R"({"version":1,"sessionNonce":"s-1","generation":)") + std::to_string(generation) +
           R"(,"action":")" + kind + "\"" + ids + "}";
}

// Checks that a report which fails any test is dropped silently, with no event, no window
// operation and no remembered completion.
TEST_F(NotchHostTest, EveryActionDropLeavesNoTrace) {
    // The keys of the first task in the snapshot sent below, so the generation cases fail on their
    // generation alone.
    const char* ids = R"(,"noteId":"n1","taskId":"t1")";
    struct Case {
        const char* what;
        std::string text;
    };
    // Before any session.
    pb_mac_notch_action(action("show", 1).c_str());
    ASSERT_TRUE(begin("s-1").ok());
    // A session without a snapshot yet.
    pb_mac_notch_action(action("show", 0).c_str());
    ASSERT_TRUE(send(snapshot(1)).ok());
    host().records.clear();
    // Each case breaks one rule and is otherwise well formed. The overlong one is padded with
    // spaces after its opening brace to exactly 2049 bytes, which is still valid JSON, so its
    // length is the reason it is dropped. The last one has a byte 0xFF in the nonce, which never
    // occurs in UTF-8.
    const Case cases[] = {
        {"version", R"({"version":2,"sessionNonce":"s-1","generation":1,"action":"show"})"},
        {"nonce", R"({"version":1,"sessionNonce":"","generation":1,"action":"show"})"},
        {"other nonce", R"({"version":1,"sessionNonce":"s-2","generation":1,"action":"show"})"},
        {"old generation", action("open", 0, ids)},
        {"newer generation", action("open", 2, ids)},
        {"show with a note", action("show", 1, R"(,"noteId":"n1")")},
        {"refresh with a task", action("refresh", 1, R"(,"taskId":"t1")")},
        {"open without a task", action("open", 1, R"(,"noteId":"n1")")},
        {"complete with an empty note", action("complete", 1, R"(,"noteId":"","taskId":"t1")")},
        {"unknown key", action("show", 1, R"(,"extra":1)")},
        {"unknown action", action("close", 1)},
        {"too long", action("show", 1).insert(1, std::string(2049 - action("show", 1).size(), ' '))},
        {"ill-formed", "{\"version\":1,\"sessionNonce\":\"s-\xff\",\"generation\":1,\"action\":\"show\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pb_mac_notch_action(c.text.c_str());
    }
    // The callback takes a C string, and a null pointer is dropped like any other bad report.
    pb_mac_notch_action(nullptr);
    EXPECT_TRUE(host().records.empty());
    // Dropped completions must not be remembered, or a later genuine one for the same task would
    // be taken for a repeat.
    EXPECT_TRUE(session()->completions.empty());
}

TEST_F(NotchHostTest, ACompletionCountsOncePerGeneration) {
    ASSERT_TRUE(begin("s-1").ok());
    ASSERT_TRUE(send(snapshot(1)).ok());
    const std::string complete1 = action("complete", 1, R"(,"noteId":"n1","taskId":"t1")");
    pb_mac_notch_action(complete1.c_str());
    // The same report again, as from a second click. The page gets one event for the two calls.
    pb_mac_notch_action(complete1.c_str());
    EXPECT_EQ(events("pb-mac-notch-action").size(), 1U);
    // Completing a task leaves the main window where it is.
    EXPECT_FALSE(restored());
    // A newer snapshot lets the same task be completed again, because a repeat is judged within
    // one generation.
    ASSERT_TRUE(send(snapshot(2)).ok());
    pb_mac_notch_action(action("complete", 2, R"(,"noteId":"n1","taskId":"t1")").c_str());
    const auto sent = events("pb-mac-notch-action");
    // An assertion, since the second entry is read right after it.
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(
        sent[1],
        R"({"event":"pb-mac-notch-action","webview":"main","payload":{"version":1,"sessionNonce":"s-1",)"
        R"("generation":2,"action":"complete","noteId":"n1","taskId":"t1"}})");
}

// All four kinds of action reach the page as one event, but only show and open bring up the main
// window.
TEST_F(NotchHostTest, OpenAndShowRestoreTheMainWindowOutsideTheLock) {
    ASSERT_TRUE(begin("s-1").ok());
    ASSERT_TRUE(send(snapshot(1)).ok());
    struct Case {
        std::string text;
        bool restores;
    };
    const Case cases[] = {
        {action("refresh", 1), false},
        {action("complete", 1, R"(,"noteId":"n2","taskId":"t2")"), false},
        {action("show", 1), true},
        {action("open", 1, R"(,"noteId":"n1","taskId":"t1")"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, or the window restored by show would still count for the case
        // after it.
        host().records.clear();
        pb_mac_notch_action(c.text.c_str());
        EXPECT_EQ(restored(), c.restores);
        EXPECT_EQ(events("pb-mac-notch-action").size(), 1U);
    }
    // This list is not cleared inside the loop, so it speaks for all four cases as well as the
    // begin and the snapshot before them.
    EXPECT_TRUE(host().under_lock.empty());
    // An open that carries the previous generation does nothing.
    ASSERT_TRUE(send(snapshot(2)).ok());
    host().records.clear();
    pb_mac_notch_action(action("open", 1, R"(,"noteId":"n1","taskId":"t1")").c_str());
    EXPECT_TRUE(host().records.empty());
}

// Needs no begin: an anchor report has neither nonce nor generation. Of the four calls two give an
// event: the custom anchor without a height and the null pointer are dropped.
TEST_F(NotchHostTest, AnchorDropsGoToThePageWithoutASession) {
    // The height of 1.7 is lowered to 1.0, and the screen name, being blank, is left out of the
    // event instead of being sent empty.
    pb_mac_notch_anchor(R"({"anchor":"custom","anchorEdge":"left","anchorY":1.7,"anchorScreen":"   "})");
    pb_mac_notch_anchor(R"({"anchor":"custom","anchorEdge":"left"})");
    pb_mac_notch_anchor(R"({"anchor":"left-middle"})");
    pb_mac_notch_anchor(nullptr);
    const auto sent = events("pb-mac-notch-anchor");
    EXPECT_EQ(sent,
              (std::vector<std::string>{
                  R"({"event":"pb-mac-notch-anchor","webview":"main","payload":{"anchor":"custom",)"
                  R"("anchorEdge":"left","anchorY":1.0}})",
                  R"({"event":"pb-mac-notch-anchor","webview":"main","payload":{"anchor":"left-middle"}})"}));
    // Moving the overlay must not bring the main window to the front.
    EXPECT_FALSE(restored());
}

}  // namespace
}  // namespace pb::bridge
