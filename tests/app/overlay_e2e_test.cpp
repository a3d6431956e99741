// The overlay end to end: the page's overlay commands, pointer, clicks,
// drags, Escape and the context menu through the headless driver, each case
// fresh after a session and a snapshot of two open tasks.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/driver_run.hpp"
#include "app/overlay_lines.hpp"
#include "core/json/writer.hpp"
#include "platform/foundation/app_identity.hpp"
#include "support/files.hpp"

namespace pb {
namespace {

using testing::all;
using testing::between;
using testing::call;
using testing::DriverRun;
using testing::has;
using testing::index_of;
using testing::mark;
using testing::run_driver;
using testing::snapshot_json;

// A session and a snapshot (todo 2 unless told otherwise), then `lines`.
std::vector<std::string> session(std::vector<std::string> lines, int tasks = 2) {
    // The session has to begin before the snapshot is sent: without one the snapshot is answered
    // with an error, as the capability test below shows. The ids 901 and 902 keep clear of the
    // small ids the tests use for their own calls.
    std::vector<std::string> in = {
        call(901, "mac_notch_begin_session", R"({"sessionNonce":"s-1"})"),
        call(902, "mac_notch_set_snapshot", "{\"snapshot\":" + snapshot_json(tasks) + "}")};
    in.insert(in.end(), lines.begin(), lines.end());
    return in;
}

// Two points from the left edge and level with the middle of the resting tab, whose frame starts
// at y 397.5 and is 80 high: 397.5 + 40 = 437.5.
const std::string kTabOutPointer = R"({"pointer":{"x":2,"y":437.5}})";
// Longer than the 0.22 seconds the tab takes to slide, so the lines after it meet a tab at rest.
const std::string kWait03 = R"({"wait":0.3})";

// Puts the tab out before the given lines run, so a test can click or drag it at once. Marks
// placed in those lines leave the emerging itself out of the stretch they enclose.
std::vector<std::string> tab_out(std::vector<std::string> lines) {
    std::vector<std::string> in = {kTabOutPointer, kWait03};
    in.insert(in.end(), lines.begin(), lines.end());
    return session(in);
}

TEST(OverlayE2E, StartupCreatesBothPanelsHidden) {
    const DriverRun r = run_driver({mark(1)}, "overlay-startup");
    const auto first = std::vector<std::string>(r.lines.begin(), r.lines.begin() + 6);
    // The panels are created in the order 1, 2 and only then both ordered out, so the positions in
    // the output are part of what is checked.
    EXPECT_EQ(
        first[2],
        R"({"panel":1,"op":"create","title":"Plumeboard 오늘 진행","style":128,"level":26,"behaviour":329,)"
        R"("opaque":false,"shadow":false,"ignores_mouse":false})");
    EXPECT_EQ(
        first[3],
        R"({"panel":2,"op":"create","title":"Plumeboard 오늘 할 일","style":128,"level":26,"behaviour":329,)"
        R"("opaque":false,"shadow":false,"ignores_mouse":false})");
    EXPECT_EQ(first[4], R"({"panel":1,"op":"order_out"})");
    EXPECT_EQ(first[5], R"({"panel":2,"op":"order_out"})");
}

TEST(OverlayE2E, TheTabEmergesNearTheEdgeAndRetractsAfterThePointerLeaves) {
    // The marks cut the output into stretches: emerging, a pointer move to x 110, the retraction,
    // and the time after it. An event is thereby tied to the input that caused it.
    const DriverRun r = run_driver(
        session({mark(1), kTabOutPointer, mark(2), R"({"pointer":{"x":110,"y":437.5}})", mark(3), kWait03,
                 R"({"pointer":{"x":130,"y":437.5}})", R"({"wait":0.5})", mark(4), kWait03, mark(5)}),
        "overlay-emerge");
    const auto out = between(r, 1, 2);
    // At x -30 and 30 wide, the tab starts with its right edge at 0, wholly off the screen. The
    // slide to -6 leaves 24 points showing.
    const auto f = index_of(
        out,
        R"({"panel":1,"op":"set_frame","x":-30.0,"y":397.5,"width":30.0,"height":80.0,"display":false})");
    // Fatal, since the checks below index the output from this position.
    ASSERT_GE(f, 0) << all(out);
    // The order matters: the panel gets its frame and turns transparent before it is ordered
    // front, so it does not flash up before the animation fades it in.
    EXPECT_EQ(out[static_cast<std::size_t>(f + 1)], R"({"panel":1,"op":"set_alpha","alpha":0.0})");
    EXPECT_EQ(out[static_cast<std::size_t>(f + 2)], R"({"panel":1,"op":"order_front"})");
    EXPECT_EQ(
        out[static_cast<std::size_t>(f + 3)],
        R"({"panel":1,"op":"animate","duration":0.22,"timing":"ease_out","x":-6.0,"y":397.5,"width":30.0,)"
        R"("height":80.0,"display":true,"alpha":1.0})");
    // The move to x 110 causes no output of its own, though it lies well outside the 24 points of
    // the tab that show.
    EXPECT_TRUE(between(r, 2, 3).empty()) << all(between(r, 2, 3));
    const auto leaving = between(r, 3, 4);
    EXPECT_TRUE(has(leaving,
                    R"({"panel":1,"op":"animate","duration":0.22,"timing":"ease_in","x":-30.0,"y":397.5,)"
                    R"("width":30.0,"height":80.0,"display":true,"alpha":0.0})"))
        << all(leaving);
    // The panel may be hidden only once its slide is over. The slide starts within the 0.5 second
    // wait and lasts 0.22, so the hiding is looked for after another 0.3 seconds.
    EXPECT_FALSE(has(leaving, R"({"panel":1,"op":"order_out"})"));
    EXPECT_TRUE(has(between(r, 4, 5), R"({"panel":1,"op":"order_out"})"));
}

TEST(OverlayE2E, AClickOnTheTabOpensTheSummaryAndAClickElsewhereClosesIt) {
    const DriverRun r = run_driver(tab_out({mark(1), R"({"click":{"x":10,"y":437.5}})", mark(2),
                                            R"({"click":{"x":700,"y":437.5}})", mark(3)}),
                                   "overlay-summary");
    const auto open = between(r, 1, 2);
    // The summary stands beside the tab and shares its middle: 326.5 + 222 / 2 = 437.5. Its left
    // edge at 32 is 8 points from the tab's right edge at 24.
    const auto f = index_of(
        open,
        R"({"panel":2,"op":"set_frame","x":32.0,"y":326.5,"width":340.0,"height":222.0,"display":false})");
    ASSERT_GE(f, 0) << all(open);
    // Alpha and content are set before the panel is ordered front, so the summary never appears
    // empty or with an old opacity.
    EXPECT_EQ(open[static_cast<std::size_t>(f + 1)], R"({"panel":2,"op":"set_alpha","alpha":1.0})");
    EXPECT_EQ(open[static_cast<std::size_t>(f + 2)], R"({"panel":2,"op":"set_content"})");
    EXPECT_EQ(open[static_cast<std::size_t>(f + 3)], R"({"panel":2,"op":"order_front"})");
    const auto close = between(r, 2, 3);
    EXPECT_TRUE(has(close, R"({"panel":2,"op":"order_out"})")) << all(close);
    // Closing the summary sends the tab back as well, and at once: there is no wait between the
    // click and the mark.
    EXPECT_TRUE(has(close, R"("timing":"ease_in","x":-30.0,"y":397.5)")) << all(close);
}

TEST(OverlayE2E, TheTrayOpensTheSummaryOfTheFiveKeptTasksAndEscapeClosesIt) {
    // Seven tasks are sent, but the summary grows only to the size for five. Two tasks took a
    // height of 222, and three more rows of 52 give 222 + 156 = 378.
    const DriverRun r =
        run_driver(session({mark(1), R"({"tray":"tray_notch"})", mark(2), R"({"key":"escape","panel":2})",
                            mark(3), R"({"inspect":"panels"})"},
                           7),
                   "overlay-tray");
    const auto open = between(r, 1, 2);
    // The tray brings the tab out too, although no pointer line has been sent.
    EXPECT_TRUE(has(open,
                    R"({"panel":1,"op":"animate","duration":0.22,"timing":"ease_out","x":-6.0,"y":397.5,)"
                    R"("width":30.0,"height":80.0)"))
        << all(open);
    // The taller summary keeps its middle level with the tab: 248.5 + 378 / 2 = 437.5.
    EXPECT_TRUE(has(
        open,
        R"({"panel":2,"op":"set_frame","x":32.0,"y":248.5,"width":340.0,"height":378.0,"display":false})"))
        << all(open);
    const auto escape = between(r, 2, 3);
    EXPECT_TRUE(has(escape, R"({"panel":2,"op":"order_out"})")) << all(escape);
    // No beep shows that the panel took the Escape key instead of letting it pass unhandled.
    EXPECT_FALSE(has(escape, "beep"));
    // Ordering out only hides the panel: its frame and alpha stay as they were, and visible alone
    // tells that it is closed.
    EXPECT_TRUE(has(r.lines, R"({"panel":2,"title":"Plumeboard 오늘 할 일","x":32.0,"y":248.5,"width":340.0,)"
                             R"("height":378.0,"alpha":1.0,"visible":false,"key":false})"));
}

TEST(OverlayE2E, DraggingAnchorsTheTabAndTheMenuActsOnIt) {
    // Inspecting once before and once after the release shows that the tab follows the pointer
    // during the drag and stays put when dropped. The later clicks aim at wherever the tab then
    // stands: y 700 after the drop, 437.5 once it is back in the middle.
    const DriverRun r = run_driver(tab_out({mark(1),
                                            R"({"press":{"x":10,"y":437.5}})",
                                            R"({"pointer":{"x":10,"y":700}})",
                                            R"({"inspect":"panels"})",
                                            mark(2),
                                            R"({"release":{"x":10,"y":700}})",
                                            R"({"inspect":"panels"})",
                                            mark(3),
                                            R"({"click":{"x":10,"y":700},"button":"right"})",
                                            mark(4),
                                            R"({"context-menu":"choose","title":"가운데로 되돌리기"})",
                                            mark(5),
                                            R"({"wait":0.2})",
                                            R"({"click":{"x":10,"y":437.5},"button":"right"})",
                                            mark(6),
                                            R"({"context-menu":"choose","title":"설정 열기…"})",
                                            mark(7),
                                            R"({"click":{"x":10,"y":437.5},"button":"right"})",
                                            R"({"context-menu":"choose","title":"책갈피 끄기"})",
                                            mark(8)}),
                                   "overlay-drag");
    // Grabbed at its middle, the tab keeps the pointer there: 700 - 40 = 660. The text stops
    // before the alpha so that it depends on the frame alone.
    const std::string at660 =
        R"({"panel":1,"title":"Plumeboard 오늘 진행","x":-6.0,"y":660.0,"width":30.0,"height":80.0,)";
    EXPECT_TRUE(has(between(r, 1, 2), at660)) << all(between(r, 1, 2));
    const auto dropped = between(r, 2, 3);
    EXPECT_TRUE(has(dropped, at660)) << all(dropped);
    // The tab already stands where it is dropped, so the release must not start a slide.
    EXPECT_FALSE(has(dropped, "animate"));
    // The page is told the new place as a share of the height: 437.5 is the halfway point of 875,
    // and 700 / 875 = 0.8.
    EXPECT_TRUE(has(dropped,
                    R"({"event":"pb-mac-notch-anchor","webview":"main","payload":{"anchor":"custom",)"
                    R"("anchorEdge":"left","anchorY":0.8,"anchorScreen":"Built-in Display"}})"))
        << all(dropped);
    // The first item is a disabled hint, which the test of the bad lines below tries to choose in
    // vain.
    const auto menu = between(r, 3, 4);
    EXPECT_TRUE(has(
        menu, R"({"context-menu":{"x":10.0,"y":700.0,"items":[{"title":"왼쪽 책갈피 — 위아래로 끌어 옮겨요",)"
              R"("enabled":false},{"title":"가운데로 되돌리기","enabled":true},{"separator":true},)"
              R"({"title":"책갈피 끄기","enabled":true},{"title":"설정 열기…","enabled":true}]}})"))
        << all(menu);
    // Going back to the middle takes 0.12 seconds instead of the 0.22 of emerging. The 0.2 second
    // wait that follows mark 5 lets it finish before the tab is clicked at its old place.
    const auto middle = between(r, 4, 5);
    EXPECT_TRUE(has(middle,
                    R"({"panel":1,"op":"animate","duration":0.12,"timing":"ease_out","x":-6.0,"y":397.5,)"
                    R"("width":30.0,"height":80.0,"display":true})"))
        << all(middle);
    EXPECT_TRUE(has(middle, R"("payload":{"anchor":"left-middle"}})"));
    // Opening the settings is passed to the page as a flag beside the anchor. The panels
    // themselves do nothing.
    const auto settings = between(r, 6, 7);
    EXPECT_TRUE(has(settings, R"("payload":{"anchor":"left-middle","openSettings":true}})")) << all(settings);
    EXPECT_FALSE(has(settings, R"({"panel":)")) << all(settings);
    // Choosing an item ends the menu, so the tab was clicked again before this choice. Switching
    // the tab off both retracts it and tells the page.
    const auto off = between(r, 7, 8);
    EXPECT_TRUE(has(off, R"("timing":"ease_in")")) << all(off);
    EXPECT_TRUE(has(off, R"("payload":{"anchor":"left-middle","enabled":false}})")) << all(off);
}

TEST(OverlayE2E, WhileTheMenuIsOpenNothingMovesAndTheTabRetractsAfterIt) {
    const DriverRun r = run_driver(
        tab_out({R"({"click":{"x":10,"y":437.5},"button":"right"})", mark(1),
                 R"({"pointer":{"x":300,"y":437.5}})", R"({"wait":1})", mark(2),
                 R"({"context-menu":"close"})", R"({"wait":0.44})", mark(3), R"({"wait":0.02})", mark(4)}),
        "overlay-menu-open");
    // The pointer is far from the tab for a whole second, yet nothing is written while the menu is
    // open.
    EXPECT_TRUE(between(r, 1, 2).empty()) << all(between(r, 1, 2));
    // The delay before retracting counts from the closing of the menu, not from when the pointer
    // left. Nothing happens for 0.44 seconds and the slide starts within the next 0.02, so the
    // delay lies between 0.44 and 0.46.
    EXPECT_FALSE(has(between(r, 2, 3), "ease_in")) << all(between(r, 2, 3));
    EXPECT_TRUE(has(between(r, 3, 4), R"("timing":"ease_in")")) << all(between(r, 3, 4));
}

TEST(OverlayE2E, OpacityAndHandoffAttention) {
    // An opacity below what either panel accepts: the 0.1 asked for comes out as 0.4 on the tab
    // and 0.7 on the summary.
    const std::string appearance = R"({"appearance":{"edge":"left","screen":"any","opacity":0.1}})";
    const DriverRun r = run_driver(
        session({kTabOutPointer, kWait03, mark(1), call(10, "mac_notch_set_appearance", appearance), mark(2),
                 R"({"pointer":{"x":700,"y":437.5}})", R"({"wait":1})", mark(3),
                 call(11, "mac_notch_set_attention", R"({"attention":{"count":3,"newestId":"h1"}})"),
                 R"({"wait":0.3})", R"({"pointer":{"x":600,"y":300}})", R"({"wait":1})", mark(4),
                 R"({"click":{"x":10,"y":437.5}})", mark(5)}),
        "overlay-opacity-attention");
    const auto opacity = between(r, 1, 2);
    EXPECT_TRUE(has(opacity, R"({"panel":1,"op":"set_alpha","alpha":0.4})")) << all(opacity);
    EXPECT_TRUE(has(opacity, R"({"panel":2,"op":"set_alpha","alpha":0.7})"));
    // A new opacity is set directly on the panels, with no fade.
    EXPECT_FALSE(has(opacity, "animate"));
    // The attention brings the tab out while the pointer is far away, then holds it there: a
    // further move and a full second cause no retraction. The slide ends at the 0.4 set before,
    // not at 1.0.
    const auto pinned = between(r, 3, 4);
    EXPECT_TRUE(has(pinned,
                    R"({"panel":1,"op":"animate","duration":0.22,"timing":"ease_out","x":-6.0,"y":397.5,)"
                    R"("width":30.0,"height":80.0,"display":true,"alpha":0.4})"))
        << all(pinned);
    EXPECT_FALSE(has(pinned, "ease_in"));
    EXPECT_TRUE(has(between(r, 4, 5), R"({"panel":2,"op":"order_front"})")) << all(between(r, 4, 5));
    // The click that opens the summary also acknowledges the newest handoff, h1, and this is kept
    // in the defaults file. It can be read after the program has ended because the result keeps
    // the temporary folder alive.
    const std::string stored = pb::testing::file_text(
        r.home / "defaults" / (std::string(app_identity::bundle_identifier) + ".json"));
    EXPECT_NE(stored.find(R"("pb.handoff.acknowledged.v1":"h1")"), std::string::npos) << stored;
}

TEST(OverlayE2E, CapabilityScreensAccessAndSession) {
    // A display whose top is split: the left area ends at 658 and the right one starts at 854,
    // leaving 196 points between them. Both reach the top edge, 950 + 32 = 982, and their height
    // matches safe-top.
    const std::string housing =
        R"({"screens":[{"name":"Built-in Display with Camera Housing","x":0,"y":0,"width":1512,"height":982,)"
        R"("visible":{"x":0,"y":0,"width":1512,"height":944},"scale":2,"builtin":true,"safe-top":32,)"
        R"("aux-left":{"x":0,"y":950,"width":658,"height":32},"aux-right":{"x":854,"y":950,"width":658,"height":32}}],"main":0})";
    // The first snapshot comes before the session on purpose and is refused; the same snapshot is
    // sent again afterwards so that the tab can come out. The capability is asked before and after
    // the change of screens.
    const DriverRun r =
        run_driver({call(1, "mac_notch_capability", "{}"),
                    call(2, "mac_notch_set_snapshot", "{\"snapshot\":" + snapshot_json(2) + "}"),
                    call(3, "mac_notch_begin_session", R"({"sessionNonce":"s-1"})"),
                    call(4, "mac_notch_set_snapshot", "{\"snapshot\":" + snapshot_json(2) + "}"),
                    kTabOutPointer, kWait03, mark(5), housing, mark(6), call(7, "mac_notch_capability", "{}"),
                    call(8, "mac_notch_capability", "{}", "widget")},
                   "overlay-capability");
    auto answer = [&](int id) {
        // The comma ends the number, so that looking for id 1 does not find an id such as 10. With
        // no answer at all the result is an empty string, which fails the comparison.
        const std::string p = "{\"id\":" + std::to_string(id) + ",";
        for (const auto& l : r.lines)
            if (l.rfind(p, 0) == 0) return l;
        return std::string();
    };
    EXPECT_EQ(
        answer(1),
        R"({"id":1,"ok":{"supported":true,"physicalNotch":false,"maxVisibleTasks":5,"handoffAttention":true}})");
    EXPECT_EQ(answer(2), R"({"id":2,"err":"mac notch session is not active"})");
    // A change of screens sends a tab that is out back in.
    EXPECT_TRUE(has(between(r, 5, 6), R"("timing":"ease_in")")) << all(between(r, 5, 6));
    EXPECT_EQ(
        answer(7),
        R"({"id":7,"ok":{"supported":true,"physicalNotch":true,"maxVisibleTasks":5,"handoffAttention":true}})");
    // The same command is refused for widget, and the refusal comes back as the answer to that
    // call.
    EXPECT_EQ(answer(8), R"({"id":8,"err":"Command mac_notch_capability not allowed by ACL"})");
}

TEST(OverlayE2E, NativeInputLinesNeedTheirWindowOrMenu) {
    // Some of these are refused by their form alone, such as an unknown key, others by the state
    // of the run, such as a panel that does not exist or a menu that is not open. Both kinds are
    // reported in the same way.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"({"key":"escape","panel":9})", "no such panel"},
        {R"({"key":"tab","panel":1})", "unknown key"},
        {R"({"context-menu":"close"})", "no open context menu"},
        {R"({"context-menu":"choose","title":"책갈피 끄기"})", "no open context menu with that enabled item"},
        {R"({"context-menu":"maybe"})", "unknown context-menu answer"},
        {R"({"inspect":"windows"})", "unknown inspect target"},
        {R"({"pointer":{"x":1}})", "pointer needs x and y"},
        {R"({"click":{"x":1,"y":1},"button":"thumb"})", "unknown mouse button"},
        {R"({"screens":{}})", "screens needs a list"},
        {R"({"screens":[{"x":0,"y":0,"width":10}]})", "a screen needs x, y, width and height"},
    };
    std::vector<std::string> input;
    // The bad lines go in first, while no menu can be open yet, which the two menu reasons in the
    // table rely on.
    for (const auto& [line, why] : bad) input.push_back(line);
    // With the menu open the menu lines work, and the other lines keep running.
    input.insert(input.end(), {call(901, "mac_notch_begin_session", R"({"sessionNonce":"s-1"})"),
                               call(902, "mac_notch_set_snapshot", "{\"snapshot\":" + snapshot_json(2) + "}"),
                               kTabOutPointer, kWait03, R"({"click":{"x":10,"y":437.5},"control":true})",
                               R"({"context-menu":"choose","title":"왼쪽 책갈피 — 위아래로 끌어 옮겨요"})",
                               mark(1), R"({"context-menu":"close"})"});
    const DriverRun r = run_driver(input, "overlay-bad-lines");
    // Bad lines are reported on standard error and neither stop the run nor change its exit
    // status.
    EXPECT_EQ(r.exit_code, 0);
    for (const auto& [line, why] : bad)
        EXPECT_NE(r.err.find("[headless] bad input line: " + why + ": " + line + "\n"), std::string::npos)
            << line << "\n"
            << r.err;
    // With the menu now open, choosing its disabled hint is still refused, with the same reason as
    // when no menu is open.
    EXPECT_NE(
        r.err.find(
            "no open context menu with that enabled item: {\"context-menu\":\"choose\",\"title\":\"왼쪽"),
        std::string::npos);
    EXPECT_TRUE(has(r.lines, R"({"id":1,"ok":1.0})"));
    // A click with control held opens the context menu just as the right button does.
    EXPECT_TRUE(has(r.lines, R"({"context-menu":{"x":10.0,"y":437.5)"));
}

}  // namespace
}  // namespace pb

