// Clicks land on what is drawn: with five open tasks and a hand-off card, a
// click at the drawn centre of every row's check mark, every row's title,
// the footer and the card (centres read from the draw line's dump) acts on
// that control, for Korean and English task texts.

#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

// Passed to between as its skip text, so page script lines never reach the counts below, even
// where one repeats an action's words.
const std::string kEval = "\"eval\"";

// One run's task texts. The text at index i becomes note n(i+1) and task t(i+1). The texts must
// differ from each other, from the note name and from the footer's label, because collect
// recognises a title only by comparing text.
struct Language {
    const char* name;
    std::vector<std::string> texts;
    std::string note;
};

std::string snapshotOf(const Language& lang) {
    json::Writer w;
    w.begin_object().key("version").integer(1).key("sessionNonce").string("s-1").key("generation").integer(1);
    w.key("asOf")
        .integer(1765843200000)
        .key("dayKey")
        .string("2026-12-16")
        .key("dateLabel")
        .string("12월 16일");
    w.key("accentColor").string("#336699").key("counts").begin_object();
    w.key("todo").integer(static_cast<std::int64_t>(lang.texts.size())).key("inProgress").integer(0);
    w.key("retrying").integer(0).key("completed").integer(0).key("ended").integer(0).end_object();
    w.key("activeTasks").begin_array();
    for (std::size_t i = 0; i < lang.texts.size(); ++i) {
        // Ids count from one, so texts[0] is n1 and t1, the numbering that the action checks use.
        const std::string n = std::to_string(i + 1);
        w.begin_object().key("noteId").string("n" + n).key("taskId").string("t" + n);
        w.key("text").string(lang.texts[i]).key("noteTitle").string(lang.note);
        w.key("state").string("todo").key("statusLabel").string("할 일").end_object();
    }
    w.end_array().key("completedTasks").begin_array().end_array().end_object();
    return std::move(w).take();
}

// The drawing run and the clicking run both start with these lines, which is why centres measured
// in the first can be clicked in the second. The ids 901 to 903 stay clear of the markers, which
// count up from 1.
std::vector<std::string> summaryOpen(const Language& lang, std::vector<std::string> lines) {
    std::vector<std::string> in = {
        call(901, "mac_notch_begin_session", R"({"sessionNonce":"s-1"})"),
        call(902, "mac_notch_set_snapshot", "{\"snapshot\":" + snapshotOf(lang) + "}"),
        call(903, "mac_notch_set_attention",
             R"({"attention":{"count":1,"newestId":"h1","newestTitle":"예산"}})"),
        R"({"tray":"tray_notch"})",
        R"({"wait":0.5})",
    };
    in.insert(in.end(), lines.begin(), lines.end());
    return in;
}

struct Centre {
    double x = 0;
    double y = 0;
};

// What the dump shows: centres in the summary (y down from its top).
struct Drawn {
    std::vector<Centre> marks;
    std::vector<Centre> titles;
    std::optional<Centre> footer;
    std::optional<Centre> card;
};

// Reads a frame as x, y, width, height: [12, 49, 18, 18] gives (21, 58). No parent offset is
// added, so frames must already be measured from the panel's top left corner.
Centre centreOf(simdjson::dom::element node) {
    simdjson::dom::array f = node["frame"].get_array();
    std::vector<double> v;
    for (auto e : f) v.push_back(e.get_double());
    return {v[0] + v[2] / 2, v[1] + v[3] / 2};
}

