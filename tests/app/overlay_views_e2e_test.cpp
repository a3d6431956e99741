// The overlay's drawn content end to end: the draw line's PNG and dump for
// both panels, clicks on the summary's rows, card, footer and close button,
// the task-done confetti window and the reduce-motion line. Each case runs
// fresh after a session and a snapshot of two open tasks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/driver_run.hpp"
#include "app/overlay_lines.hpp"
#include "core/json/writer.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace pb {
namespace {

using testing::all;
using testing::between;
using testing::call;
using testing::count;
using testing::DriverRun;
using testing::mark;
using testing::run_driver;
using testing::snapshot_json;

// The page's script lines, which the overlay's checks leave out.
const std::string kEval = "\"eval\"";

// A session, the snapshot, the summary opened from the tray, then `lines`.
std::vector<std::string> summaryOpen(std::vector<std::string> lines, std::vector<std::string> before = {}) {
    std::vector<std::string> in = std::move(before);
    in.push_back(call(901, "mac_notch_begin_session", R"({"sessionNonce":"s-1"})"));
    in.push_back(call(902, "mac_notch_set_snapshot", "{\"snapshot\":" + snapshot_json(2) + "}"));
    in.push_back(R"({"tray":"tray_notch"})");
    in.push_back(R"({"wait":0.5})");
    in.insert(in.end(), lines.begin(), lines.end());
    return in;
}

// The summary's panel is (32, 326.5, 340, 222): a point of its laid-out tree
// (y down from its top) in global points (y up).
std::string clickAt(double x, double y) {
    json::Writer w;
    w.begin_object().key("click").begin_object().key("x").number(32 + x).key("y").number(326.5 + 222 - y);
    w.end_object().end_object();
    return std::move(w).take();
}

// Centres in the summary as the Pango-measured dump lays it out: the first
// row's mark (12, 49, 18, 18), the second row's title (38, 97.99, 34.61, ...),
// the footer's text and the close button (308, 10, 20, 20).
const std::string kFirstMark = clickAt(21, 58);
const std::string kSecondTitle = clickAt(55, 105);
const std::string kFooter = clickAt(60, 207);
const std::string kClose = clickAt(318, 20);

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& png) {
    if (png.size() < 24) return {0, 0};
    const auto be = [&](std::size_t at) {
        return (std::uint32_t(static_cast<unsigned char>(png[at])) << 24) |
               (std::uint32_t(static_cast<unsigned char>(png[at + 1])) << 16) |
               (std::uint32_t(static_cast<unsigned char>(png[at + 2])) << 8) |
               std::uint32_t(static_cast<unsigned char>(png[at + 3]));
    };
    return {be(16), be(20)};
}

// The contrast ratio of a text colour blended at its alpha over a ground
// colour (both "#rrggbbaa"; the ground taken as opaque).
double contrastOverMaterial(const std::string& text, const std::string& ground) {
    const auto byte = [](const std::string& hex, std::size_t at) {
        return std::stoi(hex.substr(at, 2), nullptr, 16) / 255.0;
    };
    const auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double alpha = byte(text, 7);
    double lt = 0, lg = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
        const double g = byte(ground, 1 + 2 * i);
        lt += weights[i] * lin(byte(text, 1 + 2 * i) * alpha + g * (1 - alpha));
        lg += weights[i] * lin(g);
    }
    return (std::max(lt, lg) + 0.05) / (std::min(lt, lg) + 0.05);
}

