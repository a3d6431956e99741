// The shell's features through `plumeboard-desktop --headless`: the tray's
// desktop calendar switch, the View menu's zoom and deep links.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/driver_run.hpp"
#include "support/files.hpp"

namespace pb {
namespace {

namespace fs = std::filesystem;

using DriverOutput = testing::DriverRun;

// Puts shell- before the run's name, so zoom-in runs as shell-zoom-in.
DriverOutput run_driver(const std::vector<std::string>& input, const std::string& name) {
    return testing::run_driver(input, "shell-" + name);
}

std::string read(const fs::path& p) {
    return pb::testing::read_file(p).value_or("<none>");
}

// The index of `line` in the output, or -1.
long index_of(const DriverOutput& r, const std::string& line) {
    // Compares whole lines and finds the first equal one, unlike the substring search in
    // overlay_lines.hpp. Callers that expect a line at index + 1 first assert that the index is
    // not negative: with -1, a follower at index 0 would pass.
    const auto it = std::find(r.lines.begin(), r.lines.end(), line);
    return it == r.lines.end() ? -1 : static_cast<long>(it - r.lines.begin());
}

// The monitor is given in the input because the expected position depends on the screen.
TEST(ShellFeaturesE2E, TrayWidgetChoiceOpensTheCalendarAtTheDefaultPlace) {
    const DriverOutput r = run_driver(
        {
            R"({"monitors":[{"name":"a","x":0,"y":0,"width":2560,"height":1600,"scale":2}]})",
            R"({"tray":"tray_widget"})",
        },
        "tray-widget");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // x and y stay null although the window is placed below: the default place is not stored as a
    // chosen one.
    EXPECT_EQ(read(r.data() / "desktop-widget.json"), R"({"enabled":true,"x":null,"y":null})");
    const long created = index_of(
        r,
        R"({"window":"widget","op":"create","url":"https://plumeboard.app/?widget=calendar","title":"Plumeboard 달력 위젯","visible":true})");
    ASSERT_GE(created, 0) << r.err;
    // The position must be the very next line after the window's creation.
    EXPECT_EQ(index_of(r, R"({"window":"widget","op":"set_outer_position","x":1272,"y":112})"), created + 1);
    EXPECT_EQ(r.lines.back(), R"({"exit":0})");
}

// The calendar is opened first so that there are two webviews to tell.
TEST(ShellFeaturesE2E, ZoomInWritesTheFileAndTellsEveryWebview) {
    const DriverOutput r = run_driver(
        {
            R"({"tray":"tray_widget"})",
            R"({"menu":"zoom_in"})",
            R"({"id":1,"call":"get_app_zoom"})",
        },
        "zoom-in");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read(r.data() / "zoom"), R"({"unified":false,"version":2,"zoom":1.1})");
    // No temporary file may be left beside the finished one.
    EXPECT_FALSE(fs::exists(r.data() / "zoom.tmp"));
    const long applied = index_of(r, R"({"window":"main","op":"set_zoom","zoom":1.1})");
    ASSERT_GE(applied, 0);
    // The order is fixed and without gaps: the main window's zoom is set, then main is told, then
    // the widget.
    EXPECT_EQ(index_of(r, R"({"event":"pb-app-zoom-changed","webview":"main","payload":1.1})"), applied + 1);
    EXPECT_EQ(index_of(r, R"({"event":"pb-app-zoom-changed","webview":"widget","payload":1.1})"),
              applied + 2);
    EXPECT_GE(index_of(r, R"({"id":1,"ok":1.1})"), 0);
}

// The first run must end before the second starts in its home directory, since the stored zoom is
// the only thing carried over. The second run sends no menu line, so 0.9 can only come from there.
TEST(ShellFeaturesE2E, StoredZoomIsAppliedAtTheNextStart) {
    const DriverOutput first = run_driver({R"({"menu":"zoom_out"})"}, "zoom-restart");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    // Reuse the same home for a second run.
    const DriverOutput second = testing::run_driver_in(first.home, {R"({"id":1,"call":"get_app_zoom"})"});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    // Joined into one string so that a failure prints the whole output.
    std::string out;
    for (const auto& l : second.lines) out += l + "\n";
    EXPECT_NE(out.find(R"({"window":"main","op":"set_zoom","zoom":0.9})"), std::string::npos) << out;
    EXPECT_NE(out.find(R"({"id":1,"ok":0.9})"), std::string::npos) << out;
}

// Sends three links in one batch: two with the app's scheme, one of them in capitals, and a web
// link that must not reach the queue.
TEST(ShellFeaturesE2E, OpenedDeepLinkIsQueuedAnnouncedAndDrained) {
    const DriverOutput r = run_driver(
        {
            R"({"run":"opened-urls","urls":["plumeboard://note?id=x","https://example.org/","PLUMEBOARD://note?id=y"]})",
            R"({"id":1,"call":"open_url_drain"})",
            R"({"id":2,"call":"open_url_drain"})",
        },
        "deep-link");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // This is the script as it stands inside a JSON string, so the raw literals keep the
    // backslashes before the inner quotes. The event is dispatched only when the page's location
    // is one of the listed app origins.
    const std::string script =
        R"(if ((window.location.protocol === 'https:' && window.location.host === 'plumeboard.app') || )"
        R"((window.location.protocol === 'pbapp:' && window.location.host === 'localhost') || )"
        R"(((window.location.protocol === 'http:' || window.location.protocol === 'https:') && )"
        R"(window.location.host === 'pbapp.localhost')) {)"
        R"(window.dispatchEvent(new CustomEvent('pb-open-url',{detail:{url:\"plumeboard://note?id=x\"}})))"
        R"(})";
    const long announced = index_of(r, R"({"eval":")" + script + R"(","webview":"main"})");
    ASSERT_GE(announced, 0);
    // One show line for the whole batch, not one for each link.
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), R"({"window":"main","op":"show"})"), 1);
    EXPECT_GT(index_of(r, R"({"window":"main","op":"show"})"), announced) << "restored after the batch";
    // The scheme is compared as the parser writes it: in lower case.
    const long drained = index_of(r, R"({"id":1,"ok":["plumeboard://note?id=x","plumeboard://note?id=y"]})");
    EXPECT_GT(drained, announced);
    // The first drain empties the queue, so the second answers with an empty list.
    EXPECT_GT(index_of(r, R"({"id":2,"ok":[]})"), drained);
}