// Walks the tree parent first and children in order, so marks and titles come out in drawn tree
// order. The test relies on that when it pairs the i-th centre with task i. A node without
// attributes or children is simply passed over, but one without a kind throws.
void collect(simdjson::dom::element node, const Language& lang, Drawn& out) {
    const std::string_view kind = node["kind"].get_string().value();
    simdjson::dom::element attrs;
    if (node["attributes"].get(attrs) == simdjson::SUCCESS) {
        std::string_view value;
        if (kind == "accessibility" && attrs["label"].get(value) == simdjson::SUCCESS) {
            if (value == "완료로 표시") out.marks.push_back(centreOf(node));
            // The 1 in this label comes from the attention count that summaryOpen sends, so the
            // two must change together.
            if (value == "받은 업무 전달 1건 열기") out.card = centreOf(node);
        }
        if (kind == "Text" && attrs["text"].get(value) == simdjson::SUCCESS) {
            for (const auto& t : lang.texts)
                if (value == t) out.titles.push_back(centreOf(node));
            if (value == "오늘 노트 열기") out.footer = centreOf(node);
        }
    }
    simdjson::dom::array children;
    if (node["children"].get(children) == simdjson::SUCCESS)
        for (auto c : children) collect(c, lang, out);
}

// The summary panel's frame from an inspect line: x, y (bottom, y up), height.
struct PanelFrame {
    double x = 0;
    double y = 0;
    double height = 0;
};

// Returns the first entry for panel 2, or nothing if no inspect line lists it. The numbers are
// copied out because the parsed document goes away with its parser.
std::optional<PanelFrame> summaryFrame(const DriverRun& r) {
    for (const auto& l : r.lines) {
        if (l.rfind(R"({"panels":)", 0) != 0) continue;
        simdjson::dom::parser parser;
        for (auto p : parser.parse(l)["panels"].get_array()) {
            if (p["panel"].get_int64().value() == 2)
                return PanelFrame{p["x"].get_double(), p["y"].get_double(), p["height"].get_double()};
        }
    }
    return std::nullopt;
}

std::string clickAt(const PanelFrame& f, Centre c) {
    json::Writer w;
    w.begin_object().key("click").begin_object().key("x").number(f.x + c.x).key("y").number(f.y + f.height -
                                                                                            c.y);
    w.end_object().end_object();
    return std::move(w).take();
}