namespace pb {
namespace {

// A scale-2 primary with a scale-1 display to its left, the main screen: the
// summary opens there, and its footer's click moves the main window onto
// that display, since the pointer is converted with the scale of the screen
// it lies on.
TEST(OverlayE2E, OpeningFromASummaryOnAScaleOneDisplayBesideAScaleTwoPrimaryMovesTheMainWindowThere) {
    const std::string screens =
        R"({"screens":[{"name":"Built-in","x":0,"y":0,"width":1440,"height":900,"scale":2,"builtin":true},)"
        R"({"name":"Side","x":-1920,"y":0,"width":1920,"height":1080,"scale":1}],"main":1})";
    // Both runs share this opening, so the summary stands in the same place in each. The first run
    // finds out where that is, and the second clicks there.
    const auto summaryOn = [&](std::vector<std::string> lines) {
        std::vector<std::string> in = {screens, R"({"tray":"tray_notch"})", R"({"wait":0.5})",
                                       R"({"inspect":"panels"})"};
        in.insert(in.end(), lines.begin(), lines.end());
        return session(in);
    };
    const DriverRun seen = run_driver(summaryOn({}), "overlay-multiscale-inspect");
    std::string panels;
    for (const auto& l : seen.lines)
        if (l.rfind(R"({"panels":)", 0) == 0) panels = l;
    // The summary's panel on the side display: its bottom left and width.
    const auto number = [&](const std::string& key, std::size_t from) {
        // Searches from a given position, so that a key is taken from the wanted panel and not
        // from one listed before it. The 3 skips the two quotes and the colon around the key; a
        // missing key gives 0.
        const std::size_t at = panels.find("\"" + key + "\":", from);
        return at == std::string::npos ? 0.0 : std::stod(panels.substr(at + key.size() + 3));
    };
    const std::size_t summary = panels.find(R"("panel":2)");
    ASSERT_NE(summary, std::string::npos) << panels;
    const double x = number("x", summary), y = number("y", summary);
    // A negative x is found only on the side display, as the primary starts at 0. A key that was
    // not found fails here too.
    ASSERT_LT(x, 0) << panels;
    // The footer lies at the bottom of the summary.
    json::Writer click;
    // The click lands 60 points in from the left and 14 up from the bottom, since y grows upwards
    // from the panel's lower edge.
    click.begin_object().key("click").begin_object().key("x").number(x + 60).key("y").number(y + 14);
    click.end_object().end_object();

    const DriverRun r =
        run_driver(summaryOn({mark(1), std::move(click).take(), mark(2)}), "overlay-multiscale");
    const auto out = between(r, 1, 2, "\"eval\"");
    EXPECT_TRUE(has(out, R"("action":"show"})")) << all(out);
    EXPECT_TRUE(has(out, R"({"window":"main","op":"show"})")) << all(out);
    // The minus sign is part of the searched text, so only a move to the left of the primary is
    // found.
    const auto moved = index_of(out, R"({"window":"main","op":"set_outer_position","x":-)");
    ASSERT_GE(moved, 0) << all(out);
    // Centred on the side display, which spans -1920 ... 0 in pixels.
    const std::string& line = out[static_cast<std::size_t>(moved)];
    // Skips the four characters of the key with its quotes and colon; the number is read up to the
    // comma after it.
    const double px = std::stod(line.substr(line.find("\"x\":") + 4));
    EXPECT_GE(px, -1920) << line;
    EXPECT_LT(px, 0) << line;
}

}  // namespace
}  // namespace pb
