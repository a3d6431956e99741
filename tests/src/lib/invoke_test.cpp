/*
 * Exercises bridge::CallArgs and invoke_handler, from argument decoding to the answer the resolver
 * receives. The InvokeTest fixture starts an application with a second window, and its direct
 * helper builds a request, passes it to invoke_handler and waits for the resolver while pumping
 * the test queue. Tables of commands and arguments then pin the exact error texts, the order of
 * decoding before the main window rule, and the thread on which an answer arrives. The last test
 * takes the longer way through page calls, where the access check comes before the command.
 * Answers may come from another thread, so what a resolver writes is shared under a mutex.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/access_table.hpp"
#include "config/app_origins.hpp"
#include "shell_fixture.hpp"
#include "src/lib/invoke.hpp"
#include "src/lib/invoke_args.hpp"
#include "src/lib/managed_state.hpp"
#include "support/wide_numbers.hpp"

namespace pb {
namespace {

// Arguments handed along with their parse are read from it: the text is not
// parsed again (here it differs on purpose, which a sender never does).
TEST(CallArgs, ReadsTheParseTheBodyCameWith) {
    // The text handed over below is an empty object, so a zoom of 1.5 can come from this parse and
    // from nowhere else.
    auto doc = json::Document::parse(R"({"zoom":1.5})");
    ASSERT_TRUE(doc.ok());
    // The document is moved into shared ownership because the shared value keeps a reference to
    // its owner beside the root; the root must not outlive the document it belongs to.
    auto shared = std::make_shared<const json::Document>(std::move(doc).value());
    const shell::JsonArgs body{
        "{}", std::make_shared<const json::SharedValue>(json::SharedValue{shared, shared->root()})};
    const bridge::CallArgs args("set_app_zoom", body);
    EXPECT_EQ(args.number("zoom").value(), 1.5);
    // With no parse attached, the arguments come from the text itself, and the integer 2 reads as
    // the number 2.0.
    const bridge::CallArgs from_text("set_app_zoom", shell::JsonArgs{R"({"zoom":2})"});
    EXPECT_EQ(from_text.number("zoom").value(), 2.0);
}

using testing::page_call;
using testing::ShellTest;

class InvokeTest : public ShellTest {
protected:
    // The base set-up runs first, then the application starts, and only then can a window be
    // created through its handle. The extra window gives the tests a label other than "main" to
    // call from.
    void SetUp() override {
        ShellTest::SetUp();
        app = &start();
        ASSERT_TRUE(handle()
                        .create_window([] {
                            shell::WindowOptions o;
                            o.label = "widget";
                            return o;
                        }())
                        .ok());
    }

    // Calls invoke_handler directly, past the access check.
    struct Direct {
        // False when invoke_handler did not take the command; the outcome is then just a default
        // value and means nothing.
        bool handled;
        shell::InvokeOutcome outcome;
    };
    // Sends one request and blocks until its answer arrives. The same label serves as window and
    // webview, and the page address is fixed, since no access check looks at it on this path.
    Direct direct(std::string command, shell::InvokeBody body, std::string window = "main") {
        // Shared ownership lets the resolver write its answer even after this function has given
        // up waiting. The mutex is needed because some commands answer from another thread.
        auto result = std::make_shared<std::pair<std::mutex, std::optional<shell::InvokeOutcome>>>();
        // Built before the command is moved into the request below; afterwards the string would no
        // longer hold the name.
        const std::string awaited = "the answer to " + command;
        shell::InvokeRequest req;
        req.command = std::move(command);
        req.body = std::move(body);
        req.window_label = req.webview_label = std::move(window);
        req.page_url = "https://plumeboard.app/";
        req.resolver = shell::InvokeResolver([result](shell::InvokeOutcome o) {
            std::lock_guard lock(result->first);
            result->second = std::move(o);
        });
        shell::AppHandle h = handle();
        const bool handled = invoke_handler(h, req);
        // A command that was not taken has no answer to wait for, so waiting here would only run
        // into the time limit.
        if (!handled) return {false, {}};
        // The test queue is run between polls because a command may need work done there before it
        // can answer. Without that, such a command and this wait would block each other.
        const auto answered =
            testing::Wait(awaited).between_polls([] { testing::test_queue().run_pending(); }).until([&] {
                std::lock_guard lock(result->first);
                return result->second.has_value();
            });
        // A missing answer is recorded as a failure without ending the test, and the placeholder
        // text then makes the caller's comparison fail as well instead of reading an empty
        // optional.
        if (!answered) {
            ADD_FAILURE() << answered.message();
            return {true, {false, "<no answer>"}};
        }
        std::lock_guard lock(result->first);
        return {true, *result->second};
    }
    // Shorthand for JSON text. With the defaults, direct("get_app_zoom") sends an empty object
    // from the main window.
    Direct direct(std::string command, std::string args = "{}", std::string window = "main") {
        return direct(std::move(command), shell::JsonArgs{std::move(args)}, std::move(window));
    }

    // Borrowed from the fixture's start() and set anew for each test in SetUp.
    shell::headless::HeadlessApp* app = nullptr;
};

// Being handled is about the name alone: many of these calls end in an argument error and still
// count. The number in the test's name is pinned further down, where 9 asynchronous and 16 other
// commands are counted.
TEST_F(InvokeTest, KnowsExactlyTheTwentyFiveCommands) {
    for (const auto& name : config::own_commands()) EXPECT_TRUE(direct(name, "{}").handled) << name;
    // Names match byte for byte, so a change of case, a trailing space, an extra letter, a bare
    // prefix of real commands and the empty string are all unknown.
    for (const char* unknown :
         {"Get_App_Zoom", "get_app_zoom ", "mac_notch", "get_app_zoomx", "", "event.listen"})
        EXPECT_FALSE(direct(unknown).handled) << unknown;
}

// Pins the whole error text, since the page receives it as the answer. Each row fails while its
// arguments are decoded, so no command body runs.
TEST_F(InvokeTest, ArgumentErrors) {
    struct Row {
        const char* command;
        shell::InvokeBody body;
        const char* error;
    };
    // An array body such as [1.5] counts as an object without the key, while a bytes body gets its
    // own wording, even when empty. Keys are looked up in camel case: unify_app_zoom given just
    // zoom complains about cssZoom. The last row passes 70000, which is an integer but exceeds the
    // u16 maximum of 65535, so it reads "invalid value" and not "invalid type".
    const Row rows[] = {
        {"set_app_zoom", shell::JsonArgs{"{}"},
         "invalid args `zoom` for command `set_app_zoom`: command set_app_zoom missing required key zoom"},
        {"set_app_zoom", shell::JsonArgs{R"({"zoom":"1.5"})"},
         "invalid args `zoom` for command `set_app_zoom`: invalid type: string \"1.5\", expected f64"},
        {"set_app_zoom", shell::RawBytes{{1, 2, 3}},
         "invalid args `zoom` for command `set_app_zoom`: command set_app_zoom expected a value for key zoom "
         "but "
         "the IPC call used a bytes payload"},
        {"set_app_zoom", shell::JsonArgs{"[1.5]"},
         "invalid args `zoom` for command `set_app_zoom`: command set_app_zoom missing required key zoom"},
        {"unify_app_zoom", shell::JsonArgs{R"({"zoom":1.5})"},
         "invalid args `cssZoom` for command `unify_app_zoom`: command unify_app_zoom missing required key "
         "cssZoom"},
        {"desktop_widget_open_note", shell::JsonArgs{R"({"noteId":5})"},
         "invalid args `noteId` for command `desktop_widget_open_note`: invalid type: integer `5`, expected "
         "a string"},
        {"desktop_widget_set_enabled", shell::JsonArgs{R"({"enabled":"yes"})"},
         "invalid args `enabled` for command `desktop_widget_set_enabled`: invalid type: string \"yes\", "
         "expected a "
         "boolean"},
        {"desktop_notify", shell::JsonArgs{"{}"},
         "invalid args `title` for command `desktop_notify`: command desktop_notify missing required key "
         "title"},
        {"desktop_notify", shell::JsonArgs{R"({"title":"t","body":"b","tag":7})"},
         "invalid args `tag` for command `desktop_notify`: invalid type: integer `7`, expected a string"},
        {"live_activity_start", shell::JsonArgs{"{}"},
         "invalid args `payload` for command `live_activity_start`: command live_activity_start missing "
         "required key "
         "payload"},
        {"live_activity_end", shell::RawBytes{},
         "invalid args `payload` for command `live_activity_end`: command live_activity_end expected a value "
         "for key "
         "payload but the IPC call used a bytes payload"},
        {"widget_set_snapshot", shell::JsonArgs{"{}"},
         "invalid args `snapshot` for command `widget_set_snapshot`: command widget_set_snapshot missing "
         "required key "
         "snapshot"},
        {"mac_notch_clear", shell::JsonArgs{"{}"},
         "invalid args `sessionNonce` for command `mac_notch_clear`: command mac_notch_clear missing "
         "required key "
         "sessionNonce"},
        {"mac_notch_set_snapshot", shell::JsonArgs{R"({"snapshot":"x"})"},
         "invalid args `snapshot` for command `mac_notch_set_snapshot`: invalid type: string \"x\", expected "
         "struct "
         "Snapshot"},
        {"mac_notch_set_attention", shell::JsonArgs{R"({"attention":{"count":70000}})"},
         "invalid args `attention` for command `mac_notch_set_attention`: invalid value: integer `70000`, "
         "expected "
         "u16"},
    };
    for (const auto& r : rows) {
        // The row's body is copied, not moved, because the table is const.
        auto d = direct(r.command, r.body);
        ASSERT_TRUE(d.handled) << r.command;
        EXPECT_FALSE(d.outcome.ok) << r.command;
        EXPECT_EQ(d.outcome.value, r.error) << r.command;
    }
}

TEST_F(InvokeTest, ArgumentsThatReachTheBody) {
    // Tells a decoding failure from a refusal by the command itself: rfind with position 0 matches
    // only at the start of the text. These tests accept any other result where the body's answer
    // depends on the system.
    auto is_argument_error = [](const shell::InvokeOutcome& o) {
        return !o.ok && o.value.rfind("invalid args", 0) == 0;
    };
    // Optional tag absent or null, payload null, unknown members ignored.
    EXPECT_FALSE(is_argument_error(direct("desktop_notify", R"({"title":"t","body":"b"})").outcome));
    EXPECT_FALSE(
        is_argument_error(direct("desktop_notify", R"({"title":"t","body":"b","tag":null})").outcome));
    // A null payload counts as present, so decoding passes and the refusal comes from the
    // command's own body, with its own wording.
    const auto refused = direct("live_activity_start", R"({"payload":null})").outcome;
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "Live Activities are available only in the iOS 16.1+ app");
    // The command reads no arguments, so even a zoom of the wrong type is ignored. The answer is
    // JSON text, and the zoom of one is written with its fraction.
    const auto zoom = direct("get_app_zoom", R"({"anything":[1,2],"zoom":"x"})").outcome;
    EXPECT_TRUE(zoom.ok);
    EXPECT_EQ(zoom.value, "1.0");
    // An integer is a number.
    EXPECT_TRUE(direct("set_app_zoom", R"({"zoom":2})").outcome.ok);
}

// A number beyond the JSON reader's native ranges fails only its own
// member, with the decoder's usual mismatch text; elsewhere it changes nothing.
TEST_F(InvokeTest, NumbersBeyondTheRangesFailOnlyTheirMember) {
    // Each number is tried in required, optional and unknown positions. The phrase is how the
    // decoder names that number in a mismatch.
    for (const auto& n : pb::testing::kWideNumbers) {
        const std::string v = n.text;
        const std::string phrase = n.phrase;
        // Texts written with an exponent are the ones expected to fail as f64. The others are too
        // wide for an integer type but still fit a floating-point number, so set_app_zoom accepts
        // them.
        const bool infinite = v.find('e') != std::string::npos;
        std::string snapshot = testing::kSnapshotJson;
        // The replaced piece, "generation":1 with its quotes, is 14 characters: 12 for the quoted
        // name, one for the colon and one for the digit. If the sample snapshot stopped containing
        // it, find would return npos and replace would throw.
        snapshot.replace(snapshot.find(R"("generation":1)"), 14, R"("generation":)" + v);
        struct Row {
            const char* command;
            std::string args;
            bool ok;
            std::string answer;  // the error text, or the answer when `ok`
        };
        // The same number gives three results by position: a mismatch naming the expected type
        // where a member is read, no effect beside the known arguments, and an unknown field error
        // inside attention, whose record is strict. In that last case the text names the field and
        // not the number.
        const Row rows[] = {
            // Required members.
            {"set_app_zoom", R"({"zoom":)" + v + "}", !infinite,
             infinite ? "invalid args `zoom` for command `set_app_zoom`: invalid type: " + phrase +
                            ", expected f64"
                      : "null"},
            {"mac_notch_set_attention", R"({"attention":{"count":)" + v + "}}", false,
             "invalid args `attention` for command `mac_notch_set_attention`: invalid type: " + phrase +
                 ", expected u16"},
            {"mac_notch_set_snapshot", R"({"snapshot":)" + snapshot + "}", false,
             "invalid args `snapshot` for command `mac_notch_set_snapshot`: invalid type: " + phrase +
                 ", expected u64"},
            // Optional members.
            {"desktop_notify", R"({"title":"t","body":"b","tag":)" + v + "}", false,
             "invalid args `tag` for command `desktop_notify`: invalid type: " + phrase +
                 ", expected a string"},
            {"mac_notch_set_attention", R"({"attention":{"count":1,"newestId":)" + v + "}}", false,
             "invalid args `attention` for command `mac_notch_set_attention`: invalid type: " + phrase +
                 ", expected a string"},
            // Unknown members: ignored among the arguments, refused inside a
            // strict record as any unknown member is.
            {"get_app_zoom", R"({"other":)" + v + R"(,"more":[)" + v + "]}", true, "1.0"},
            {"set_app_zoom", R"({"other":)" + v + R"(,"zoom":1.0})", true, "1.0"},
            {"mac_notch_set_attention", R"({"attention":{"count":1,"extra":)" + v + "}}", false,
             "invalid args `attention` for command `mac_notch_set_attention`: unknown field `extra`, "
             "expected "
             "one of `count`, `newestId`, `newestTitle`, `newestFrom`"},
        };
        for (const auto& r : rows) {
            auto d = direct(r.command, r.args);
            ASSERT_TRUE(d.handled) << r.command;
            EXPECT_EQ(d.outcome.ok, r.ok) << r.command << " " << r.args;
            EXPECT_EQ(d.outcome.value, r.answer) << r.command << " " << r.args;
        }
    }
}

// Every row carries arguments that decode, so from a window other than "main" the rule is the
// first thing left to refuse the call.
TEST_F(InvokeTest, MainWindowRuleAfterDecoding) {
    const std::string rule = "mac notch commands are available only to the main window";
    // These strings are named locals because the rows keep raw pointers from c_str(); temporaries
    // would leave the pointers dangling.
    const std::string snapshot_args = std::string(R"({"snapshot":)") + testing::kSnapshotJson + "}";
    const std::string appearance_args = std::string(R"({"appearance":)") + testing::kAppearanceJson + "}";
    const std::string attention_args = std::string(R"({"attention":)") + testing::kAttentionJson + "}";
    struct Row {
        const char* command;
        const char* args;
    };
    const Row rows[] = {
        {"mac_notch_capability", "{}"},
        {"mac_notch_begin_session", R"({"sessionNonce":"n"})"},
        {"mac_notch_set_snapshot", snapshot_args.c_str()},
        {"mac_notch_clear", R"({"sessionNonce":"n"})"},
        {"mac_notch_set_appearance", appearance_args.c_str()},
        {"mac_notch_set_attention", attention_args.c_str()},
    };
    // The label must be "main" byte for byte.
    shell::WindowOptions other_case;
    // Differs from the real label by one capital letter, which would slip through a comparison
    // that ignores case.
    other_case.label = "Main";
    ASSERT_TRUE(handle().create_window(other_case).ok());
    for (const auto& r : rows) {
        for (const char* window : {"widget", "Main"}) {
            auto d = direct(r.command, r.args, window);
            EXPECT_FALSE(d.outcome.ok) << r.command << " from " << window;
            EXPECT_EQ(d.outcome.value, rule) << r.command << " from " << window;
        }
        // From the main window the answer may be a success or some other error, depending on the
        // command and the session; it just must not be the window rule.
        EXPECT_NE(direct(r.command, r.args, "main").outcome.value, rule) << r.command;
    }
    // Decoding comes first: a missing argument wins over the window rule.
    auto d = direct("mac_notch_clear", "{}", "widget");
    EXPECT_EQ(d.outcome.value.rfind("invalid args `sessionNonce`", 0), 0u) << d.outcome.value;
}

// Tells the two modes apart by thread: a synchronous command answers on the calling thread before
// invoke_handler returns, an asynchronous one on a different thread. It also proves that no
// command answers twice.
TEST_F(InvokeTest, AsyncCommandsAnswerFromTheirTaskAndSyncOnesInline) {
    const std::set<std::string> async_commands = {
        "live_activity_start",     "live_activity_update",  "live_activity_end",
        "live_activity_reconcile", "live_activity_recover", "desktop_notify_permission",
        "desktop_location",        "widget_set_snapshot",   "widget_clear_snapshot"};
    struct Row {
        std::string command;
        std::string args;
    };
    // Every command once (an argument error is answered in the same mode),
    // and two that reach their bodies.
    std::vector<Row> rows = {{"live_activity_update", R"({"payload":1})"}, {"get_app_zoom", R"({"x":1})"}};
    for (const auto& name : config::own_commands()) rows.push_back({name, "{}"});
    std::size_t async_seen = 0;
    for (const auto& r : rows) {
        const bool async = async_commands.count(r.command) > 0;
        // Collects one thread id per answer, so a second answer shows up as a second entry instead
        // of overwriting the first.
        auto seen = std::make_shared<std::pair<std::mutex, std::vector<std::thread::id>>>();
        // Held by the resolver alone: it expires once no copy of the resolver
        // is left, after which nothing can answer.
        auto held = std::make_shared<int>(0);
        // Taken before held is moved into the resolver, because the moved-from pointer would give
        // a weak reference that has expired from the start.
        const std::weak_ptr<int> resolver_alive = held;
        {
            // The request lives in its own block so that its copy of the resolver is gone at the
            // closing brace. Otherwise the wait for the release below could never succeed.
            shell::InvokeRequest req;
            req.command = r.command;
            req.body = shell::JsonArgs{r.args};
            req.window_label = req.webview_label = "main";
            req.resolver = shell::InvokeResolver([seen, held = std::move(held)](shell::InvokeOutcome) {
                std::lock_guard lock(seen->first);
                seen->second.push_back(std::this_thread::get_id());
            });
            shell::AppHandle h = handle();
            EXPECT_TRUE(invoke_handler(h, req));
        }
        // Checked before any queue is pumped, so an answer that needed the queue would be counted
        // as missing here.
        if (!async) {
            std::lock_guard lock(seen->first);
            EXPECT_EQ(seen->second.size(), 1u) << r.command << " has answered when the handler returns";
        }
        // The count below reports a missing answer.
        (void)testing::Wait("the answer to " + r.command)
            .between_polls([] { testing::test_queue().run_pending(); })
            .until([&] {
                std::lock_guard lock(seen->first);
                return !seen->second.empty();
            });
        // A second answer could come only through a copy of the resolver.
        EXPECT_TRUE(testing::Wait("the release of " + r.command + "'s resolver")
                        .between_polls([] { testing::test_queue().run_pending(); })
                        .until([&] { return resolver_alive.expired(); }));
        // With the resolver released the count is final. The assertion stops the test before the
        // first element is read from an empty list.
        std::lock_guard lock(seen->first);
        ASSERT_EQ(seen->second.size(), 1u) << r.command << " answers exactly once";
        // Both sides are booleans: the answering thread must differ from this one exactly when the
        // command is listed as asynchronous.
        EXPECT_EQ(seen->second[0] != std::this_thread::get_id(), async) << r.command;
        // Counting just the rows with empty arguments leaves out the extra live_activity_update
        // row, which would otherwise make the total 10.
        if (async && r.args == "{}") ++async_seen;
    }
    EXPECT_EQ(async_seen, 9u);
    // 9 and 16 together fix the size of the command list at 25, so adding a command means deciding
    // which mode it belongs to.
    EXPECT_EQ(config::own_commands().size() - async_seen, 16u);
}

// These calls go through the page path, unlike direct, so a refusal carries the access check's
// text. The first two have nothing wrong in their arguments: one is refused for its address, the
// other for a command its window may not use.
TEST_F(InvokeTest, PageCallsPassTheAccessCheckFirst) {
    auto other = page_call("get_app_zoom");
    other.url = "https://evil.example/";
    EXPECT_EQ(call(*app, other).value, "Command get_app_zoom not allowed by ACL");
    EXPECT_EQ(call(*app, page_call("desktop_widget_open_note", R"({"noteId":"a"})")).value,
              "Command desktop_widget_open_note not allowed by ACL");
    // The widget window at the application's own address may switch the widget off; the query part
    // of the address does not get in the way. A command without a result answers "null".
    auto from_widget = page_call("desktop_widget_set_enabled", R"({"enabled":false})", "widget");
    from_widget.url = std::string(config::kWebOrigin) + "/?widget=calendar";
    auto out = call(*app, from_widget);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.value, "null");
}

}  // namespace
}  // namespace pb