// Runs the driver twice for each language: once to learn where the controls are drawn, once to
// click there. No position is written into the test, so it follows the layout when that changes.
TEST(OverlayHitsE2E, AClickAtTheDrawnCentreOfEachControlActsOnIt) {
    const std::vector<Language> languages = {
        {"ko", {"할 일 1", "주간 보고서 쓰기", "디자인 검토 회의 준비하기", "예산안 확인", "가"}, "노트"},
        {"en",
         {"Write the weekly report", "Call Dana", "Prepare the design review with everyone on the team",
          "Check the budget", "x"},
         "Notes"},
    };
    namespace fs = std::filesystem;
    const pb::testing::TempDir drawings;
    for (const auto& lang : languages) {
        SCOPED_TRACE(lang.name);
        const fs::path dump = drawings.path() / (std::string("overlay-hits-") + lang.name + ".json");
        // The inspect line gives the panel's place on the screen and the draw line's dump the
        // places inside it; clickAt needs both.
        const DriverRun drawn = run_driver(
            summaryOpen(lang, {R"({"inspect":"panels"})",
                               "{\"draw\":2,\"out\":" + json::string_literal(dump.string() + ".png") +
                                   ",\"dump\":" + json::string_literal(dump.string()) + "}"}),
            std::string("overlay-hits-draw-") + lang.name);
        ASSERT_EQ(drawn.exit_code, 0) << drawn.err;
        const auto frame = summaryFrame(drawn);
        ASSERT_TRUE(frame);
        // The root element points into this parser's memory, so the parser must outlive collect.
        simdjson::dom::parser parser;
        const std::string text = pb::testing::file_text(dump);
        simdjson::dom::element root;
        ASSERT_EQ(parser.parse(text).get(root), simdjson::SUCCESS) << text;
        Drawn d;
        collect(root, lang, d);
        // Exactly five of each, because the marker numbers used further down are worked out from
        // that count.
        ASSERT_EQ(d.marks.size(), 5u);
        ASSERT_EQ(d.titles.size(), 5u);
        ASSERT_TRUE(d.footer && d.card);

        // Marks complete their task and leave the summary open; titles open
        // theirs and collapse it (reopened from the tray); then the footer,
        // then the card.
        std::vector<std::string> lines;
        // Marker ids rise by one through the whole run. Mark clicks use 1 to 6, title clicks and
        // their reopenings 7 to 16, the footer 17 and 18, the card 19. Adding or removing a marker
        // shifts every range checked below.
        int id = 1;
        lines.push_back(mark(id++));
        for (const auto& m : d.marks) {
            lines.push_back(clickAt(*frame, m));
            lines.push_back(mark(id++));
        }
        // The marker comes after the wait, so output from reopening falls between two ranges and
        // is not counted for either click.
        const auto reopen = [&] {
            lines.push_back(R"({"tray":"tray_notch"})");
            lines.push_back(R"({"wait":0.5})");
            lines.push_back(mark(id++));
        };
        for (const auto& t : d.titles) {
            lines.push_back(clickAt(*frame, t));
            lines.push_back(mark(id++));
            reopen();
        }
        lines.push_back(clickAt(*frame, *d.footer));
        lines.push_back(mark(id++));
        reopen();
        lines.push_back(clickAt(*frame, *d.card));
        lines.push_back(mark(id++));
        const DriverRun r =
            run_driver(summaryOpen(lang, lines), std::string("overlay-hits-click-") + lang.name);
        ASSERT_EQ(r.exit_code, 0) << r.err;

        // Builds the end of the payload, closing brace included, so task and note must both match
        // and nothing may follow them.
        const auto action = [](const std::string& what, int task) {
            return "\"action\":\"" + what + "\",\"noteId\":\"n" + std::to_string(task) + "\",\"taskId\":\"t" +
                   std::to_string(task) + "\"}";
        };
        // The click on mark i lies between markers i and i + 1. One action line in total rules out
        // a second action for another task, and no order_out line shows that the summary stayed
        // open.
        for (int i = 1; i <= 5; ++i) {
            SCOPED_TRACE("mark " + std::to_string(i));
            const auto out = between(r, i, i + 1, kEval);
            EXPECT_EQ(count(out, action("complete", i)), 1u) << all(out);
            EXPECT_EQ(count(out, R"("pb-mac-notch-action")"), 1u) << all(out);
            EXPECT_EQ(count(out, R"({"panel":2,"op":"order_out"})"), 0u) << all(out);
        }
        for (int i = 1; i <= 5; ++i) {
            SCOPED_TRACE("title " + std::to_string(i));
            // Each title takes two markers, one after its click and one after reopening. Title 1
            // is read between 6 and 7, title 5 between 14 and 15.
            const int at = 6 + 2 * (i - 1);
            const auto out = between(r, at, at + 1, kEval);
            EXPECT_EQ(count(out, action("open", i)), 1u) << all(out);
            EXPECT_EQ(count(out, R"("pb-mac-notch-action")"), 1u) << all(out);
            EXPECT_EQ(count(out, R"({"panel":2,"op":"order_out"})"), 1u) << all(out);
        }
        // The footer's click follows marker 16 and the card's follows 18; the range from 17 to 18
        // is the reopening. Both expect a show action whose closing brace comes at once, so it
        // names no note or task.
        for (const int at : {16, 18}) {
            SCOPED_TRACE(at == 16 ? "footer" : "card");
            const auto out = between(r, at, at + 1, kEval);
            EXPECT_EQ(count(out, R"("action":"show"})"), 1u) << all(out);
            EXPECT_EQ(count(out, R"("pb-mac-notch-action")"), 1u) << all(out);
            EXPECT_EQ(count(out, R"({"panel":2,"op":"order_out"})"), 1u) << all(out);
        }
    }
}

}  // namespace
}  // namespace pb