TEST(OverlayViewsE2E, DrawsBothPanelsWithTheirDumps) {
    namespace fs = std::filesystem;
    const pb::testing::TempDir drawings;
    const fs::path dir = drawings.path();
    for (const std::string scheme : {"light", "dark"}) {
        SCOPED_TRACE(scheme);
        const auto p = [&](const std::string& name) { return (dir / (scheme + "-" + name)).string(); };
        const auto draw = [&](int panel, const std::string& name) {
            return "{\"draw\":" + std::to_string(panel) +
                   ",\"out\":" + json::string_literal(p(name + ".png")) +
                   ",\"dump\":" + json::string_literal(p(name + ".json")) +
                   ",\"accessibility\":" + json::string_literal(p(name + ".txt")) + ",\"scheme\":\"" +
                   scheme + "\"}";
        };
        const DriverRun r =
            run_driver(summaryOpen({draw(1, "tab"), draw(2, "summary"), R"({"draw":7,"out":"x.png"})",
                                    R"({"draw":2,"out":"x.png","scheme":"sepia"})", mark(1)}),
                       "overlay-draw-" + scheme);
        ASSERT_EQ(r.exit_code, 0);
        EXPECT_EQ(pngSize(pb::testing::file_text(p("tab.png"))),
                  (std::pair<std::uint32_t, std::uint32_t>{60, 160}));
        const std::string tab = pb::testing::file_text(p("tab.json"));
        for (const char* text : {R"("text":"0")", R"("text":"%")",
                                 R"("label":"Plumeboard 오늘 할 일 2개 중 0개 완료, 0퍼센트")"})
            EXPECT_NE(tab.find(text), std::string::npos) << text;

        EXPECT_EQ(pngSize(pb::testing::file_text(p("summary.png"))),
                  (std::pair<std::uint32_t, std::uint32_t>{680, 444}));
        const std::string summary = pb::testing::file_text(p("summary.json"));
        for (const char* text : {R"("text":"12월 16일")", R"("text":"0%")", R"("text":"할 일 1")",
                                 R"("text":"할 일 2")", R"("text":"오늘 노트 열기")"})
            EXPECT_NE(summary.find(text), std::string::npos) << text;
        // The HUD material behind it is dark and translucent in both schemes.
        EXPECT_NE(summary.find(R"("material":"hudWindow","state":"active","color":"#1c1c1fd1")"),
                  std::string::npos)
            << summary;
        // So the texts on it are light in both: the title's colour, blended
        // over the material, stands well apart from it.
        const std::size_t title = summary.find(R"("text":"할 일 1")");
        ASSERT_NE(title, std::string::npos);
        const std::size_t colour = summary.find(R"("color":"#)", title);
        ASSERT_NE(colour, std::string::npos);
        const std::string hex = summary.substr(colour + 9, 9);
        EXPECT_EQ(hex, "#ffffffd9");
        EXPECT_GE(contrastOverMaterial(hex, "#1c1c1fd1"), 7.0) << hex;

        // What a screen reader reads of them.
        const std::string tab_spoken = pb::testing::file_text(p("tab.txt"));
        EXPECT_EQ(tab_spoken.rfind("button \"Plumeboard 오늘 할 일 2개 중 0개 완료, 0퍼센트\" (", 0), 0u)
            << tab_spoken;
        EXPECT_EQ(std::count(tab_spoken.begin(), tab_spoken.end(), '\n'), 1) << tab_spoken;
        const std::string summary_spoken = "\n" + pb::testing::file_text(p("summary.txt"));
        std::size_t at = 0;
        for (const char* line :
             {"text \"12월 16일\"", "text \"0%\"", "button \"닫기\"", "button \"할 일 1, 노트\"",
              "  button \"완료로 표시\"", "  text \"할 일 1\"", "  text \"노트\"", "button \"할 일 2, 노트\"",
              "button \"오늘 노트 열기\""}) {
            const std::size_t found = summary_spoken.find(std::string("\n") + line + " (", at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << summary_spoken;
            if (found != std::string::npos) at = found + 1;
        }

        EXPECT_NE(r.err.find("bad input line: no view tree in that panel: {\"draw\":7"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("bad input line: unknown scheme"), std::string::npos) << r.err;
    }
}

TEST(OverlayViewsE2E, TickingOffATaskBurstsConfettiAtThePointer) {
    const DriverRun r =
        run_driver(summaryOpen({mark(1), kFirstMark, R"({"inspect":"panels"})", mark(2), R"({"wait":0.1})",
                                mark(3), kFirstMark, mark(4), R"({"wait":1.4})", mark(5)}),
                   "overlay-confetti");
    const auto click = between(r, 1, 2, kEval);
    EXPECT_EQ(count(click, R"({"panel":3,"op":"create","title":"","style":0,"level":27,"behaviour":329,)"
                           R"("opaque":false,"shadow":false,"ignores_mouse":true})"),
              1u)
        << all(click);
    // At the click (53, 490.5): the window (-37, 380.5, 180, 200).
    EXPECT_EQ(count(click, R"({"panel":3,"title":"","x":-37.0,"y":380.5,"width":180.0,"height":200.0,)"), 1u)
        << all(click);
    std::string emitter;
    for (const auto& l : click) {
        if (l.rfind(R"({"panel":3,"op":"add_emitter","shape":"point","x":90.0,"y":110.0,"cells":[)", 0) == 0)
            emitter = l;
    }
    ASSERT_FALSE(emitter.empty()) << all(click);
    const auto occurrences = [&](const std::string& needle) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = emitter.find(needle, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    EXPECT_EQ(occurrences(R"("image":)"), 12u);
    // Two cells per colour, led by the accent (#336699 lifted to its
    // contrast), the violet last.
    const std::size_t open = emitter.find(R"("color":[)");
    ASSERT_NE(open, std::string::npos);
    const std::string accent = emitter.substr(open, emitter.find(']', open) + 1 - open);
    const std::string yellow = R"("color":[0.98,0.75,0.18,1.0])";
    const std::string violet = R"("color":[0.62,0.48,0.98,1.0])";
    EXPECT_NE(accent, yellow);
    EXPECT_EQ(occurrences(accent), 2u) << accent;
    EXPECT_EQ(occurrences(yellow), 2u);
    EXPECT_EQ(occurrences(violet), 2u);
    EXPECT_LT(emitter.find(yellow), emitter.find(violet));
    EXPECT_EQ(count(click, R"({"panel":3,"op":"order_front_regardless"})"), 1u);
    EXPECT_EQ(
        count(click, R"("payload":{"version":1,"sessionNonce":"s-1","generation":1,"action":"complete",)"
                     R"("noteId":"n1","taskId":"t1"})"),
        1u)
        << all(click);
    // Neither the main window nor the summary moves.
    EXPECT_EQ(count(click, R"({"window":"main")"), 0u);
    EXPECT_EQ(count(click, R"({"panel":2,"op":"order_out"})"), 0u);

    EXPECT_EQ(between(r, 2, 3, kEval),
              (std::vector<std::string>{R"({"panel":3,"op":"set_birth_rate","rate":0.0})"}));

    // The confetti window takes no clicks: the second reaches the mark and
    // bursts again, but the host already holds that completion.
    const auto second = between(r, 3, 4, kEval);
    EXPECT_EQ(count(second, R"({"panel":4,"op":"create")"), 1u) << all(second);
    EXPECT_EQ(count(second, R"("pb-mac-notch-action")"), 0u) << all(second);

    const auto later = between(r, 4, 5, kEval);
    EXPECT_EQ(count(later, R"({"panel":3,"op":"order_out"})"), 1u) << all(later);
    EXPECT_EQ(count(later, R"({"panel":4,"op":"order_out"})"), 1u) << all(later);
    EXPECT_EQ(count(later, R"({"panel":2,"op":"order_out"})"), 0u) << all(later);
}

TEST(OverlayViewsE2E, ARowsTitleOpensItsTaskAndCollapses) {
    const DriverRun r = run_driver(summaryOpen({mark(1), kSecondTitle, mark(2)}), "overlay-open-row");
    const auto out = between(r, 1, 2, kEval);
    EXPECT_EQ(count(out, R"({"window":"main","op":"show"})"), 1u) << all(out);
    EXPECT_EQ(count(out, R"("action":"open","noteId":"n2","taskId":"t2"})"), 1u) << all(out);
    EXPECT_EQ(count(out, R"("action":"complete")"), 0u);
    EXPECT_EQ(count(out, R"({"panel":2,"op":"order_out"})"), 1u);
    EXPECT_EQ(count(out, R"({"panel":3,)"), 0u);
}

TEST(OverlayViewsE2E, FooterCardAndCloseButton) {
    const std::string attention = call(903, "mac_notch_set_attention",
                                       R"({"attention":{"count":1,"newestId":"h1","newestTitle":"예산"}})");
    // The card sits under the 38-point header.
    const std::string card = clickAt(200, 58);
    const DriverRun r =
        run_driver(summaryOpen({mark(1), kFooter, mark(2), R"({"tray":"tray_notch"})", R"({"wait":0.5})",
                                mark(3), kClose, mark(4), attention, R"({"tray":"tray_notch"})",
                                R"({"wait":0.5})", mark(5), card, mark(6)}),
                   "overlay-footer-card-close");
    const auto footer = between(r, 1, 2, kEval);
    EXPECT_EQ(count(footer, R"("action":"show"})"), 1u) << all(footer);
    EXPECT_EQ(count(footer, R"({"panel":2,"op":"order_out"})"), 1u);

    const auto close = between(r, 3, 4, kEval);
    EXPECT_EQ(count(close, R"("pb-mac-notch-action")"), 0u) << all(close);
    EXPECT_EQ(count(close, R"({"panel":2,"op":"order_out"})"), 1u) << all(close);

    const auto cardClick = between(r, 5, 6, kEval);
    EXPECT_EQ(count(cardClick, R"("action":"show"})"), 1u) << all(cardClick);
    EXPECT_EQ(count(cardClick, R"({"panel":2,"op":"order_out"})"), 1u);
}

TEST(OverlayViewsE2E, ReduceMotionCompletesWithoutConfetti) {
    const DriverRun r = run_driver(
        summaryOpen({mark(1), kFirstMark, mark(2), R"({"wait":2})", mark(3)}, {R"({"reduce-motion":true})"}),
        "overlay-reduce-motion");
    const auto out = between(r, 1, 3, kEval);
    EXPECT_EQ(count(out, R"("action":"complete","noteId":"n1","taskId":"t1"})"), 1u) << all(out);
    EXPECT_EQ(count(out, R"({"panel":3,)"), 0u) << all(out);
    EXPECT_TRUE(r.err.find("reduce-motion") == std::string::npos) << r.err;
}

}  // namespace
}  // namespace pb