// Sends every row in a single batch and compares the drained list as a whole. The escapes in the
// rows are decoded by the driver: \t reaches the parser as a real tab, which it drops, turning no,
// tab, te into note.
TEST(ShellFeaturesE2E, DeepLinksArriveAsTheParserSerialisesThem) {
    // Each link as the system sends it and as the page drains it (empty: refused), both as the
    // contents of a JSON string.
    const std::pair<std::string, std::string> rows[] = {
        {"plumeboard://Note?id=z", "plumeboard://Note?id=z"},
        {R"(plumeboard://note?id=a\\b)", R"(plumeboard://note?id=a\\b)"},
        {"plumeboard://note?title=\xED\x95\x9C\xEA\xB8\x80", "plumeboard://note?title=%ED%95%9C%EA%B8%80"},
        {"plumeboard://note?a|b", "plumeboard://note?a|b"},
        {R"(plumeboard://note?id=\"q\")", "plumeboard://note?id=%22q%22"},
        {R"(  plumeboard://no\tte?id=t )", "plumeboard://note?id=t"},
        {"plumeboard://note/./x/../y?id=u", "plumeboard://note/y?id=u"},
        // The port "te" is invalid: the link fails, it never becomes plumeboard://note.
        {"plumeboard://no:te?id=x", ""},
        // Without a host the path keeps its "/." and the link is not of the form plumeboard://.
        {"plumeboard:/.//note?id=y", ""},
    };
    std::string urls, drained;
    // Builds both lists in row order, with a comma before each item but the first. Refused rows
    // add nothing to the expected list, so one that slipped through would break the exact match
    // below, as would a changed order.
    for (const auto& [sent, kept] : rows) {
        urls += (urls.empty() ? "\"" : ",\"") + sent + "\"";
        if (!kept.empty()) drained += (drained.empty() ? "\"" : ",\"") + kept + "\"";
    }
    const DriverOutput r = run_driver(
        {
            R"({"run":"opened-urls","urls":[)" + urls + "]}",
            R"({"id":1,"call":"open_url_drain"})",
        },
        "deep-link-parsed");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_GE(index_of(r, R"({"id":1,"ok":[)" + drained + "]}"), 0) << r.err;
}

// What follows the colon in the authority is a port, and letters there make the whole address
// invalid. bank:ing.example must therefore not be taken for the host bank, nor plumeboard.app:x
// for the app's own page.
TEST(ShellFeaturesE2E, APortWithLettersNamesNoOtherHost) {
    const DriverOutput r = run_driver(
        {
            R"({"navigate":"https://bank:ing.example/"})",
            R"({"navigate":"https://plumeboard.app:x/p/y"})",
            R"({"id":1,"call":"opener.open_url","args":{"url":"https://bank:ing.example/"}})",
        },
        "port-letters");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Both navigations are refused, including the one that begins with the app's host.
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), R"({"navigation":"refuse"})"), 2);
    // The error repeats the address exactly as the call gave it.
    EXPECT_GE(index_of(r, R"({"id":1,"err":"Not allowed to open url https://bank:ing.example/"})"), 0);
    // Matches on the start of the line, so an open of any address at all would be counted, not
    // just this one.
    EXPECT_EQ(std::count_if(r.lines.begin(), r.lines.end(),
                            [](const std::string& l) { return l.rfind(R"({"open":)", 0) == 0; }),
              0);
}

}  // namespace
}  // namespace pb
