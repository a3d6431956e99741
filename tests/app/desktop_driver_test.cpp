/*
 * Runs the desktop program through run_driver on a list of JSON input lines and checks the output
 * lines, error text, exit code and files that come back. Calls are built by call_line, often with
 * arguments from args_for, and answers folds the output into maps by id, so replies are matched by
 * id and not by position. The tests cover command dispatch, access refusals, window and navigation
 * hooks, rejected input, and settings files whose places are taken by special files or links. The
 * input is given whole before the run, so a test cannot react to an answer midway.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/driver_run.hpp"
#include "config/access_table.hpp"
#include "config/app_origins.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "support/files.hpp"
#include "support/special_files.hpp"

namespace pb {
namespace {

using testing::DriverRun;
using testing::run_driver;

// Builds one call line. args is spliced in as raw JSON and window goes between quotes as it
// stands, so both must already be valid there, while command and url pass through string_literal.
// call_line(1, "get_app_zoom", "{}") gives
// {"id":1,"call":"get_app_zoom","args":{},"window":"main","webview":"main"}.
std::string call_line(int id, const std::string& command, const std::string& args,
                      const std::string& window = "main", const std::string& url = "") {
    std::string line = "{\"id\":" + std::to_string(id) + ",\"call\":" + json::string_literal(command) +
                       ",\"args\":" + args + ",\"window\":\"" + window + "\",\"webview\":\"" + window + "\"";
    // An empty url leaves the key out. The tests that expect calls to be accepted send them that
    // way; RefusesEveryCallFromAnotherOrigin is the one that sets it.
    if (!url.empty()) line += ",\"url\":" + json::string_literal(url);
    return line + "}";
}

// The answers by id: "ok:<json>" or "err:<text>", and how often each id came.
struct Answers {
    // Keeps the last answer for an id, since a repeat overwrites the earlier one; the repeat
    // itself shows only in count.
    std::map<int, std::string> by_id;
    // An id that was never answered has no entry here or in by_id, and at() throws for it.
    std::map<int, int> count;
};

// Sorts the driver's output into Answers. A line that is not JSON fails the calling test but does
// not stop the loop, so the answers after it are still counted.
Answers answers(const DriverRun& r) {
    Answers a;
    for (const auto& line : r.lines) {
        auto doc = json::Document::parse(line);
        if (!doc.ok()) {
            ADD_FAILURE() << "output is not JSON: " << line;
            continue;
        }
        // Records without an id, such as those for windows, notifications and the exit, are passed
        // over.
        auto id = doc->root()["id"];
        if (id.error()) continue;
        const int n = static_cast<int>(id.value_unsafe().get_int64().value_unsafe());
        ++a.count[n];
        // ok is tried first; a line without it is taken to hold a string under err.
        // {"id":1,"ok":1.0} becomes "ok:1.0": the value is written back as JSON, so 1.0 is not
        // shortened to 1 in the text compared.
        auto ok = doc->root()["ok"];
        if (!ok.error())
            a.by_id[n] = "ok:" + json::write_compact(ok.value_unsafe());
        else
            a.by_id[n] =
                "err:" + std::string(std::string_view(doc->root()["err"].get_string().value_unsafe()));
    }
    return a;
}

// Arguments that pass decoding for each command.
std::string args_for(const std::string& command) {
    // Decoding is all these values have to pass. AnswersEveryCommandFromTheMainPage rules out only
    // "not found" and "invalid args", so a command may still fail later for its own reasons, as
    // live_activity_start does.
    static const std::map<std::string, std::string> args = {
        {"set_app_zoom", R"({"zoom":1.25})"},
        {"unify_app_zoom", R"({"cssZoom":1.1})"},
        {"desktop_widget_open_note", R"({"noteId":"note-1"})"},
        {"desktop_widget_set_enabled", R"({"enabled":true})"},
        {"live_activity_start", R"({"payload":{}})"},
        {"live_activity_update", R"({"payload":{}})"},
        {"live_activity_end", R"({"payload":{}})"},
        {"live_activity_reconcile", R"({"payload":{}})"},
        {"mac_notch_begin_session", R"({"sessionNonce":"n-1"})"},
        {"mac_notch_clear", R"({"sessionNonce":"n-1"})"},
        {"mac_notch_set_snapshot",
         R"({"snapshot":{"version":1,"sessionNonce":"n-1","generation":1,"asOf":0,"dayKey":"2026-12-16",)"
         R"("dateLabel":"12월 16일","accentColor":"#336699","counts":{"todo":0,"inProgress":0,"retrying":0,)"
         R"("completed":0,"ended":0},"activeTasks":[],"completedTasks":[]}})"},
        {"mac_notch_set_appearance", R"({"appearance":{"edge":"left","screen":"main","opacity":1.0}})"},
        {"mac_notch_set_attention", R"({"attention":{"count":0}})"},
        {"desktop_notify", R"({"title":"Plumeboard","body":"hello"})"},
        {"widget_set_snapshot", R"({"snapshot":{}})"},
    };
    // A command without an entry gets an empty object, so a new command with required arguments
    // needs a row above or the "invalid args" check will catch it.
    auto it = args.find(command);
    return it == args.end() ? "{}" : it->second;
}

// Sends each of the program's own commands once and expects one answer apiece. Ids are the index
// plus one, so commands[0] is id 1, and the checks below turn an id back into its command the same
// way.
TEST(DesktopDriver, AnswersEveryCommandFromTheMainPage) {
    const auto commands = config::own_commands();
    std::vector<std::string> input;
    for (std::size_t i = 0; i < commands.size(); ++i)
        input.push_back(call_line(static_cast<int>(i + 1), commands[i], args_for(commands[i])));
    // The wait stands before the quit to give work started by the calls time to finish while the
    // driver is still reading.
    input.push_back(R"({"wait":1.0})");
    input.push_back(R"({"tray":"tray_quit"})");
    input.push_back(call_line(999, "get_app_zoom", "{}"));  // after the quit: never read

    const DriverRun r = run_driver(input, "every-command");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), R"({"exit":0})");
    const Answers a = answers(r);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const int id = static_cast<int>(i + 1);
        // The lookup asks count first, so a missing answer shows as 0 against 1 with the command's
        // name instead of throwing.
        EXPECT_EQ(a.count.count(id) ? a.count.at(id) : 0, 1) << commands[i] << " answered exactly once";
        const std::string answer = a.by_id.count(id) ? a.by_id.at(id) : "";
        // A refusal or another failure still counts as an answer; only these two texts show that a
        // command was not known or its arguments were not accepted.
        EXPECT_EQ(answer.find("not found"), std::string::npos) << commands[i] << ": " << answer;
        EXPECT_EQ(answer.find("invalid args"), std::string::npos) << commands[i] << ": " << answer;
    }
    // Finds a command's answer by name, so the checks below do not depend on the order of
    // own_commands. A name that is not in the list gives an empty string, which matches none of
    // the expected texts.
    auto answer_of = [&](const std::string& command) {
        for (std::size_t i = 0; i < commands.size(); ++i)
            if (commands[i] == command) return a.by_id.at(static_cast<int>(i + 1));
        return std::string();
    };
    EXPECT_EQ(answer_of("get_app_zoom"), "ok:1.0");
    EXPECT_EQ(answer_of("open_url_drain"), "ok:[]");
    EXPECT_EQ(answer_of("request_push_permission"), "ok:null");
    EXPECT_EQ(answer_of("live_activity_drain_events"), "ok:[]");
    EXPECT_EQ(answer_of("live_activity_start"),
              "err:Live Activities are available only in the iOS 16.1+ app");
    EXPECT_EQ(answer_of("live_activity_recover"),
              "err:Live Activities are available only in the iOS 16.1+ app");
    // These two are refused even from the main page, and although args_for gives them full
    // arguments.
    EXPECT_EQ(answer_of("desktop_widget_open_note"),
              "err:Command desktop_widget_open_note not allowed by ACL");
    EXPECT_EQ(answer_of("desktop_widget_set_enabled"),
              "err:Command desktop_widget_set_enabled not allowed by ACL");
    // Id 999 lies far above the ids handed out to the commands, so a count of zero can only mean
    // that the line after tray_quit got no answer.
    EXPECT_EQ(a.count.count(999), 0u);
}

// Asynchronous answers come from worker threads while the main thread reads
// the next lines: each must still be written once, whole, on its own line.
TEST(DesktopDriver, AnswersAnInterleavedBurstExactlyOnceAndWhole) {
    // A round is 12 calls: five desktop_location and four desktop_notify_permission taking turns,
    // then three get_app_zoom. 300 rounds make ids 1 to 3600, and id ends at the last one used.
    constexpr int kRounds = 300;
    std::vector<std::string> input;
    int id = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 9; ++k)
            input.push_back(
                call_line(++id, k % 2 == 0 ? "desktop_location" : "desktop_notify_permission", "{}"));
        for (int k = 0; k < 3; ++k) input.push_back(call_line(++id, "get_app_zoom", "{}"));
    }
    input.push_back(R"({"wait":1.0})");

    const DriverRun r = run_driver(input, "interleaved-burst");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), R"({"exit":0})");
    const Answers a = answers(r);  // fails the test on any line that is not one JSON value
    int wrong = 0;
    for (int n = 1; n <= id; ++n) {
        const int count = a.count.count(n) ? a.count.at(n) : 0;
        // wrong grows for each bad id, but only the first ten are reported one by one, so a broken
        // run does not flood the log; the check after the loop gives the full number.
        if (count != 1 && ++wrong <= 10) ADD_FAILURE() << "id " << n << " answered " << count << " times";
    }
    EXPECT_EQ(wrong, 0);
}

// A tray item's work runs as a task of its own: a wait, and the exit, let it
// finish, so what it posts comes before the next line's output.
TEST(DesktopDriver, WaitRunsTheTasksThatALineStarted) {
    const std::string test_notification =
        R"({"notification":{"id":"pb-test","title":"Plumeboard","body":"알림이 잘 도착했어요. 이제 검토 요청과 아침 요약도 여기로 옵니다."}})";
    // Without the wait the last thing that can let the task finish is the exit, so that round
    // checks only that the notification is there once, not where it stands relative to the answer.
    for (const bool wait : {true, false}) {
        std::vector<std::string> input = {R"({"tray":"tray_test"})"};
        if (wait) input.push_back(R"({"wait":1})");
        input.push_back(call_line(1, "get_app_zoom", "{}"));
        const DriverRun r = run_driver(input, wait ? "tray-test-wait" : "tray-test-exit");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const auto posted = std::find(r.lines.begin(), r.lines.end(), test_notification);
        ASSERT_NE(posted, r.lines.end()) << "wait " << wait << "\n" << r.err;
        EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), test_notification), 1);
        const auto answer = std::find(r.lines.begin(), r.lines.end(), std::string(R"({"id":1,"ok":1.0})"));
        ASSERT_NE(answer, r.lines.end());
        // Both iterators point into r.lines, so comparing them compares output positions. The
        // ASSERTs above have already ruled out end().
        if (wait) {
            EXPECT_LT(posted, answer) << "the notification comes before the next line's answer";
        }
        EXPECT_EQ(r.lines.back(), R"({"exit":0})");
    }
}

TEST(DesktopDriver, RefusesEveryCallFromAnotherOrigin) {
    // The list is copied so that two plugin commands can join it; they must be refused in the same
    // words as the program's own.
    auto commands = config::own_commands();
    commands.push_back("event.listen");
    commands.push_back("opener.open_url");
    std::vector<std::string> input;
    // The arguments are ones that decode, so a refusal here comes from the url and not from a bad
    // call.
    for (std::size_t i = 0; i < commands.size(); ++i)
        input.push_back(call_line(static_cast<int>(i + 1), commands[i], args_for(commands[i]), "main",
                                  "https://evil.example/"));
    // The app's own host over plain http is refused as well: a matching host alone is not enough.
    // Id 100 must stay above the ids of the loop, so the list has to remain shorter than 100
    // commands.
    input.push_back(
        call_line(100, "get_app_zoom", "{}", "main", "http://" + std::string(config::kWebHost) + "/"));
    const DriverRun r = run_driver(input, "other-origin");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const Answers a = answers(r);
    for (std::size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ(a.by_id.at(static_cast<int>(i + 1)), "err:Command " + commands[i] + " not allowed by ACL");
    EXPECT_EQ(a.by_id.at(100), "err:Command get_app_zoom not allowed by ACL");
    EXPECT_EQ(r.lines.back(), R"({"exit":0})") << "end of input exits with 0";
}

// Drives the hooks in one run and looks for the records they leave. has ignores order, so only the
// exit record's place at the end is checked.
TEST(DesktopDriver, WindowHooksAndNavigation) {
    const std::string origin(config::kWebOrigin);
    const DriverRun r = run_driver(
        {
            R"({"close":"main"})",
            R"({"page-load":"started","webview":"main","url":")" + origin + R"(/"})",
            R"({"web-content-terminated":"main"})",
            R"({"navigate":")" + origin + R"(/notes"})",
            R"({"navigate":")" + origin + R"(/p/shared"})",
            R"({"navigate":"mailto:a@b.c"})",
            R"({"run":"opened-urls","urls":["plumeboard://note?id=a"]})",
            call_line(1, "open_url_drain", "{}"),
            call_line(2, "opener.open_url", R"({"url":"tel:123"})"),
            R"({"run":"exit"})",
        },
        "hooks");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto has = [&](const std::string& line) {
        return std::find(r.lines.begin(), r.lines.end(), line) != r.lines.end();
    };
    // Closing the main window hides it instead of ending the program, which goes on to handle the
    // lines that follow.
    EXPECT_TRUE(has(R"({"window":"main","op":"hide"})"));
    EXPECT_TRUE(has(R"({"window":"main","op":"reload"})"));
    EXPECT_TRUE(has(R"({"navigation":"allow"})"));
    // The shared page is handed to the system to open and is also refused as a navigation. With
    // the mailto address that makes the two refusals counted below, out of three navigations.
    EXPECT_TRUE(has(R"({"open":")" + origin + R"(/p/shared"})"));
    // The url that arrived through opened-urls is held until open_url_drain asks for it.
    EXPECT_TRUE(has(R"({"id":1,"ok":["plumeboard://note?id=a"]})"));
    // This wording differs from the ACL refusal: the main page may call the opener, but not with a
    // tel address.
    EXPECT_TRUE(has(R"({"id":2,"err":"Not allowed to open url tel:123"})"));
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), R"({"navigation":"refuse"})"), 2);
    EXPECT_EQ(r.lines.back(), R"({"exit":0})");
}

// The misspelt "commited" is deliberate, as it has to be an unknown phase. The last row is a valid
// answer that fails only because no dialog is open at that moment.
TEST(DesktopDriver, BadLinesAreReportedAndSkipped) {
    // Each line with the reason reported for it (the parser's own words for "not json").
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"not json", ""},
        {"[1]", "not an object"},
        {R"({"unknown":1})", "unknown line"},
        {R"({"page-load":"commited","webview":"main"})", "unknown page-load phase"},
        {R"({"tray-icon":"left","state":"pressed"})", "unknown mouse button state"},
        {R"({"tray-icon":"thumb"})", "unknown mouse button"},
        {R"({"dialog":"maybe"})", "unknown dialog answer"},
        {R"({"dialog":"accept"})", "no dialog is open"},
    };
    std::vector<std::string> input;
    for (const auto& [line, why] : bad) input.push_back(line);
    input.push_back(call_line(1, "get_app_zoom", "{}"));
    const DriverRun r = run_driver(input, "bad-lines");
    EXPECT_EQ(r.exit_code, 0);
    // With a reason the whole report is matched, as in "[headless] bad input line: not an object:
    // [1]". An empty reason matches just the tail ": not json", which leaves the parser's wording
    // free to change.
    for (const auto& [line, why] : bad)
        EXPECT_NE(r.err.find(why.empty() ? ": " + line + "\n"
                                         : "[headless] bad input line: " + why + ": " + line + "\n"),
                  std::string::npos)
            << line << "\n"
            << r.err;
    // The call behind the eight bad lines is still answered. Its line is one of the ten counted
    // below: 1 window, 1 tray, 4 for creating and ordering out two panels, 1 answer, 2 for the
    // clear at exit and 1 exit.
    EXPECT_EQ(answers(r).by_id.at(1), "ok:1.0");
    // The skipped lines did nothing: only the start-up records (the main
    // window, the tray, both overlay panels created and ordered out), the
    // answer, the exit's clear of the overlay (both ordered out) and the exit.
    EXPECT_EQ(r.lines.size(), 10u);
}

// A FIFO, a socket or a directory where the settings files or the widget
// snapshot's files belong: each reads as unreadable at once, so the program
// starts with its defaults and answers.
TEST(DesktopDriver, AnswersWithSpecialFilesWhereItsFilesBelong) {
    const std::string snapshot = R"({"version":1,"generatedAtMs":1765843200000,"dayKey":"2026-12-16",)"
                                 R"("deepLink":"plumeboard://calendar?view=timegrid","blocks":[]})";
    // The order matters: the check at the end of the loop picks places 0, 2 and 3 by index, the
    // zoom file and the two snapshot files.
    const std::vector<std::string> places = {
        "data/zoom",
        "data/desktop-widget.json",
        "groups/group.app.plumeboard.desktop/timetable-widget-v1.json",
        "groups/PB4DESK7Q2.group.app.plumeboard.desktop/timetable-widget-v1.json",
        "defaults/group.app.plumeboard.desktop.json",
    };
    // Every place at once: each reader meets its special file in one run.
    for (const auto kind : testing::all_specials()) {
        SCOPED_TRACE(testing::special_name(kind));
        const std::vector<std::string> input = {
            call_line(1, "get_app_zoom", "{}"),
            call_line(2, "widget_set_snapshot", R"({"snapshot":)" + snapshot + "}"),
            call_line(3, "set_app_zoom", R"({"zoom":1.25})"),
        };
        // The callback plants the files in the run's home before the program starts. An ASSERT
        // inside it leaves only the callback, so a failed planting is reported while the rest of
        // the test still runs.
        const DriverRun r = run_driver(input, "special-" + std::string(testing::special_name(kind)),
                                       [&](const std::filesystem::path& home) {
                                           for (const auto& place : places)
                                               ASSERT_TRUE(testing::plant_special(home / place, kind))
                                                   << place;
                                       });
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const Answers a = answers(r);
        for (int id : {1, 2, 3}) EXPECT_EQ(a.count.count(id) ? a.count.at(id) : 0, 1) << id;
        const auto answer = [&](int id) { return a.by_id.count(id) ? a.by_id.at(id) : "(none)"; };
        EXPECT_EQ(answer(1), "ok:1.0");
        // Only a directory cannot be replaced by a file.
        const bool directory = kind == testing::Special::directory;
        // A snapshot that cannot be stored comes back as an error naming the cause, while a FIFO
        // or socket is simply replaced and the store succeeds.
        if (directory) {
            EXPECT_EQ(answer(2).rfind("err:write failed: cannot replace ", 0), 0u) << answer(2);
            EXPECT_NE(answer(2).find(": Is a directory"), std::string::npos) << answer(2);
        } else {
            EXPECT_EQ(answer(2).rfind(R"(ok:{"ok":true,)", 0), 0u) << answer(2);
        }
        // A zoom that could not be saved is answered with null and not with an error; a saved one
        // is answered with the new value.
        EXPECT_EQ(answer(3), directory ? "ok:null" : "ok:1.25");
        if (!directory) {
            // What stood where a replaced file goes is now that file.
            for (const auto& place : {places[0], places[2], places[3]})
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(r.home / place)))
                    << place;
        }
    }
}

// Links planted at the zoom file's temporary: the save neither writes through
// them nor leaves the zoom file a link.
TEST(DesktopDriver, ZoomSavesNeverFollowALinkAtTheirTemporary) {
    // The two kinds need different checks. A symbolic link could leave zoom as a link, while a
    // hard link looks like a regular file and gives itself away only by its link count.
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        const DriverRun r =
            run_driver({call_line(1, "set_app_zoom", R"({"zoom":1.25})")}, "zoom-tmp-link",
                       [&](const std::filesystem::path& home) {
                           std::filesystem::create_directories(home / "data");
                           // The stream is a temporary, closed at the end of this statement, so
                           // the bytes are on disk before the link is made. A hard link also needs
                           // its target to exist already.
                           std::ofstream(home / "victim") << "victim's bytes";
                           if (hard)
                               std::filesystem::create_hard_link(home / "victim", home / "data" / "zoom.tmp");
                           else
                               std::filesystem::create_symlink(home / "victim", home / "data" / "zoom.tmp");
                       });
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const Answers a = answers(r);
        EXPECT_EQ(a.by_id.count(1) ? a.by_id.at(1) : "(none)", "ok:1.25");
        // Opening zoom.tmp for writing without removing the link first would have changed this
        // file, through either kind of link.
        EXPECT_EQ(pb::testing::file_text(r.home / "victim"), "victim's bytes");
        // symlink_status looks at the entry itself; plain status would follow a link to victim and
        // call it a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(r.data() / "zoom")));
        // If the planted hard link had been renamed into place, zoom and victim would be the same
        // file and the count would be 2.
        EXPECT_EQ(std::filesystem::hard_link_count(r.data() / "zoom"), 1u);
        EXPECT_EQ(pb::testing::file_text(r.data() / "zoom"), R"({"unified":true,"version":2,"zoom":1.25})");
        // Here too the entry itself is examined, so even a dangling link left behind would be
        // noticed.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(r.data() / "zoom.tmp")));
    }
}

}  // namespace
}  // namespace pb
